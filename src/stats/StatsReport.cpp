// The "Statistical Output" report of StatsClass. It only reads what CalcStats
// computed; whatever could not be computed is shown as "not_computed".
#include <cmath>
#include <cstdio>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "model/Observation.h"
#include "model/ObservationGroup.h"
#include "model/ResponseVarGroup.h"
#include "parameters/ParameterGroup.h"
#include "stats/StatUtility.h"
#include "stats/StatsClass.h"

namespace {
// Both comparisons are strict, so a value equal to either threshold counts as uncertain. With
// nonLin = 1.0 and lin = 0.1, 1.2 is non-linear, 0.05 is linear, and 0.5, 0.1 and 1.0 are
// uncertain. A NaN fails both tests and also ends up as uncertain. The result is a string literal
// with its own line break, so callers neither free it nor add a newline.
const char* Assessment(double v, double nonLin, double lin) {
  if (v > nonLin) return "Assessment    : Non-Linear\n";
  if (v < lin) return "Assessment    : Linear\n";
  return "Assessment    : Uncertain\n";
}
}  // namespace

// Two kinds of flag steer the sections: one tells whether a section was requested (m_bRunsTest),
// the other whether its numbers exist (m_bRunsDone). A requested section without numbers keeps its
// heading and prints a placeholder, so readers can tell "failed" from "not asked for". The stream
// stays open and belongs to the caller; a null stream or m_bNoStats makes the call do nothing.
void StatsClass::WriteStats(FILE* file) {
  if (m_bNoStats || (file == nullptr)) return;

  std::fprintf(file, "\nStatistical Output\n");
  // Runs ahead of the m_bStatsDone checks because it takes its values from the model's
  // observations and parameters, so the residual table appears even when the statistics failed.
  WriteFrame(file);

  // Unlike the sections below, the correlations leave no heading or placeholder behind when the
  // statistics are not done.
  if (m_bStatsDone) {
    std::fprintf(file,
                 "\nCorrelation between raw measured and simulated observations (no "
                 "transformation or weighting)\n");
    std::fprintf(file, "Ry         : %6.3lf\n", m_Ry);
    // The square is formed here from the stored coefficient, so the sign survives only in the line
    // above: Ry = -0.900 gives 0.810.
    std::fprintf(file, "Ry-squared : %6.3lf\n", m_Ry * m_Ry);
    std::fprintf(file,
                 "\nCorrelation between measured and simulated observations (with "
                 "transformation and weighting)\n");
    std::fprintf(file, "Rw         : %6.3lf\n", m_Rw);
    std::fprintf(file, "Rw-squared : %6.3lf\n", m_Rw * m_Rw);
  }

  if (m_bRunsTest) {
    std::fprintf(file, "\nRuns Test on Residuals\n");
    std::fprintf(file, "NOTE: Residuals of zero are counted as positive.\n");
    // Both flags must hold before the counts and critical values are shown; if either is false,
    // the section reports failure instead of printing them.
    if (m_bRunsDone && m_bRunsOk) {
      std::fprintf(file, "Positive Residuals : %d\n", m_NumPosRes);
      std::fprintf(file, "Negative Residuals : %d\n", m_NumNegRes);
      std::fprintf(file, "Number of Runs     : %d\n", m_NumRuns);
      std::fprintf(file, "Lower-tail critical value (alpha=0.1) : %d\n", m_RunsLower);
      std::fprintf(file, "Upper-tail critical value (alpha=0.1) : %d\n", m_RunsUpper);
      // The critical values themselves belong to the random range. With limits 8 and 18, 8 or 18
      // runs pass as random, while 7 or 19 are reported as clustered.
      if ((m_NumRuns < m_RunsLower) || (m_NumRuns > m_RunsUpper))
        std::fprintf(file, "Runs appear to be clustered (i.e. non-random)\n");
      else
        std::fprintf(file, "Runs appear to be randomly distributed\n");
    } else {
      std::fprintf(file, "The Runs Test was unsuccessful\n");
    }
  }

  if (m_bAutorun) {
    std::fprintf(file, "\nAutorun Function Test for Lag-1 Autocorrelation of Residuals\n");
    if (m_bAutorunDone) {
      std::fprintf(file, "Lag-1 Autorun Function (r1)           : %lf\n", m_AutorunR1);
      std::fprintf(file, "Variance of Lag-1 Autorun Function    : %lf\n", m_AutorunVar);
      std::fprintf(file, "Approximate Lag-1 Variance            : %lf\n", m_AutorunApproxVar);
      // Only the variance is stored; the standard deviation is its root, so a variance of 0.04
      // prints as 0.2.
      std::fprintf(file, "Std. Dev. of Lag-1 Autorun Function   : %lf\n", std::sqrt(m_AutorunVar));
      std::fprintf(file, "Median Residual (m)                   : %lf\n", m_MedianRes);
      std::fprintf(file, "Number of Surpluses (ei > m)          : %d\n", m_NumSurplus);
      std::fprintf(file, "Number of Deficits  (ei <= m)         : %d\n", m_NumDeficit);
      std::fprintf(file, "Number of Lag-1 Surplus Pairs (n1)    : %d\n", m_NumSurplusPairs);
      std::fprintf(file, "Lower-tail critical value (alpha=0.1) : %lf\n", m_AutorunLower);
      std::fprintf(file, "Upper-tail critical value (alpha=0.1) : %lf\n", m_AutorunUpper);
      // A two-sided test like the one for runs: r1 has to lie strictly outside the interval to be
      // called correlated, and a value on a limit does not count.
      if ((m_AutorunR1 < m_AutorunLower) || (m_AutorunR1 > m_AutorunUpper))
        std::fprintf(file, "Lag-1 residuals appear to be correlated (i.e. persistent)\n");
      else
        std::fprintf(file, "Lag-1 residuals do NOT appear to be correlated\n");
    } else {
      std::fprintf(file, "not_computed\n");
    }
  }

  if (m_bStdDev) {
    std::fprintf(file, "\nError Variance and Standard Error of the Regression\n");
    if (m_bErrVarOk) {
      std::fprintf(file, "S^2 : %E\n", m_ErrVar);
      std::fprintf(file, "S   : %E\n", std::sqrt(m_ErrVar));
    } else {
      std::fprintf(file, "S^2 : not_computed\n");
      std::fprintf(file, "S   : not_computed\n");
    }
  }

  if (m_bMMRI) {
    std::fprintf(file, "\nMMRI (Alternative Measures of Model Fit)\n");
    if (m_bMMRIDone) {
      std::fprintf(file, "Akaike Information Criterion           (AIC)  : %02lf\n", m_AIC);
      // The two corrected criteria have their own flag, so they can be missing while AIC, BIC and
      // HQ are still printed.
      if (m_bAICcOk) {
        std::fprintf(file, "Corrected Akaike Information Criterion (AICc) : %02lf\n", m_AICc);
        std::fprintf(file, "Corrected Unbiased Akaike Criterion    (AICu) : %02lf\n", m_AICu);
      } else {
        std::fprintf(file, "Corrected Akaike Information Criterion (AICc) : not computed\n");
        std::fprintf(file, "Corrected Unbiased Akaike Criterion    (AICu) : not computed\n");
      }
      std::fprintf(file, "Bayesian Information Criterion         (BIC)  : %02lf\n", m_BIC);
      std::fprintf(file, "Hannan and Quinn's Criterion           (HQ)   : %02lf\n", m_HQ);
    } else {
      std::fprintf(file, "not_computed\n");
    }
  }

  // Called without a condition because it tests m_bStdErr and m_bCorrCoeff itself and prints
  // nothing when both are off. The calls below are gated here instead.
  WriteCovariance(file);
  if (m_bConfidence) WriteConfidence(file);
  // One call serves both measures, since they share a heading and thresholds; the function checks
  // again which of the two to print.
  if (m_bBeale || m_bLinssen) WriteNonLinearity(file);
  if (m_bNormPlot) WriteNormPlot(file);
  if (m_bBestBoxCox) {
    std::fprintf(file, "\nEstimated Optimal Box-Cox Transformation\n");
    std::fprintf(file, "Lambda : %lf\n", m_BestLambda);
  }
  if (m_bCooksD || m_bDFBETAS) WriteInfluence(file);
  if (m_bSensitivity) WriteSensitivities(file);
  if (m_bMatrices) WriteMatrices(file);
  // Predictions have no request flag: having at least one is what turns the section on, which also
  // avoids printing a heading over an empty table.
  if (NumPredictions() > 0) WritePredictions(file);
}

// Writes the report to a file of this process and, if asked, a second time to stdout. The process
// number in the name keeps parallel processes out of each other's file: process 3 uses
// VorOutput3.txt.
void StatsClass::AppendStats(bool print) {
  char name[64];
  std::snprintf(name, sizeof(name), "VorOutput%d.txt", ProcessNumber());
  // Append mode keeps what is already in the file and creates the file if it is missing. That
  // happens even when m_bNoStats makes WriteStats return without writing anything.
  if (FILE* report = std::fopen(name, "a")) {
    WriteStats(report);
    std::fclose(report);
  } else {
    // A failed open is logged but does not end the call, so the copy on stdout is still written.
    LogErrorF(ERR_FILE_IO, "Couldn't open %s for the statistics report", name);
  }
  if (print) WriteStats(stdout);
}

void StatsClass::WritePredictions(FILE* file) {
  std::fprintf(file, "\nLinear Confidence Intervals on Predictions (%.2lf%%)\n", m_CIPct);
  std::fprintf(file,
               "Prediction       Expected Value  Std. Deviation  Lower Limit     Upper Limit\n");
  const int npred = NumPredictions();
  // The done flag alone is not enough: the deviations must also hold one entry per prediction.
  // Otherwise the rows still show the expected values, with placeholders in the three interval
  // columns. The size of m_pPredStdDev stands in for the lower and upper limits too, so the three
  // arrays must be filled together.
  const bool intervals = m_bPredDone && (m_pPredStdDev.size() == static_cast<size_t>(npred));
  for (int k = 0; k < npred; k++) {
    const size_t uk = static_cast<size_t>(k);
    RespVarABC* rv = m_pPredictions->GetRespVarPtr(k);
    // A report written before the predictions were computed (the run ends
    // on a completely insensitive Jacobian) shows the values at the point.
    const double v = m_bPredDone ? m_pPredVal[uk] : rv->GetCurrentVal();
    if (intervals) {
      std::fprintf(file, "%-15s  %E  %E  %E  %E\n", rv->GetName(), v, m_pPredStdDev[uk],
                   m_pPredLower[uk], m_pPredUpper[uk]);
    } else {
      std::fprintf(file, "%-15s  %E  not_computed    not_computed    not_computed\n", rv->GetName(),
                   v);
    }
  }
}

void StatsClass::WriteFrame(FILE* file) {
  ObservationGroup* obs = m_pModel->GetObsGroupPtr();
  ParameterGroup* group = m_pModel->GetParamGroupPtr();

  // Sums the squares of weight times raw difference over all observations, including those
  // excluded as insensitive. The weight is applied before squaring: weight 2, measured 5.0 and
  // simulated 4.5 give d = 1.0 and add 1.0 to the sum.
  double wsse = 0.0;
  for (int i = 0; i < m_NumObs; i++) {
    Observation* o = obs->GetObsPtr(i);
    const double d =
        GetObsWeight(o) * (o->GetMeasuredVal(false, false) - o->GetComputedVal(false, false));
    wsse += d * d;
  }
  std::fprintf(file, "\nUntransformed WSSE : %E\n", wsse);

  // The counts decide whether the note appears, while the exclude options decide its wording. With
  // both options on, 0 observations and 2 parameters, it reads "observations (0) and/or parameters
  // (2)".
  if ((m_NumExclObs > 0) || (m_NumExclParams > 0)) {
    std::fprintf(file, "********************** NOTE **********************\n");
    if (m_bExcludeParams && m_bExcludeObs) {
      std::fprintf(file, "Insensitive observations (%d) and/or parameters (%d)\n", m_NumExclObs,
                   m_NumExclParams);
      std::fprintf(file, "were detected and have not been included in the \n");
      std::fprintf(file, "following statistical calculations.\n");
    } else if (m_bExcludeObs) {
      std::fprintf(file, "Insensitive observations (%d) were detected and have \n", m_NumExclObs);
      std::fprintf(file, "not been included in the following statistical \n");
      std::fprintf(file, "calculations.\n");
    } else {
      std::fprintf(file, "Insensitive parameters (%d) were detected and have \n", m_NumExclParams);
      std::fprintf(file, "not been included in the following statistical \n");
      std::fprintf(file, "calculations.\n");
    }
    std::fprintf(file, "**************************************************\n");
    // Printed within the note, so the adjusted objective function appears only when something was
    // found insensitive.
    std::fprintf(file, "\nAdjusted Obj.Func. : %E\n", m_ObjFunc);
    if (m_bExcludeParams) {
      std::fprintf(file, "\nParameter      Value            Sensitive?\n");
      for (int j = 0; j < m_NumParams; j++) {
        ParameterABC* p = group->GetParamPtr(j);
        std::fprintf(file, "%-14s ", p->GetName());
        p->Write(file, WRITE_SCI);
        // The array marks excluded parameters, hence the inversion: true means insensitive and
        // prints NO. It is indexed by the full parameter number j, not by a position among the
        // parameters kept.
        std::fprintf(file, m_pExclParams[static_cast<size_t>(j)] ? "  NO\n" : "  YES\n");
      }
    }
  }

  std::fprintf(file, "\nObservation Residuals\n");
  std::fprintf(file,
               "Observation    Measured       Simulated      Weight          "
               "Residual(Transformed and Weighted)");
  if (m_bExcludeObs) std::fprintf(file, "   Sensitive?");
  std::fprintf(file, "\n");
  // Excluded observations stay in this table and are merely marked in the last column. Measured
  // and simulated values are raw, while the residual is transformed and weighted, so it need not
  // equal their difference.
  for (int i = 0; i < m_NumObs; i++) {
    Observation* o = obs->GetObsPtr(i);
    std::fprintf(file, "%-12s  %E  %E  %E  %+E   ", o->GetName(), o->GetMeasuredVal(false, false),
                 o->GetComputedVal(false, false), GetObsWeight(o), o->CalcResidual(true, true));
    if (m_bExcludeObs) std::fprintf(file, m_pExclObs[static_cast<size_t>(i)] ? "   NO" : "   YES");
    std::fprintf(file, "\n");
  }
}

// The tables list all parameters, but the covariance matrix holds only those not excluded. j and k
// therefore run over the full list while jj and kk follow the compact matrix. With four parameters
// and number 1 excluded, j = 0, 2, 3 read matrix rows 0, 1, 2.
void StatsClass::WriteCovariance(FILE* file) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  double** cov = m_pCovar.Ptr();
  const bool ok = m_bCovarOk && m_bStatsDone;
  if (m_bStdErr) {
    std::fprintf(file, "\nParameter Variance-Covariance\n");
    std::fprintf(file, "               ");
    for (int j = 0; j < m_NumParams; j++) {
      group->GetParamPtr(j)->Write(file, WRITE_BNR);
      std::fprintf(file, " ");
    }
    int jj = 0;
    for (int j = 0; j < m_NumParams; j++) {
      const bool mj = m_pExclParams[static_cast<size_t>(j)];
      std::fprintf(file, "\n");
      group->GetParamPtr(j)->Write(file, WRITE_BNR);
      int kk = 0;
      for (int k = 0; k < m_NumParams; k++) {
        const bool mk = m_pExclParams[static_cast<size_t>(k)];
        // The matrix is read only if the statistics succeeded and neither parameter is excluded.
        // This order matters, because for an excluded parameter jj or kk already points at the
        // next one kept, or past the end.
        if (mj || mk || !ok)
          std::fprintf(file, "not_computed    ");
        else
          std::fprintf(file, "%+E  ", cov[jj][kk]);
        // Advances for a kept column even if a placeholder was printed, so that kk stays in step
        // with k.
        if (!mk) kk++;
      }
      if (!mj) jj++;
    }
    std::fprintf(file, "\n");
    std::fprintf(file, "\nParameter Standard Error\n");
    // The matrix loop left jj at the number of kept parameters, so it has to start over for the
    // diagonal.
    jj = 0;
    for (int j = 0; j < m_NumParams; j++) {
      group->GetParamPtr(j)->Write(file, WRITE_BNR);
      if (m_pExclParams[static_cast<size_t>(j)]) {
        std::fprintf(file, " : not_computed\n");
        continue;
      }
      // The standard error is the root of the diagonal element: a variance of 0.25 gives 0.5.
      // Excluded parameters have left through the continue above, so jj advances only for kept
      // ones.
      if (ok)
        std::fprintf(file, " : %E \n", std::sqrt(cov[jj][jj]));
      else
        std::fprintf(file, " : not_computed\n");
      jj++;
    }
  }
  if (m_bCorrCoeff) {
    std::fprintf(file, "\nParameter Correlation\n");
    std::fprintf(file, "               ");
    group->Write(file, WRITE_BNR);
    int jj = 0;
    for (int j = 0; j < m_NumParams; j++) {
      const bool mj = m_pExclParams[static_cast<size_t>(j)];
      std::fprintf(file, "\n");
      group->GetParamPtr(j)->Write(file, WRITE_BNR);
      int kk = 0;
      for (int k = 0; k < m_NumParams; k++) {
        const bool mk = m_pExclParams[static_cast<size_t>(k)];
        // Each covariance is divided by the root of the product of both variances. A covariance of
        // 0.3 with variances 0.25 and 1.0 gives 0.3 / 0.5 = 0.600. The same index rules apply as
        // in the covariance table.
        if (mj || mk || !ok)
          std::fprintf(file, "n/a            ");
        else
          std::fprintf(file, "%+6.3lf         ",
                       cov[jj][kk] / std::sqrt(cov[jj][jj] * cov[kk][kk]));
        if (!mk) kk++;
      }
      if (!mj) jj++;
    }
    std::fprintf(file, "\n");
  }
}

// Lists all parameters, while the limit arrays have entries just for the kept ones; jj counts
// those and is not advanced for an excluded parameter.
void StatsClass::WriteConfidence(FILE* file) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  std::fprintf(file, "\nLinear Confidence Intervals (%.2lf%%)\n", m_CIPct);
  std::fprintf(file, "Parameter      Lower Limit     Upper Limit\n");
  int jj = 0;
  for (int j = 0; j < m_NumParams; j++) {
    ParameterABC* p = group->GetParamPtr(j);
    p->Write(file, WRITE_TX_BNR);
    if (m_pExclParams[static_cast<size_t>(j)]) {
      std::fprintf(file, "not_computed    not_computed\n");
      continue;
    }
    // The stored limits go through the parameter's own ConvertOutVal before printing, so the
    // report shows converted values rather than the array contents.
    if (m_bCIOk && m_bStatsDone)
      std::fprintf(file, "%+E  %+E\n", p->ConvertOutVal(m_pLowerCI[static_cast<size_t>(jj)]),
                   p->ConvertOutVal(m_pUpperCI[static_cast<size_t>(jj)]));
    else
      std::fprintf(file, "not_computed    not_computed\n");
    jj++;
  }
}

void StatsClass::WriteNonLinearity(FILE* file) {
  // A single flag covers both measures and the thresholds, so they are printed or replaced by
  // placeholders together.
  const bool ok = m_bNonLinOk && m_bStatsDone;
  std::fprintf(file, "\nNon-Linearity Measures\n");
  if (m_bBeale) {
    if (ok) {
      std::fprintf(file, "Beale (N)     : %E\n", m_Beale);
      std::fprintf(file, "%s", Assessment(m_Beale, m_NonLinThresh, m_LinThresh));
    } else {
      std::fprintf(file, "Beale (N)     : not_computed\n");
    }
  }
  if (m_bLinssen) {
    // The blank line separates the two results and is needed only when Beale's measure was printed
    // first.
    if (m_bBeale) std::fprintf(file, "\n");
    if (ok) {
      std::fprintf(file, "Linssen (M^2) : %E\n", m_Linssen);
      std::fprintf(file, "%s", Assessment(m_Linssen, m_NonLinThresh, m_LinThresh));
    } else {
      std::fprintf(file, "Linssen (M^2) : not_computed\n");
    }
  }
  std::fprintf(file, "\nThresholds for N and/or M^2\n");
  if (ok) {
    std::fprintf(file, "Non-linear : > %E\n", m_NonLinThresh);
    std::fprintf(file, "Linear     : < %E\n", m_LinThresh);
  } else {
    std::fprintf(file, "Non-linear : > not_computed\n");
    std::fprintf(file, "Linear     : < not_computed\n");
  }
}

void StatsClass::WriteNormPlot(FILE* file) {
  std::fprintf(file, "\nNormalized Residuals\n");
  // Leaving early also protects the code below, which reads the first and last sorted residual and
  // so needs at least one used observation.
  if (!m_bNormPlotDone || !m_bStatsDone) {
    std::fprintf(file, "not_computed\n");
    return;
  }
  // Both arrays are compact: they hold one entry per observation in use, not per observation in
  // the model.
  const int n = UsedObs();
  std::fprintf(file, "r_expected      r_ordered\n");
  // Pairs the k-th expected normal score with the k-th smallest residual. Points close to a
  // straight line speak for normally distributed residuals.
  for (size_t k = 0; k < static_cast<size_t>(n); k++)
    std::fprintf(file, "%+E  %+E\n", m_pNormScores[k], m_pSortedRes[k]);
  // The critical value applies to the correlation coefficient, not to its square, so the root is
  // taken first. With R2N = 0.9604, RN is 0.98; a critical value of 0.985 would then reject
  // normality, and one of 0.98 or less would not.
  const double rn = std::sqrt(m_R2N);
  const double crit = GetCritValNormPPCC(n);
  std::fprintf(file, "\nNormal probability correlation coefficient\n");
  std::fprintf(file, "R2N                  : %6.4lf\n", m_R2N);
  std::fprintf(file, "RN                   : %6.4lf\n", rn);
  std::fprintf(file, "RN Critical Value    : %6.4lf\n", crit);
  std::fprintf(file, "Normality Assessment : ");
  if (crit > rn)
    std::fprintf(file, "Residuals do NOT appear to be normally distributed\n");
  else
    std::fprintf(file, "Residuals appear to be normally distributed\n");
  std::fprintf(file, "\nSample Statistics for Residuals\n");
  // The residuals are in ascending order, so the first and last entries are the extremes and no
  // search is needed. A change to that order would break these two lines and the plot table.
  std::fprintf(file, "Minumum       : %E\n", m_pSortedRes[0]);
  std::fprintf(file, "Maximum       : %E\n", m_pSortedRes[static_cast<size_t>(n - 1)]);
  std::fprintf(file, "Mean          : %E\n", CalcMean(m_pSortedRes.data(), n));
  std::fprintf(file, "Median        : %E\n", CalcMedian(m_pSortedRes.data(), n));
  std::fprintf(file, "Std Deviation : %E\n", CalcStdDev(m_pSortedRes.data(), n, 0));
  std::fprintf(file, "Skewness      : %6.3lf\n", CalcSkewness(m_pSortedRes.data(), n));
  std::fprintf(file, "Kurtosis      : %6.3lf\n", CalcKurtosis(m_pSortedRes.data(), n));
  std::fprintf(file,
               "(Skewness and Kurtosis should be close to 0 if residuals are normally "
               "distributed)\n");
}

// Excluded observations get no row here, in contrast to the residual table. Cook's D and DFBETAS
// have separate done flags, so one part can be computed while the other shows its placeholder.
void StatsClass::WriteInfluence(FILE* file) {
  ObservationGroup* obs = m_pModel->GetObsGroupPtr();
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  std::fprintf(file, "\nMeasures of Observation Influence\n");
  if (m_bCooksD) {
    std::fprintf(file, "\nCook's D\n");
    if (m_bInflDone && m_bStatsDone) {
      std::fprintf(file, "Observation    Leverage   infl.?  Di         infl.?\n");
      // ii is the position in the compact arrays and moves only past observations in use. If
      // observation 1 is excluded, observations 0 and 2 read entries 0 and 1.
      int ii = 0;
      for (int i = 0; i < m_NumObs; i++) {
        if (m_pExclObs[static_cast<size_t>(i)]) continue;
        const double h = m_pLeverage[static_cast<size_t>(ii)];
        const double d = m_pCooksD[static_cast<size_t>(ii)];
        std::fprintf(file, "%-12s  %.2E  ", obs->GetObsPtr(i)->GetName(), h);
        // The magnitude is compared, and it must exceed the threshold; a value equal to it is not
        // marked as influential.
        std::fprintf(file, (std::fabs(h) > m_LeverageThresh) ? "yes     " : "no      ");
        std::fprintf(file, "%.2E  ", d);
        std::fprintf(file, (std::fabs(d) > m_CooksDThresh) ? "yes\n" : "no\n");
        ii++;
      }
      // These totals are stored results, not a tally of the "yes" marks above. Anyone changing the
      // comparison in this loop must change the counting to match.
      std::fprintf(file, "\nNumber of  influential Leverage : %d\n", m_NumInflLeverage);
      std::fprintf(file, "Number of influential Di        : %d\n", m_NumInflCooksD);
      std::fprintf(file, "\nThresholds for Cook's D\n");
      std::fprintf(file, "Di       > %.2E\n", m_CooksDThresh);
      std::fprintf(file, "Leverage > %.2E\n", m_LeverageThresh);
    } else {
      std::fprintf(file, "not_computed\n");
    }
  }
  if (m_bDFBETAS) {
    std::fprintf(file, "\nDFBETAS\n");
    if (m_bDFBETASDone && m_bStatsDone) {
      std::fprintf(file, "Observation    ");
      for (int j = 0; j < m_NumParams; j++) {
        // The headings skip excluded parameters because the matrix has no columns for them; they
        // must line up with the np columns printed below.
        if (m_pExclParams[static_cast<size_t>(j)]) continue;
        group->GetParamPtr(j)->Write(file, WRITE_BNR);
        std::fprintf(file, "infl.?  ");
      }
      std::fprintf(file, "\n");
      double** dfb = m_pDFBETAS.Ptr();
      const int np = UsedParams();
      int ii = 0;
      for (int i = 0; i < m_NumObs; i++) {
        if (m_pExclObs[static_cast<size_t>(i)]) continue;
        std::fprintf(file, "%-12s  ", obs->GetObsPtr(i)->GetName());
        // j is already a compact column number here, not a parameter number, so no exclusion check
        // belongs in this loop.
        for (int j = 0; j < np; j++) {
          std::fprintf(file, "%+.2E     ", dfb[ii][j]);
          // DFBETAS carry a sign, so the magnitude is tested: with a threshold of 0.5, -0.8 is
          // influential.
          std::fprintf(file, (std::fabs(dfb[ii][j]) > m_DFBETASThresh) ? "yes     " : "no      ");
        }
        std::fprintf(file, "\n");
        ii++;
      }
      std::fprintf(file, "\nNumber of influential DFBETAS : %d\n", m_NumInflDFBETAS);
      std::fprintf(file, "\nThreshold for DFBETAS\n");
      std::fprintf(file, "|DFBETASij| > %.2E\n", m_DFBETASThresh);
    } else {
      std::fprintf(file, "not_computed\n");
    }
  }
}

// Excluded observations are left out, but excluded parameters keep a column of placeholders, since
// the heading written by the group is not filtered here.
void StatsClass::WriteSensitivities(FILE* file) {
  ObservationGroup* obs = m_pModel->GetObsGroupPtr();
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  std::fprintf(file, "\nParameter Sensitivities\n");
  if (!m_bSensDone || !m_bStatsDone) {
    std::fprintf(file, "not_computed\n");
    return;
  }
  // Both tables share layout and index rules, so one loop prints them and only the title and the
  // source matrix change.
  for (int table = 0; table < 2; table++) {
    std::fprintf(file, (table == 0) ? "\nDimensionless Scaled Sensitivities\n"
                                    : "\n1-Percent Scaled Sensitivities\n");
    std::fprintf(file, "Observation    ");
    group->Write(file, WRITE_BNR);
    std::fprintf(file, "\n");
    double** m = (table == 0) ? m_pDSS.Ptr() : m_pOnePctSS.Ptr();
    int ii = 0;
    for (int i = 0; i < m_NumObs; i++) {
      if (m_pExclObs[static_cast<size_t>(i)]) continue;
      std::fprintf(file, "%-12s  ", obs->GetObsPtr(i)->GetName());
      // Starts again for each row, whereas ii carries on through the table; the continue below
      // skips the increment for excluded parameters.
      int jj = 0;
      for (int j = 0; j < m_NumParams; j++) {
        if (m_pExclParams[static_cast<size_t>(j)]) {
          std::fprintf(file, "not_computed   ");
          continue;
        }
        std::fprintf(file, "%+.5E  ", m[ii][jj]);
        jj++;
      }
      std::fprintf(file, "\n");
      ii++;
    }
  }
  std::fprintf(file, "\nComposite Scaled Sensitivities\n");
  // The composite values form one compact array with an entry per kept parameter, read in the same
  // order as the matrix columns above.
  int jj = 0;
  for (int j = 0; j < m_NumParams; j++) {
    group->GetParamPtr(j)->Write(file, WRITE_BNR);
    if (m_pExclParams[static_cast<size_t>(j)]) {
      std::fprintf(file, " : not_computed\n");
      continue;
    }
    std::fprintf(file, " : %E\n", m_pCSS[static_cast<size_t>(jj)]);
    jj++;
  }
}

// The Jacobian is expanded to the full set of observations and parameters, while the normal matrix
// and its inverse are printed in compact form, without headings.
void StatsClass::WriteMatrices(FILE* file) {
  ObservationGroup* obs = m_pModel->GetObsGroupPtr();
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  std::fprintf(file, "\nMatrices\n");
  std::fprintf(file, "\nJacobian Matrix (note: includes Transformation, if applicable)\n");
  std::fprintf(file, "Observation    ");
  group->Write(file, WRITE_BNR);
  std::fprintf(file, "\n");
  double** juw = m_pJacobUW.Ptr();
  int ii = 0;
  for (int i = 0; i < m_NumObs; i++) {
    const bool mi = m_pExclObs[static_cast<size_t>(i)];
    std::fprintf(file, "%-12s  ", obs->GetObsPtr(i)->GetName());
    int jj = 0;
    for (int j = 0; j < m_NumParams; j++) {
      const bool mj = m_pExclParams[static_cast<size_t>(j)];
      // Rows and columns of excluded items do not exist in the stored matrix, so zeros are printed
      // in their place. The condition is tested first, which keeps ii and jj from being used for
      // an excluded item.
      std::fprintf(file, "%+E ", (mi || mj) ? 0.0 : juw[ii][jj]);
      if (!mj) jj++;
    }
    std::fprintf(file, "\n");
    if (!mi) ii++;
  }
  // Rows and columns follow the order of the kept parameters. With five parameters and two
  // excluded, the matrices below are 3 by 3.
  const int np = UsedParams();
  std::fprintf(file, "\nNormal Matrix\n");
  double** nm = m_pNormal.Ptr();
  for (int j = 0; j < np; j++) {
    for (int k = 0; k < np; k++) std::fprintf(file, "%+E  ", nm[j][k]);
    std::fprintf(file, "\n");
  }
  // The inverse is left out altogether, heading included, unless the normal matrix could be
  // inverted and the statistics were completed.
  if (m_bInvertible && m_bStatsDone) {
    std::fprintf(file, "\nInverse Normal Matrix\n");
    double** inv = m_pInvNormal.Ptr();
    for (int j = 0; j < np; j++) {
      for (int k = 0; k < np; k++) std::fprintf(file, "%+E  ", inv[j][k]);
      std::fprintf(file, "\n");
    }
  }
}
