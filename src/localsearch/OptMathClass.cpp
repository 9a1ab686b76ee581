/*
 * Estimates first and second derivatives of the objective by running the model at shifted
 * parameter values. The gradient deals its parameters out to the processes, takes each slope from
 * the single-derivative routine, and merges the results by summation; the Hessian deals out whole
 * model runs in the same way. Bounds can shorten a shift, so the quotients divide by the distance
 * applied, not the one requested. The slope routine expects the stored objective value to belong
 * to the current parameters, since it uses that value as its centre point without a new run. Each
 * kind of run has its own counter for the metrics.
 */
#include "localsearch/OptMathClass.h"

#include <mpi.h>

#include <cmath>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/ProgramType.h"
#include "core/RunSettings.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/RegistryLookup.h"
#include "stats/StatsClass.h"

namespace {
constexpr int kGradientProgram = 34;
constexpr double kTinyDeriv = 1e-10;
// sqrt(0.004): the first trial of the optimal increment, relative to |x|.
constexpr double kOptStart = 0.06324555320336758;
constexpr double kOptTarget = 0.004;
constexpr double kOptTolerance = 0.001;
// Each pass costs two runs; the step of the first pass is kept after this.
constexpr int kMaxOptPasses = 5;

// The upper bound is tested first, and a NaN passes through unchanged because both comparisons
// fail.
double Clamp(double v, double lower, double upper) {
  return (v > upper) ? upper : ((v < lower) ? lower : v);
}
}  // namespace

OptMathClass::OptMathClass(ModelABC* model) : m_pModel(model) {
  m_NumParams = model->GetParamGroupPtr()->GetNumParams();
  const size_t np = static_cast<size_t>(m_NumParams);
  // The default increments are in place before ReadSection runs; filling them afterwards would
  // wipe out values taken from the input file.
  m_pDiffInc.assign(np, 0.001);
  m_pGradient.assign(np, 0.0);
  m_HessianRows.assign(np, std::vector<double>(np, 0.0));
  // These row pointers are what CalcHessian hands out as a double**. They stay valid because
  // m_HessianRows is not resized after this point.
  for (auto& row : m_HessianRows) m_pHessian.push_back(row.data());
  m_pGradStart.assign(np, 0.0);
  m_pOptWork.assign(np, 0.0);
  m_pDerivWork.assign(np, 0.0);
  ReadSection();
  IncCtorCount();
}

OptMathClass::~OptMathClass() { Destroy(); }

void OptMathClass::Destroy() {
  // The destructor calls Destroy again after an explicit call; the flag keeps the destructor count
  // at one per object.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  IncDtorCount();
}

const SectionMarkers& OptMathSettings::Sections() {
  static const SectionMarkers markers = {{"BeginMathAndStats", "EndMathAndStats"}};
  return markers;
}

KeywordTable OptMathSettings::Keywords(OptMathSettings* s) {
  KeywordTable keywords(Sections()[0].first);
  FiniteDiffSettings::AddKeywords(keywords, s);
  return keywords;
}

void OptMathClass::ReadSection() {
  const char* name = GetInFileName();
  FILE* file = std::fopen(name, "r");
  if (file == nullptr) {
    LogError(ERR_FILE_IO, "Couldn't open math config. file. Using Defaults");
    return;
  }
  // An absent section keeps the defaults without a word.
  const auto& section = Sections()[0];
  Keywords(this).ReadSection(file, name, section.first.c_str(), section.second.c_str());
  std::fclose(file);
}

// Looks for the step h at which the second-order change c*h*h equals 0.004 of the objective, by
// estimating the curvature c from runs at x+h and x-h and solving for h. For an objective 10*x*x
// at x = 1, f0 is 10 and the first h is 0.0632; c comes out as 20, so the new h is sqrt(0.04/20) =
// 0.0447. That differs by more than 0.001, so a second pass runs with 0.0447, gets the same answer
// and returns it.
double OptMathClass::CalcOptimalStepSize(int i) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const size_t ui = static_cast<size_t>(i);
  group->ReadParams(m_pOptWork.data());
  const double x = m_pOptWork[ui];
  const double f0 = m_pModel->GetObjFuncVal();
  const double h0 = std::fabs(x) * kOptStart;
  const ParameterABC* p = group->GetParamPtr(i);
  // At a value of 0 the curvature is 0/0: the range-relative step instead.
  if (h0 == 0.0) return std::fabs((p->GetUprBnd() - p->GetLwrBnd()) * m_pDiffInc[ui]);

  const double target = kOptTarget * f0;
  double h = h0;
  double result = h0;
  for (int pass = 0; pass < kMaxOptPasses; pass++) {
    m_pOptWork[ui] = x + h;
    group->WriteParams(m_pOptWork.data());
    const double f1 = m_pModel->Execute();
    m_OptStepCount++;
    m_pOptWork[ui] = x - h;
    group->WriteParams(m_pOptWork.data());
    const double f2 = m_pModel->Execute();
    m_OptStepCount++;

    const double c = (f1 - 2.0 * f0 + f2) / (h * h);
    // A flat or non-finite curvature gives no usable step, so the search ends and the first step
    // h0 is returned.
    if ((c == 0.0) || !std::isfinite(c)) break;
    const double r = target / c;
    // Rejects a negative ratio, where the curvature and the objective differ in sign, and also a
    // zero objective or a NaN.
    if (!(r > 0.0)) break;
    const double hn = std::sqrt(std::fabs(r));
    if (!std::isfinite(hn)) break;
    if (std::fabs(hn - h) > kOptTolerance) {
      h = hn;
      continue;
    }
    result = hn;
    break;
  }
  m_pOptWork[ui] = x;
  group->WriteParams(m_pOptWork.data());
  // The stored objective has to go back with the parameters, because CalcDerivative uses it as the
  // value at the centre point.
  m_pModel->SetObjFuncVal(f0);
  return result;
}

// Takes one slope, and repeats the whole calculation with another increment type when the result
// is too close to zero to be believed. There are at most three rounds: a flat parabola switches to
// the absolute increment, a slope that is still flat switches to a forward step relative to the
// range, and that last setting cannot ask for another round.
double OptMathClass::CalcDerivative(int i, double* pBestF, double* pBestX) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const size_t ui = static_cast<size_t>(i);
  const ParameterABC* p = group->GetParamPtr(i);
  int incType = m_DiffIncType;
  int diffType = m_DiffType;

  // Writes the work point with parameter i at v, runs the model and records
  // a better point; *applied is the value the group took after clamping.
  auto evaluate = [&](double v, double* applied) {
    m_pDerivWork[ui] = v;
    group->WriteParams(m_pDerivWork.data());
    *applied = p->GetEstVal();
    const double f = m_pModel->Execute();
    m_DerivCount++;
    if ((pBestF != nullptr) && (f < *pBestF)) {
      *pBestF = f;
      group->ReadParams(pBestX);
    }
    return f;
  };
  // Two points that coincide after clamping, as when the bounds leave no room to move, give slope
  // 0 instead of a division by zero.
  auto slope = [](double fa, double fb, double xa, double xb) {
    return (xa != xb) ? (fa - fb) / (xa - xb) : 0.0;
  };

  for (;;) {
    group->ReadParams(m_pDerivWork.data());
    const double x0 = m_pDerivWork[ui];
    const double f0 = m_pModel->GetObjFuncVal();
    const double lower = p->GetLwrBnd();
    const double upper = p->GetUprBnd();
    const double inc = m_pDiffInc[ui];

    double h;
    switch (incType) {
      case FD_VALUE_REL:
        h = std::fmax(std::fabs(x0 * inc), m_MinInc);
        break;
      case FD_ABSOLUTE:
        h = std::fabs(inc);
        break;
      case FD_OPTIMAL:
        h = CalcOptimalStepSize(i);
        break;
      default:
        h = std::fabs((upper - lower) * inc);
        break;
    }

    // A central difference that would cross a bound becomes a one-sided one
    // with the full step, away from the crossed bound.
    bool central = (diffType >= FD_OUTSIDE_CENTRAL) && (diffType <= FD_BEST_FIT);
    // A central scheme spreads h over both sides. With x0 = 2 and h = 0.1 the points are 2.05 and
    // 1.95; if the upper bound is 2.03, the difference turns one-sided and backward, and the
    // single point is 1.9.
    const double w = central ? h / 2.0 : h;
    double step = w;
    bool backward = false;
    if (x0 + w > upper) {
      central = false;
      backward = true;
    }
    if (x0 - w < lower) central = false;
    if (!central) step = backward ? -h : h;

    auto restore = [&]() {
      m_pDerivWork[ui] = x0;
      group->WriteParams(m_pDerivWork.data());
      m_pModel->SetObjFuncVal(f0);
    };

    double xp = 0.0;
    const double fp = evaluate(x0 + step, &xp);
    double d = 0.0;
    bool again = false;
    if (!central) {
      d = slope(fp, f0, xp, x0);
    } else {
      double xm = 0.0;
      const double fm = evaluate(x0 - w, &xm);
      if (diffType == FD_OUTSIDE_CENTRAL) {
        d = slope(fp, fm, xp, xm);
      } else if (diffType == FD_PARABOLIC) {
        // Fits a2*x*x + a1*x + a0 through the three points and takes its slope at x0. For f = x*x
        // at 1 with points 1.1 and 0.9, a2 is (0.4 - 0.38)/(0.4 - 0.38) = 1 and a1 is 0, which
        // gives 2. Points that coincide make the divisors zero; the finite test below then falls
        // back to the plain slope.
        const double a2 = ((fp - fm) - (xp - xm) * (f0 - fm) / (x0 - xm)) /
                          (xp * xp - xm * xm - (x0 + xm) * (xp - xm));
        const double a1 = (f0 - fm - a2 * (x0 * x0 - xm * xm)) / (x0 - xm);
        d = 2.0 * a2 * x0 + a1;
        if (!std::isfinite(d)) d = slope(fp, fm, xp, xm);
        if (std::fabs(d) < kTinyDeriv) {
          if (incType != FD_ABSOLUTE) {
            again = true;
            incType = FD_ABSOLUTE;
          } else {
            d = slope(fp, fm, xp, xm);
          }
        }
      } else {
        // Least-squares slope of a straight line through the three points, from the sums of x, f,
        // x*f and x*x. The divisor is zero only when the points do not differ in x.
        const double sx = x0 + xp + xm;
        const double sf = f0 + fp + fm;
        const double sxf = x0 * f0 + xp * fp + xm * fm;
        const double sxx = x0 * x0 + xp * xp + xm * xm;
        const double den = 3.0 * sxx - sx * sx;
        d = (den != 0.0) ? (3.0 * sxf - sx * sf) / den : 0.0;
      }
    }
    // Comes before every way out of the round, so that a repeat starts from the same point and
    // objective as the first attempt.
    restore();
    // A user stop makes every run return the largest double: no slope.
    if (IsQuit()) return 0.0;
    if (again) continue;
    if (!std::isfinite(d)) d = 0.0;
    // A non-finite slope has just been set to 0, so it gets this second attempt as well. The
    // gradient program skips the attempt and reports the small slope as it is.
    if ((std::fabs(d) <= kTinyDeriv) && (incType != FD_RANGE_REL) &&
        (GetProgramType() != kGradientProgram)) {
      incType = FD_RANGE_REL;
      diffType = FD_FORWARD;
      continue;
    }
    return d;
  }
}

void OptMathClass::ShareBestPoint(double* pBestF, double* pBestX) {
  const int size = NumProcesses();
  const int rank = ProcessNumber();
  const size_t width = static_cast<size_t>(m_NumParams) + 1;
  // Each process fills only its own block and leaves zeros elsewhere, so the sum puts the blocks
  // side by side. With 2 parameters and 3 processes there are 9 values, and process 1 owns entries
  // 3 to 5: its objective, then its two coordinates.
  std::vector<double> mine(width * static_cast<size_t>(size), 0.0);
  std::vector<double> all(mine.size(), 0.0);
  double* slot = &mine[width * static_cast<size_t>(rank)];
  slot[0] = *pBestF;
  for (int j = 0; j < m_NumParams; j++) slot[j + 1] = pBestX[j];
  MPI_Allreduce(mine.data(), all.data(), static_cast<int>(mine.size()), MPI_DOUBLE, MPI_SUM,
                MPI_COMM_WORLD);
  // The lowest value wins; on a tie the lowest process number, so that every
  // process takes the same point.
  int best = 0;
  for (int r = 1; r < size; r++) {
    if (all[width * static_cast<size_t>(r)] < all[width * static_cast<size_t>(best)]) best = r;
  }
  const double* win = &all[width * static_cast<size_t>(best)];
  *pBestF = win[0];
  for (int j = 0; j < m_NumParams; j++) pBestX[j] = win[j + 1];
}

// The returned array belongs to this object, and the next call overwrites it.
double* OptMathClass::CalcGradient(double* pBestF, double* pBestX) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  group->ReadParams(m_pGradStart.data());
  const double fStart = m_pModel->GetObjFuncVal();
  const int size = NumProcesses();
  const int rank = ProcessNumber();

  // Entries computed by other processes must be 0 here, or the sum below would add stale slopes
  // from the previous call.
  for (double& g : m_pGradient) g = 0.0;
  // Parameters are dealt out in turn: with 3 processes and 7 parameters, process 1 takes 1 and 4.
  for (int i = rank; i < m_NumParams; i += size) {
    m_pGradient[static_cast<size_t>(i)] = CalcDerivative(i, pBestF, pBestX);
  }
  if (size > 1) {
    std::vector<double> sum(m_pGradient.size(), 0.0);
    MPI_Allreduce(m_pGradient.data(), sum.data(), m_NumParams, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    m_pGradient = sum;
    if (pBestF != nullptr) ShareBestPoint(pBestF, pBestX);
  }

  if (GetProgramType() != kGradientProgram) {
    // One more run at the starting point leaves the model in the state that belongs to the
    // restored parameters, not to the last shifted ones. The exact comparison below then shows
    // whether the model repeats its own value.
    group->WriteParams(m_pGradStart.data());
    const double f = m_pModel->Execute();
    m_GradCount++;
    if (!(f == fStart) && !IsQuit()) {
      LogError(ERR_MODEL_EXE, "CalcGradient() caused model to be inconsistent");
    }
  }
  return m_pGradient.data();
}

double** OptMathClass::CalcHessian() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = m_NumParams;
  const size_t unp = static_cast<size_t>(np);
  std::vector<double> x(unp), h(unp), s1(unp), s2(unp), lower(unp), upper(unp);
  group->ReadParams(x.data());
  for (size_t i = 0; i < unp; i++) {
    const ParameterABC* p = group->GetParamPtr(static_cast<int>(i));
    lower[i] = p->GetLwrBnd();
    upper[i] = p->GetUprBnd();
    const double inc = std::fabs(m_pDiffInc[i]);
    if (m_DiffIncType == FD_ABSOLUTE) {
      h[i] = inc;
    } else if (m_DiffIncType == FD_RANGE_REL) {
      // A step relative to the range depends on the bounds alone; the last branch, which also
      // serves the optimal increment type, scales with the value and is held up by the minimum
      // increment.
      h[i] = (upper[i] - lower[i]) * inc;
    } else {
      h[i] = std::fmax(m_MinInc, inc * std::fabs(x[i]));
    }
    // The test uses the double step because the diagonal needs two steps in the same direction.
    // With x = 9.9, h = 0.1 and an upper bound of 10, the step becomes -0.1 and the points are 9.8
    // and 9.7.
    if (x[i] + 2.0 * h[i] > upper[i]) h[i] = -h[i];
    // The steps as the bounds let them be applied.
    s1[i] = Clamp(x[i] + h[i], lower[i], upper[i]) - x[i];
    s2[i] = Clamp(x[i] + 2.0 * h[i], lower[i], upper[i]) - x[i];
  }

  // Jobs: the single steps, the pairs (i <= j), then the point itself.
  const int numJobs = np + np * (np + 1) / 2 + 1;
  // An index of -1 means no shift. For 2 parameters there are 6 jobs: 0 and 1 are the single
  // steps, 2 to 4 the pairs (0,0), (0,1) and (1,1), and job 5 keeps both indices at -1 and so runs
  // the unshifted point.
  std::vector<int> jobI(static_cast<size_t>(numJobs), -1), jobJ(static_cast<size_t>(numJobs), -1);
  int k = np;
  for (int i = 0; i < np; i++) {
    jobI[static_cast<size_t>(i)] = i;
    for (int j = i; j < np; j++, k++) {
      jobI[static_cast<size_t>(k)] = i;
      jobJ[static_cast<size_t>(k)] = j;
    }
  }

  std::vector<double> F(static_cast<size_t>(numJobs), 0.0);
  const int size = NumProcesses();
  const int rank = ProcessNumber();
  std::vector<double> point(unp);
  for (int job = rank; job < numJobs; job += size) {
    point = x;
    const int i = jobI[static_cast<size_t>(job)];
    const int j = jobJ[static_cast<size_t>(job)];
    if (i >= 0) point[static_cast<size_t>(i)] += h[static_cast<size_t>(i)];
    // For a diagonal pair both lines add to the same parameter, which produces the double step.
    if (j >= 0) point[static_cast<size_t>(j)] += h[static_cast<size_t>(j)];
    group->WriteParams(point.data());
    F[static_cast<size_t>(job)] = m_pModel->Execute();
    m_HessCount++;
  }
  if (size > 1) {
    std::vector<double> sum(F.size(), 0.0);
    MPI_Allreduce(F.data(), sum.data(), numJobs, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD);
    F = sum;
  }
  const double f0 = F[static_cast<size_t>(numJobs - 1)];

  // The pairs are walked in the same order as when the jobs were laid out, so k finds the run that
  // belongs to (i, j).
  k = np;
  for (int i = 0; i < np; i++) {
    const size_t ui = static_cast<size_t>(i);
    for (int j = i; j < np; j++, k++) {
      const size_t uj = static_cast<size_t>(j);
      const double fij = F[static_cast<size_t>(k)];
      double value = 0.0;
      if (i == j) {
        // Unequal steps when the double step met a bound.
        const double a = s1[ui];
        const double b = s2[ui];
        if ((a != 0.0) && (b != 0.0) && (a != b)) {
          // Second divided difference for steps a and b of unequal length. For f = x*x at 0 with a
          // = 0.1 and b = 0.2 it is 2*(0.2 - 0.1)/0.1 = 2. If a bound removes a step or makes the
          // two equal, the entry stays 0.
          value = 2.0 * ((fij - f0) / b - (F[ui] - f0) / a) / (b - a);
        }
      } else if ((s1[ui] != 0.0) && (s1[uj] != 0.0)) {
        // Mixed difference: for f = x*y at (1, 2) with both steps 0.1 it is (2.31 - 2.2 - 2.1 +
        // 2)/0.01 = 1.
        value = (fij - F[ui] - F[uj] + f0) / (s1[ui] * s1[uj]);
      }
      m_pHessian[ui][uj] = value;
      m_pHessian[uj][ui] = value;
    }
  }
  return m_pHessian.data();
}

void OptMathClass::WriteMetrics(FILE* file) {
  std::fprintf(file, "\nFinite Difference Metrics\n");
  WriteFiniteDiffTypes(file, m_DiffType, m_DiffIncType);
  std::fprintf(file, "Finite Difference Increments\n");
  for (int i = 0; i < m_NumParams; i++) {
    const char* name = GetParameterName(i);
    WriteFiniteDiffIncrement(file, (name != nullptr) ? name : "", m_DiffIncType,
                             m_pDiffInc[static_cast<size_t>(i)]);
  }
  std::fprintf(file, "Finite Difference Mimumum Increment : %E\n", m_MinInc);
  // The counters hold the runs of this process only. The gradient counter covers just the rerun at
  // the starting point; the runs behind the slopes are in the derivative and optimal step
  // counters.
  std::fprintf(file, "Hessian Evals      : %d\n", m_HessCount);
  std::fprintf(file, "Gradient Evals     : %d\n", m_GradCount);
  std::fprintf(file, "Derivative Evals   : %d\n", m_DerivCount);
  std::fprintf(file, "Optimal Step Evals : %d\n", m_OptStepCount);
}
