// The regression statistics of StatsClass: the order of CalcStats, the normal
// matrix inversion, the error variance and covariance, and the measures built
// on them (intervals, nonlinearity, influence, sensitivities, residual tests).
#include <mpi.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/Exception.h"
#include "core/MatrixRoutines.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "model/ModelBackup.h"
#include "model/Observation.h"
#include "model/ObservationGroup.h"
#include "model/ResponseVarGroup.h"
#include "parameters/ParameterGroup.h"
#include "stats/StatUtility.h"
#include "stats/StatsClass.h"

namespace {

// A scaled pivot at or below this counts as zero: the normal matrix is scaled
// to a unit diagonal first, so the test does not depend on parameter units.
constexpr double kRelPivotTol = 1e-13;

// Returns the linear (Pearson) correlation of two equally long series in two passes: the first
// forms the means, the second the sums of squares and products about them. For m = {1, 2, 3} and c
// = {2, 4, 6} the means are 2 and 4, sxy is 4, sxx 8 and syy 2, which gives 4 / sqrt(16) = 1.
// Empty series give 0 before any division by k.
double Correlation(const std::vector<double>& m, const std::vector<double>& c) {
  const size_t k = m.size();
  if (k == 0) return 0.0;
  double mm = 0.0;
  double cm = 0.0;
  for (size_t i = 0; i < k; i++) {
    mm += m[i];
    cm += c[i];
  }
  mm /= static_cast<double>(k);
  cm /= static_cast<double>(k);
  double sxy = 0.0;
  double sxx = 0.0;
  double syy = 0.0;
  for (size_t i = 0; i < k; i++) {
    sxy += (c[i] - cm) * (m[i] - mm);
    sxx += (c[i] - cm) * (c[i] - cm);
    syy += (m[i] - mm) * (m[i] - mm);
  }
  return sxy / std::sqrt(sxx * syy);
}
}  // namespace

// ---------------------------------------------------------------------------

void StatsClass::CalcStats() {
  // This return comes before every collective step, so the option must have the same value on all
  // processes.
  if (m_bNoStats) return;

  // A user stop ends the calibration normally: every evaluation would return
  // the largest double, so there is nothing to compute. Process 0 decides, so
  // all processes skip the collective Jacobian together.
  if (StopRequested()) {
    SkipStoppedStats();
    return;
  }

  // The prediction group is read anew on every call; the backups of the
  // Jacobian carry it so that every stored point stores its values too.
  FreePredictions();
  // The parameter group is handed over so that predictions can refer to parameters; without a
  // model the group is built with a null pointer.
  m_pPredictions = std::make_unique<ResponseVarGroup>(
      "Predictions", (m_pModel != nullptr) ? m_pModel->GetParamGroupPtr() : nullptr);
  const int nrv = m_pPredictions->GetNumRespVars();
  if (nrv > 0) {
    // The backups must know the group before CalcJacobian runs, because the trial points stored
    // there supply the prediction values behind m_pPredJacob.
    for (ModelBackup* backup : {m_pCenterBackup.get(), m_pMinusBackup.get(), m_pPlusBackup.get()})
      backup->SetResponseVarGroup(m_pPredictions.get());
    // Besides making room for the slopes, this row count is what NumPredictions compares with the
    // group, so without the resize the predictions would count as none.
    m_pPredJacob.Resize(nrv, m_NumParams);
    const size_t un = static_cast<size_t>(nrv);
    m_pPredVal.assign(un, 0.0);
    m_pPredStdDev.assign(un, 0.0);
    m_pPredUpper.assign(un, 0.0);
    m_pPredLower.assign(un, 0.0);
    // Prediction intervals are built from the parameter covariance, and needCovar further down is
    // only set by options. Turning the standard errors on makes sure the covariance is formed even
    // when no section asked for it.
    m_bStdErr = true;
  }

  const int rank = ProcessNumber();

  // Every result flag is cleared before the first model run, so a return on any later path cannot
  // leave results of an earlier call marked as valid.
  m_bStatsDone = false;
  m_bErrVarOk = m_bCovarOk = m_bCIOk = m_bNonLinOk = false;
  m_bRunsDone = m_bAutorunDone = m_bNormPlotDone = m_bMMRIDone = false;
  m_bInflDone = m_bDFBETASDone = m_bSensDone = false;

  // Each process runs the model at the current parameters; this objective later becomes the error
  // variance, after AdjustObjFunc.
  m_ObjFunc = m_pModel->Execute();
  m_NumStatsEvals++;

  double best = -1.0;
  CalcJacobian(m_bExcludeParams, m_bExcludeObs, &best);
  // A stop during the Jacobian leaves stopped runs in it (and the residuals
  // of the last of them in the model): they are no statistics of the point.
  if (m_bJacobStopped) {
    SkipStoppedStats();
    return;
  }
  // The Jacobian was the last step shared by all processes. The others leave here with
  // m_bStatsDone still false, so nothing below may contain a collective call.
  if (rank != 0) return;

  // The order matters: rows and columns of insensitive observations and parameters are removed
  // first, then the normal matrix is built. InvertNormal reads its leading np x np block, with np
  // counting used parameters only, and all later steps index the Jacobian, residuals and
  // covariance by these packed positions.
  AdjustJacobian();
  CalcResiduals();
  AdjustResiduals();
  CalcNormal();

  const int np = UsedParams();
  const int nobs = UsedObs();
  m_bInvertible = InvertNormal(np);
  if (!m_bInvertible) {
    LogError(ERR_SING_MATRIX, "Could not invert normal matrix (J^T Q J). As such,");
    LogError(ERR_CONTINUE, "the following statistics will not be computed:");
    LogError(ERR_CONTINUE, "  (1)  parameter variance-covariance,");
    LogError(ERR_CONTINUE, "  (2)  parameter standard error, ");
    LogError(ERR_CONTINUE, "  (3)  parameter correlation, ");
    LogError(ERR_CONTINUE, "  (4)  linear confidence intervals, ");
    LogError(ERR_CONTINUE, "  (5)  the 'volume ratio' measure, ");
    LogError(ERR_CONTINUE, "  (6)  influential observations, ");
    LogError(ERR_CONTINUE, "  (7)  linearity measures, and ");
    LogError(ERR_CONTINUE, "  (8)  prediction statistics.");
    // Switching the options off keeps the dependent steps below from running. Residual tests,
    // information criteria and sensitivities need no inverse and still go ahead.
    m_bStdErr = m_bCorrCoeff = m_bConfidence = m_bBeale = m_bLinssen = false;
    m_bCooksD = m_bDFBETAS = false;
  }

  CalcWeightedRy();
  CalcRawRy();

  // The adjusted objective must be in place before the error variance and CalcMMRI read it, since
  // both combine it with the counts of used observations and parameters.
  m_ObjFunc = AdjustObjFunc(m_ObjFunc);

  // Degrees of freedom after the exclusions: 12 used observations and 4 used parameters leave 8,
  // so an objective of 16 gives an error variance of 2. With 0 or fewer the division is skipped
  // and m_bErrVarOk stays false, which also blocks the covariance.
  const int dof = nobs - np;
  if (dof > 0) {
    m_ErrVar = m_ObjFunc / static_cast<double>(dof);
    m_bErrVarOk = true;
  } else {
    LogErrorF(ERR_DOF,
              "No degrees of freedom left (%d used observations, %d used parameters): "
              "error variance, covariance, intervals and non-linearity measures are not "
              "computed",
              nobs, np);
  }

  // Cook's D and DFBETAS are absent from this list because they work from the inverse and the
  // error variance directly, not from m_pCovar.
  const bool needCovar = m_bStdErr || m_bCorrCoeff || m_bConfidence || m_bBeale || m_bLinssen;
  if (m_bInvertible && m_bErrVarOk && needCovar) {
    double** inv = m_pInvNormal.Ptr();
    double** cov = m_pCovar.Ptr();
    // Only the leading np x np block is written, in packed order: with parameter 1 of three
    // excluded, row 1 belongs to parameter 2.
    for (int j = 0; j < np; j++)
      for (int k = 0; k < np; k++) cov[j][k] = m_ErrVar * inv[j][k];
    m_bCovarOk = true;
  }

  if (m_bNormPlot) CalcNormProbPlot();
  if (m_bBestBoxCox) CalcBestBoxCox();
  if (m_bRunsTest && (nobs > 0)) {
    m_bRunsOk = RunsTest(m_pResiduals.data(), nobs, &m_NumPosRes, &m_NumNegRes, &m_NumRuns,
                         &m_RunsLower, &m_RunsUpper);
    m_bRunsDone = true;
  }
  if (m_bAutorun && (nobs > 0)) {
    AutorunFunctionTest(m_pResiduals.data(), nobs, &m_AutorunR1, &m_AutorunVar, &m_AutorunApproxVar,
                        &m_MedianRes, &m_NumSurplus, &m_NumDeficit, &m_NumSurplusPairs,
                        &m_AutorunLower, &m_AutorunUpper);
    m_bAutorunDone = true;
  }
  if (m_bMMRI) CalcMMRI(false);
  if (m_bConfidence) CalcCI();
  if (m_bBeale || m_bLinssen) {
    // These runs move the model to other parameter values, and the method puts the centre point
    // back before the steps below read parameters and predictions.
    CalcBealeAndLinssen();
    // Its runs are the last ones, and only process 0 makes them.
    if (IsQuit()) {
      SkipStoppedStats();
      return;
    }
  }
  if (m_bCooksD) CalcCooksD();
  if (m_bDFBETAS) CalcDFBETAS();
  if (m_bSensitivity) CalcSensitivities();
  if (NumPredictions() > 0) CalcPredictions(m_bInvertible, m_pCovar.Ptr(), m_NumParams);
  // Set last, and only on process 0, so it stands for a run through all steps; whether a single
  // statistic exists is told by its own flag.
  m_bStatsDone = true;
}

// Setting m_bNoStats does more than leave out the report: a later CalcStats on this object also
// returns at once while the flag stays set.
void StatsClass::SkipStoppedStats() {
  LogError(ERR_USER_ABORT, "Regression statistics skipped: the run was stopped by the user");
  m_bNoStats = true;
}

// The backups hold plain pointers to the group, so they are detached before it is destroyed;
// otherwise they would keep pointing at freed memory. Calling it again, or before any group
// exists, does no harm because each pointer is tested.
void StatsClass::FreePredictions() {
  for (ModelBackup* backup : {m_pCenterBackup.get(), m_pMinusBackup.get(), m_pPlusBackup.get()})
    if (backup != nullptr) backup->SetResponseVarGroup(nullptr);
  m_pPredJacob.Clear();
  if (m_pPredictions != nullptr) m_pPredictions->Destroy();
  m_pPredictions.reset();
  m_bPredJacobOk = false;
  m_bPredDone = false;
}

// Returns 0 when there is no group or when m_pPredJacob has another row count, so callers may loop
// over the result without testing the matrix themselves.
int StatsClass::NumPredictions() const {
  if (m_pPredictions == nullptr) return 0;
  const int nrv = m_pPredictions->GetNumRespVars();
  // The rows exist exactly when the group was attached to the backups.
  return (m_pPredJacob.Rows() == static_cast<size_t>(nrv)) ? nrv : 0;
}

// The variance of a prediction is the double sum of slope j times slope l times their covariance.
// The slopes are indexed by all parameters (j, l), the covariance by used ones (jj, ll). With
// slopes {1, 2} and covariance {{4, 1}, {1, 9}} the sum is 4 + 2 + 2 + 36 = 44 and the standard
// deviation about 6.63.
void StatsClass::CalcPredictions(bool invertible, double** covar, int numParams) {
  const int npred = NumPredictions();
  const int dof = m_NumObs - numParams;
  const double t = StudentInvCDF(dof, 1.0 - (1.0 - m_CIPct / 100.0) / 2.0);
  for (int k = 0; k < npred; k++) {
    m_pPredVal[static_cast<size_t>(k)] = m_pPredictions->GetRespVarPtr(k)->GetCurrentVal();
  }
  // Marked done before the interval test, so the predicted values stand even when no limits can be
  // computed.
  m_bPredDone = true;

  // Without the covariance, the sensitivities or a defined quantile the
  // intervals are not computed (the report says so) rather than guessed.
  if (!invertible || !m_bCovarOk || !m_bPredJacobOk || !(t > 0.0) || !std::isfinite(t)) {
    // Empty vectors mark the missing intervals; the next CalcStats with predictions sizes them
    // again.
    m_pPredStdDev.clear();
    m_pPredUpper.clear();
    m_pPredLower.clear();
    return;
  }
  double** sens = m_pPredJacob.Ptr();
  for (int k = 0; k < npred; k++) {
    double var = 0.0;
    int jj = 0;
    for (int j = 0; j < numParams; j++) {
      // Skipping here without advancing jj keeps the two index sets in step. With parameter 1 of
      // three excluded, j = 2 pairs with jj = 1.
      if (m_pExclParams[static_cast<size_t>(j)]) continue;
      int ll = 0;
      for (int l = 0; l < numParams; l++) {
        if (m_pExclParams[static_cast<size_t>(l)]) continue;
        var += sens[k][j] * sens[k][l] * covar[jj][ll];
        ll++;
      }
      jj++;
    }
    const size_t uk = static_cast<size_t>(k);
    const double sd = std::sqrt(var);
    m_pPredStdDev[uk] = sd;
    m_pPredLower[uk] = m_pPredVal[uk] - t * sd;
    m_pPredUpper[uk] = m_pPredVal[uk] + t * sd;
  }
}

// Inverts the leading np x np block of the normal matrix into m_pInvNormal.
// The matrix is scaled to a unit diagonal (a correlation-like matrix) so that
// the singularity test is relative to its own scale.
bool StatsClass::InvertNormal(int np) {
  // No used parameter is reported like a singular matrix, which makes CalcStats switch off the
  // dependent statistics.
  if (np <= 0) {
    LogError(ERR_SING_MATRIX, "MatInv(): pivot too small");
    return false;
  }
  const size_t n = static_cast<size_t>(np);
  double** nm = m_pNormal.Ptr();
  std::vector<double> scale(n, 0.0);
  for (size_t i = 0; i < n; i++) {
    const double d = nm[i][i];
    // A diagonal entry must be positive to be scaled by its root. The negated comparison also
    // catches NaN, which a test for d <= 0 would let through.
    if (!(d > 0.0) || !std::isfinite(d)) {
      LogError(ERR_SING_MATRIX, "MatInv(): pivot too small");
      return false;
    }
    scale[i] = 1.0 / std::sqrt(d);
  }
  // Augmented [S | I], Gauss-Jordan with partial pivoting.
  std::vector<double> a(n * 2 * n, 0.0);
  auto at = [&](size_t r, size_t c) -> double& { return a[r * 2 * n + c]; };
  for (size_t i = 0; i < n; i++) {
    // Scaling example: {{4, 2}, {2, 9}} has scales 1/2 and 1/3 and becomes {{1, 1/3}, {1/3, 1}}.
    for (size_t j = 0; j < n; j++) at(i, j) = nm[i][j] * scale[i] * scale[j];
    at(i, n + i) = 1.0;
  }
  for (size_t c = 0; c < n; c++) {
    // The largest entry on or below the diagonal becomes the pivot, which limits rounding errors
    // and avoids dividing by a zero that a row swap can cure.
    size_t piv = c;
    for (size_t r = c + 1; r < n; r++)
      if (std::fabs(at(r, c)) > std::fabs(at(piv, c))) piv = r;
    if (!(std::fabs(at(piv, c)) > kRelPivotTol)) {
      LogError(ERR_SING_MATRIX, "MatInv(): pivot too small");
      return false;
    }
    if (piv != c)
      for (size_t k = 0; k < 2 * n; k++) std::swap(at(piv, k), at(c, k));
    // The pivot is copied first because the loop overwrites at(c, c) with 1 on its way; dividing
    // by the entry itself would leave the columns behind it unscaled. The factor f below is copied
    // for the same reason.
    const double d = at(c, c);
    for (size_t k = 0; k < 2 * n; k++) at(c, k) /= d;
    for (size_t r = 0; r < n; r++) {
      if (r == c) continue;
      const double f = at(r, c);
      if (f == 0.0) continue;
      for (size_t k = 0; k < 2 * n; k++) at(r, k) -= f * at(c, k);
    }
  }
  // The member is written only after the elimination has succeeded, so a failed call leaves its
  // old contents; m_bInvertible must be tested before use. Scaling by both factors again undoes
  // the unit diagonal: in the example the scaled inverse starts with 1.125, and 1.125 / 4 =
  // 0.28125 equals 9 / 32, the true entry.
  double** inv = m_pInvNormal.Ptr();
  for (size_t i = 0; i < n; i++)
    for (size_t j = 0; j < n; j++) inv[i][j] = at(i, n + j) * scale[i] * scale[j];
  return true;
}

// Correlates measured and computed values read with both flags on, the same form in which
// CalcBealeAndLinssen compares observations. Excluded observations are skipped in both series, so
// the pairs stay aligned.
void StatsClass::CalcWeightedRy() {
  ObservationGroup* obs = m_pModel->GetObsGroupPtr();
  std::vector<double> m;
  std::vector<double> c;
  for (int i = 0; i < m_NumObs; i++) {
    if (m_pExclObs[static_cast<size_t>(i)]) continue;
    m.push_back(obs->GetObsPtr(i)->GetMeasuredVal(true, true));
    c.push_back(obs->GetObsPtr(i)->GetComputedVal(true, true));
  }
  m_Rw = Correlation(m, c);
}

// The counterpart of CalcWeightedRy with both flags off; the result goes to m_Ry instead of m_Rw.
void StatsClass::CalcRawRy() {
  ObservationGroup* obs = m_pModel->GetObsGroupPtr();
  std::vector<double> m;
  std::vector<double> c;
  for (int i = 0; i < m_NumObs; i++) {
    if (m_pExclObs[static_cast<size_t>(i)]) continue;
    m.push_back(obs->GetObsPtr(i)->GetMeasuredVal(false, false));
    c.push_back(obs->GetObsPtr(i)->GetComputedVal(false, false));
  }
  m_Ry = Correlation(m, c);
}

// Pairs the sorted residuals with expected normal scores and stores their squared correlation, so
// values near 1 mean nearly normal residuals. The residuals are sorted in a copy because the runs,
// autorun and influence steps need them in observation order.
void StatsClass::CalcNormProbPlot() {
  const int n = UsedObs();
  if (n <= 0) return;
  double sum = 0.0;
  for (int k = 0; k < n; k++) {
    m_pSortedRes[static_cast<size_t>(k)] = m_pResiduals[static_cast<size_t>(k)];
    sum += m_pResiduals[static_cast<size_t>(k)];
  }
  SortInc(m_pSortedRes.data(), n);
  for (int k = 1; k <= n; k++) {
    // Plotting positions stay strictly between 0 and 1, where the inverse normal is finite: for n
    // = 4 they run from 0.625 / 4.25 = 0.147 to 3.625 / 4.25 = 0.853.
    m_pNormScores[static_cast<size_t>(k - 1)] = StdNormInvCDF((k - 0.375) / (n + 0.25));
  }
  const double mean = sum / n;
  double sxz = 0.0;
  double sxx = 0.0;
  double szz = 0.0;
  for (size_t k = 0; k < static_cast<size_t>(n); k++) {
    const double d = m_pSortedRes[k] - mean;
    sxz += d * m_pNormScores[k];
    sxx += d * d;
    // The scores need no mean subtracted: positions k and n + 1 - k add up to 1, so their scores
    // cancel and the mean is zero.
    szz += m_pNormScores[k] * m_pNormScores[k];
  }
  m_R2N = (sxz * sxz) / (sxx * szz);
  m_bNormPlotDone = true;
}

void StatsClass::CalcMMRI(bool /*unused*/) {
  const double n = UsedObs();
  const double p = UsedParams();
  const double f = m_ObjFunc;
  // The error variance counts as one more estimated quantity. For n = 10, p = 2 and an objective
  // of 5, k is 3 and AIC is 10 ln(0.5) + 6 = -0.93.
  const double k = p + 1.0;
  m_AIC = n * std::log(f / n) + 2.0 * k;
  // The small-sample terms divide by n - p - 2, which this condition keeps at 1 or more. In the
  // example the correction is 2 * 3 * 4 / 6 = 4, so AICc is 3.07. Otherwise m_AICc and m_AICu keep
  // their old values and only m_bAICcOk tells that they do not apply.
  if (n - p >= 3.0) {
    m_bAICcOk = true;
    m_AICc = n * std::log(f / n) + 2.0 * k + 2.0 * k * (p + 2.0) / (n - p - 2.0);
    m_AICu = n * std::log(f / (n - p - 1.0)) + 2.0 * k + 2.0 * k * (p + 2.0) / (n - p - 2.0);
  } else {
    m_bAICcOk = false;
  }
  m_BIC = n * std::log(f / n) + k * std::log(n);
  m_HQ = n * std::log(f / n) + 2.0 * k * std::log(std::log(n));
  m_bMMRIDone = true;
}

// The limits are stored by packed index jj, like the covariance, not by the position of the
// parameter in its group. Every early return leaves m_bCIOk false, as CalcStats set it.
void StatsClass::CalcCI() {
  if (!m_bCovarOk) return;
  const int dof = UsedObs() - UsedParams();
  const double alpha = 1.0 - m_CIPct / 100.0;
  // The excluded probability is split over both tails: a 95 percent interval has alpha 0.05 and
  // uses the 0.975 quantile.
  const double t = StudentInvCDF(dof, 1.0 - alpha / 2.0);
  if (!(t > 0.0) || !std::isfinite(t)) return;
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  double** cov = m_pCovar.Ptr();
  int jj = 0;
  for (int j = 0; j < m_NumParams; j++) {
    if (m_pExclParams[static_cast<size_t>(j)]) continue;
    const double b = group->GetParamPtr(j)->GetEstVal();
    const double half = t * std::sqrt(cov[jj][jj]);
    m_pLowerCI[static_cast<size_t>(jj)] = b - half;
    m_pUpperCI[static_cast<size_t>(jj)] = b + half;
    jj++;
  }
  m_bCIOk = true;
}

// Measures how far the model departs from its linearization. It runs the model at two points per
// used parameter on the edge of the linear confidence region and compares the results with those
// predicted by the Jacobian. A valid covariance implies nobs - np > 0, so the F quantile gets
// positive degrees of freedom.
void StatsClass::CalcBealeAndLinssen() {
  if (!m_bCovarOk) return;
  const int np = UsedParams();
  const int nobs = UsedObs();
  const double F = FdistInvCDF(np, nobs - np, 0.95);
  // An undefined quantile would send NaN or negative steps into the model.
  if (!(F > 0.0) || !std::isfinite(F)) {
    LogError(ERR_DOF,
             "The F quantile of the non-linearity measures is undefined; "
             "Beale and Linssen measures are not computed");
    return;
  }
  m_NonLinThresh = 1.0 / F;
  m_LinThresh = 0.09 / F;

  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  double** cov = m_pCovar.Ptr();
  auto pointA = std::make_unique<ModelBackup>(m_pModel);
  auto pointB = std::make_unique<ModelBackup>(m_pModel);
  // The centre must be stored before the first SetEstVal: it supplies y0 and is the point restored
  // at the end.
  pointA->Store();

  const size_t unp = static_cast<size_t>(np);
  const size_t unobs = static_cast<size_t>(nobs);
  std::vector<double> b(unp, 0.0);
  // These two index lists translate packed positions back to model positions, since parameters and
  // observations are addressed in the model by their full index while b, delta and the Jacobian
  // are packed.
  std::vector<int> index;  // input index of each used parameter
  for (int j = 0; j < m_NumParams; j++) {
    if (m_pExclParams[static_cast<size_t>(j)]) continue;
    b[index.size()] = group->GetParamPtr(j)->GetEstVal();
    index.push_back(j);
  }
  std::vector<int> obsIndex;
  for (int i = 0; i < m_NumObs; i++)
    if (!m_pExclObs[static_cast<size_t>(i)]) obsIndex.push_back(i);

  std::vector<double> y0(unobs, 0.0);
  for (size_t i = 0; i < unobs; i++) y0[i] = pointA->GetObs(obsIndex[i], true, true);

  std::vector<double> delta(unp, 0.0);
  std::vector<double> jd(unobs, 0.0);
  double sum1 = 0.0;
  double sum2 = 0.0;
  double sum3 = 0.0;
  for (int k = 0; k < 2 * np; k++) {
    const size_t c = static_cast<size_t>(k / 2);
    // Even k takes the negative step and odd k the positive one along the same covariance row c =
    // k / 2.
    const double s = ((k % 2) == 0) ? -1.0 : 1.0;
    const double d = s * std::sqrt(np * F);
    const double scale = std::sqrt(cov[c][c]);
    for (size_t m = 0; m < unp; m++) {
      // The step moves parameter c by sqrt(np * F) standard deviations and the others along with
      // it by their covariance. For np = 2 and F = 4.5 the factor is 3; with cov[c][c] = 4 and
      // cov[c][m] = 1, parameter c moves by 6 and parameter m by 1.5.
      delta[m] = d * cov[c][m] / scale;
      group->GetParamPtr(index[m])->SetEstVal(b[m] + delta[m]);
    }
    m_pModel->Execute();
    m_NumStatsEvals++;
    pointB->Store();
    // The Jacobian times the step gives the linear change of the observations, so y0 + jd is what
    // a linear model would have computed at this point.
    VectMult(m_pJacob.Ptr(), delta.data(), jd.data(), nobs, np);
    double e1 = 0.0;
    double e2 = 0.0;
    double e3 = 0.0;
    for (size_t i = 0; i < unobs; i++) {
      const double y = pointB->GetObs(obsIndex[i], true, true);
      const double yhat = y0[i] + jd[i];
      // e1 is the squared distance between model and linear prediction, e2 the squared real change
      // and e3 the squared linear change.
      e1 += (y - yhat) * (y - yhat);
      e2 += (y - y0[i]) * (y - y0[i]);
      e3 += (yhat - y0[i]) * (yhat - y0[i]);
    }
    sum1 += e1;
    sum2 += e2 * e2;
    sum3 += e3 * e3;
  }
  // The trial values are still in the model here, so the centre has to be put back before the
  // later steps read it; the restore is counted as an evaluation.
  pointA->FullRestore();
  m_NumStatsEvals++;
  pointA->Destroy();
  pointB->Destroy();

  // Both measures share the numerator and differ in the scale: Beale divides by fourth powers of
  // the real change, Linssen by those of the linear change.
  m_Beale = np * m_ErrVar * sum1 / sum2;
  m_Linssen = np * m_ErrVar * sum1 / sum3;
  m_bNonLinOk = true;
}

// The leverages h_i = a_i N^-1 a_i^T (a_i row i of the Jacobian) and the change
// matrix N^-1 J^T. Only the diagonal of the hat matrix is kept: each entry is
// summed in the order the full product would use, so the values are the same.
void StatsClass::CalcHatAndChangeMatrices() {
  const int nobs = UsedObs();
  const int np = UsedParams();
  const size_t un = static_cast<size_t>(nobs);
  const size_t up = static_cast<size_t>(np);
  double** jac = m_pJacob.Ptr();
  double** inv = m_pInvNormal.Ptr();
  // Row i of P = J N^-1.
  std::vector<double> pRow(up, 0.0);
  // For one parameter with slopes {1, 2} and inverse 0.2, the leverages are 0.2 and 0.8. They add
  // up to the number of parameters, here 1.
  for (size_t i = 0; i < un; i++) {
    for (size_t j = 0; j < up; j++) {
      double s = 0.0;
      for (size_t k = 0; k < up; k++) s += jac[i][k] * inv[k][j];
      pRow[j] = s;
    }
    double h = 0.0;
    for (size_t k = 0; k < up; k++) h += pRow[k] * jac[i][k];
    m_pLeverage[i] = h;
  }
  double** chg = m_pChange.Ptr();
  for (size_t j = 0; j < up; j++)
    for (size_t i = 0; i < un; i++) {
      double s = 0.0;
      for (size_t k = 0; k < up; k++) s += inv[j][k] * jac[i][k];
      chg[j][i] = s;
    }
}

// Combines each residual with its leverage, so an observation counts as influential when it fits
// badly, pulls strongly on the fit, or both. It fills the leverages itself because DFBETAS may not
// be requested.
void StatsClass::CalcCooksD() {
  if (!m_bErrVarOk || !m_bInvertible) return;
  CalcHatAndChangeMatrices();
  const int nobs = UsedObs();
  const int np = UsedParams();
  double sumH = 0.0;
  for (int i = 0; i < nobs; i++) {
    const double h = m_pLeverage[static_cast<size_t>(i)];
    const double r = m_pResiduals[static_cast<size_t>(i)];
    // With r = 2, h = 0.5, two parameters and an error variance of 1 this is 4 * 0.5 / (2 * 0.25)
    // = 4, far above the threshold of 0.2 for 20 observations.
    m_pCooksD[static_cast<size_t>(i)] = r * r * h / (np * m_ErrVar * (1.0 - h) * (1.0 - h));
    sumH += h;
  }
  // The threshold is the mean leverage, so the counts can only be taken in a second loop after the
  // sum is complete.
  m_LeverageThresh = sumH / nobs;
  m_CooksDThresh = 4.0 / nobs;
  m_NumInflCooksD = 0;
  m_NumInflLeverage = 0;
  for (int i = 0; i < nobs; i++) {
    if (std::fabs(m_pCooksD[static_cast<size_t>(i)]) > m_CooksDThresh) m_NumInflCooksD++;
    if (std::fabs(m_pLeverage[static_cast<size_t>(i)]) > m_LeverageThresh) m_NumInflLeverage++;
  }
  m_bInflDone = true;
}

// Estimates how much each parameter would shift, in units of its standard error, if one
// observation were left out. No refit is needed: the change matrix, the leverage and the residual
// give the shift.
void StatsClass::CalcDFBETAS() {
  if (!m_bErrVarOk || !m_bInvertible) return;
  CalcHatAndChangeMatrices();
  const int nobs = UsedObs();
  const int np = UsedParams();
  double** chg = m_pChange.Ptr();
  double** dfb = m_pDFBETAS.Ptr();
  std::vector<double> norm(static_cast<size_t>(np), 0.0);
  for (int j = 0; j < np; j++) {
    double s = 0.0;
    for (int l = 0; l < nobs; l++) s += chg[j][l] * chg[j][l];
    norm[static_cast<size_t>(j)] = std::sqrt(s);
  }
  m_DFBETASThresh = 2.0 / std::sqrt(static_cast<double>(nobs));
  m_NumInflDFBETAS = 0;
  for (int i = 0; i < nobs; i++) {
    const double h = m_pLeverage[static_cast<size_t>(i)];
    const double r = m_pResiduals[static_cast<size_t>(i)];
    // The error standard deviation without observation i. For 10 observations, 2 parameters, an
    // error variance of 1, r = 1 and h = 0.5 it is sqrt((8 - 2) / 7) = 0.926.
    const double si = std::sqrt(((nobs - np) * m_ErrVar - r * r / (1.0 - h)) / (nobs - 1.0 - np));
    const double g = r / ((1.0 - h) * si);
    bool infl = false;
    for (int j = 0; j < np; j++) {
      dfb[i][j] = chg[j][i] * g / norm[static_cast<size_t>(j)];
      if (std::fabs(dfb[i][j]) > m_DFBETASThresh) infl = true;
    }
    // Counts observations, not matrix entries: one that exceeds the threshold for several
    // parameters adds 1.
    if (infl) m_NumInflDFBETAS++;
  }
  m_bDFBETASDone = true;
}

// Needs neither the inverse nor the error variance, so it also works when the normal matrix is
// singular.
void StatsClass::CalcSensitivities() {
  const int nobs = UsedObs();
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  double** jac = m_pJacob.Ptr();
  double** juw = m_pJacobUW.Ptr();
  double** dss = m_pDSS.Ptr();
  double** ops = m_pOnePctSS.Ptr();
  int jj = 0;
  for (int j = 0; j < m_NumParams; j++) {
    if (m_pExclParams[static_cast<size_t>(j)]) continue;
    const double b = group->GetParamPtr(j)->GetEstVal();
    double s = 0.0;
    for (int i = 0; i < nobs; i++) {
      // Multiplying by the parameter value makes slopes of parameters with different units
      // comparable. The next line gives the change in an observation for a 1 percent change of the
      // parameter: b = 50 with a slope of 0.4 gives 0.2.
      dss[i][jj] = jac[i][jj] * b;
      ops[i][jj] = b * juw[i][jj] / 100.0;
      s += dss[i][jj] * dss[i][jj];
    }
    // The composite value is the root mean square over the used observations: scaled slopes of 3
    // and 4 give sqrt(25 / 2) = 3.54.
    m_pCSS[static_cast<size_t>(jj)] = std::sqrt(s / nobs);
    jj++;
  }
  m_bSensDone = true;
}
