/*
 * Searches for the parameter values with the lowest objective by moving along one conjugate
 * direction per iteration. Optimize scales the direction, asks m_pSearchAlg for a step length,
 * moves within the bounds and keeps the move only if the objective does not rise. Then m_pMath
 * supplies a new gradient, from which the next direction is built. Both helpers run the model
 * themselves and hand back any better point through fBest and xBest, so the loop checks for one
 * after each call. The parameter group, x and fCur must describe the same point whenever a helper
 * is called.
 */
#include "localsearch/FletchReevesAlgorithm.h"

#include <cmath>

#include "core/Exception.h"
#include "core/MatrixRoutines.h"
#include "core/ModelABC.h"
#include "core/Registry.h"
#include "localsearch/LocalSearchSteps.h"
#include "localsearch/OptMathClass.h"
#include "localsearch/OptSearchClass.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/ProgramFrame.h"
#include "run/ReportWriters.h"

namespace {
// A direction whose largest component is no bigger than this is left unscaled, which keeps the
// division away from zero.
constexpr double kTinyDir = 1e-10;
}  // namespace

const SectionMarkers& FletchReevesSettings::Sections() {
  static const SectionMarkers markers = {{"BeginFletchReevesAlg", "EndFletchReevesAlg"}};
  return markers;
}

KeywordTable FletchReevesSettings::Keywords(FletchReevesSettings* s) {
  KeywordTable keywords(Sections()[0].first);
  // The change of an iteration is never below a negative value: every
  // iteration is then made.
  keywords.Real("ConvergenceVal", &s->m_ConvergeVal)
      .AnyValue()
      .Int("MaxStalls", &s->m_MaxStalls)
      .AtLeast(1)
      // No iteration at all still evaluates the start point and its gradient.
      .Int("MaxIterations", &s->m_MaxIter)
      .AtLeast(0);
  return keywords;
}

FletchReevesAlgorithm::FletchReevesAlgorithm(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  m_NumParams = model->GetParamGroupPtr()->GetNumParams();
  m_pSearchAlg = std::make_unique<OptSearchClass>(model);
  m_pMath = std::make_unique<OptMathClass>(model);
  ReadLocalSearchSection("FletchReevesAlgorithm::CTOR", Keywords(this), Sections());
  IncCtorCount();
}

FletchReevesAlgorithm::~FletchReevesAlgorithm() { Destroy(); }

void FletchReevesAlgorithm::Destroy() {
  // The destructor calls this again after an explicit Destroy; the flag keeps the destructor count
  // at one per object.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  if (m_pSearchAlg) m_pSearchAlg->Destroy();
  m_pSearchAlg.reset();
  if (m_pMath) m_pMath->Destroy();
  m_pMath.reset();
  IncDtorCount();
}

void FletchReevesAlgorithm::WarmStart() { WarmStartFromRecord(m_pModel); }

void FletchReevesAlgorithm::Calibrate() { CalibrateWithStats(this, m_pModel); }

void FletchReevesAlgorithm::Optimize() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = m_NumParams;
  const size_t unp = static_cast<size_t>(np);
  std::vector<double> x(unp), xBest(unp), xOld(unp), d(unp), gNeg(unp), h(unp), upper(unp),
      lower(unp);

  WriteSetup(m_pModel, "Fletcher-Reeves");
  group->ReadParams(x.data());
  if (m_pModel->CheckWarmStart()) {
    WarmStart();
    // The warm start may have replaced the parameter values, so the copy in x has to be taken
    // again.
    group->ReadParams(x.data());
  }
  for (int j = 0; j < np; j++) {
    upper[static_cast<size_t>(j)] = group->GetParamPtr(j)->GetUprBnd();
    lower[static_cast<size_t>(j)] = group->GetParamPtr(j)->GetLwrBnd();
  }
  double fCur = m_pModel->Execute();
  double fPrev = fCur;
  double fBest = fCur;
  group->ReadParams(xBest.data());
  m_AlgCount++;

  WriteBanner(m_pModel, "iter  obj. function  ", "dObjFunc");
  WriteRecord(m_pModel, 0, fCur, fCur);
  float pct = 0.0f;
  WriteLocalSearchStatus(pct, m_MaxIter, 0, m_pModel);

  // Adopts the point a helper found. Its objective is already known, so it is set without another
  // model run; x is read back from the group to match what the group holds.
  auto moveToBest = [&]() {
    group->WriteParams(xBest.data());
    group->ReadParams(x.data());
    m_pModel->SetObjFuncVal(fBest);
    fCur = fBest;
  };

  fBest = std::fmin(fCur, fBest);
  const double* g = m_pMath->CalcGradient(&fBest, xBest.data());
  if (fBest < fCur) {
    moveToBest();
    // A gain made by the first gradient belongs to the start, so it must not count as progress of
    // iteration 1.
    fPrev = fCur;
  }
  for (size_t j = 0; j < unp; j++) gNeg[j] = h[j] = d[j] = -g[j];

  int stalls = 0;
  while (m_CurIter < m_MaxIter) {
    if (StopRequested()) break;
    m_CurIter++;

    double m = 0.0;
    for (double v : d) m = std::fmax(m, std::fabs(v));
    // The largest component becomes 1 in size: (4, -2) turns into (1, -0.5). Only d is scaled; h
    // keeps its length for the beta formula.
    if (m > kTinyDir) {
      for (double& v : d) v /= m;
    }

    fBest = std::fmin(fCur, fBest);
    const double alpha = m_pSearchAlg->CalcStepSize(d.data(), &fBest, xBest.data());

    for (size_t j = 0; j < unp; j++) {
      d[j] = alpha * d[j];
      xOld[j] = x[j];
      x[j] = x[j] + d[j];
      // A step over a bound ends halfway between the old value and that bound. With an upper bound
      // of 10, an old value of 6 and a step to 12, x becomes 8.
      if (x[j] > upper[j]) {
        x[j] = (upper[j] + xOld[j]) / 2.0;
        m_NumUprViols++;
      }
      if (x[j] < lower[j]) {
        x[j] = (lower[j] + xOld[j]) / 2.0;
        m_NumLwrViols++;
      }
    }
    group->WriteParams(x.data());
    const double f = m_pModel->Execute();
    // An equal objective is accepted, so the search can cross flat ground. A NaN fails the test
    // and goes back to xOld.
    if (f <= fCur) {
      fCur = f;
    } else {
      group->WriteParams(xOld.data());
      group->ReadParams(x.data());
      m_pModel->SetObjFuncVal(fCur);
    }
    if (fBest < fCur) moveToBest();
    m_AlgCount++;

    // Lowering fBest to the current value first means that fBest < fCur afterwards can only come
    // from a point the gradient runs met.
    fBest = std::fmin(fCur, fBest);
    g = m_pMath->CalcGradient(&fBest, xBest.data());
    if (fBest < fCur) moveToBest();

    // Polak-Ribiere beta.
    double sPrev = 0.0;
    // gNeg still holds the previous gradient negated, so g + gNeg is the change in gradient. Old
    // (2, 0) and new (0, 2) give sPrev = 4, sNew = 4 and beta = 1; h goes from (-2, 0) to (-2,
    // -2).
    double sNew = 0.0;
    for (size_t j = 0; j < unp; j++) {
      sPrev += gNeg[j] * gNeg[j];
      sNew += (g[j] + gNeg[j]) * g[j];
    }
    if (sPrev != 0.0) {
      const double beta = sNew / sPrev;
      for (size_t j = 0; j < unp; j++) {
        gNeg[j] = -g[j];
        h[j] = beta * h[j] - g[j];
        d[j] = h[j];
      }
      if (DotProduct(h.data(), g, np) >= 0.0) {
        for (size_t j = 0; j < unp; j++) h[j] = d[j] = -g[j];
        m_NumRestarts += np;
      }
    }

    const double delta = std::fabs(fPrev - fCur);
    WriteRecord(m_pModel, m_CurIter, fCur, delta);
    // The loop is entered only when m_MaxIter is at least 1, so this never divides by zero.
    pct = static_cast<float>(m_CurIter) * 100.0f / static_cast<float>(m_MaxIter);
    WriteLocalSearchStatus(pct, m_MaxIter, m_CurIter, m_pModel);

    // A previous gradient of exactly zero gives no direction to continue with, so the search ends
    // without waiting for stalls.
    bool done = (sPrev == 0.0);
    if (!done) {
      if (delta <= m_ConvergeVal) {
        stalls++;
        done = (stalls >= m_MaxStalls);
      } else {
        stalls = 0;
      }
    }
    if (RootDecides(done)) {
      pct = 100.0f;
      break;
    }
    fPrev = fCur;
    m_pModel->Bookkeep(false);
  }

  FinishLocalSearch(this, m_pModel, fCur, pct, m_MaxIter, m_CurIter);
}

void FletchReevesAlgorithm::WriteMetrics(FILE* file) {
  WriteLocalSearchMetricsHead(file, "Fletcher-Reeves (Conjugate Gradient)", m_MaxIter,
                              m_ConvergeVal, m_CurIter, m_AlgCount);
  std::fprintf(file, "S-D Restarts     : %d\n", m_NumRestarts);
  std::fprintf(file, "Upper Violations : %d\n", m_NumUprViols);
  std::fprintf(file, "Lower Violations : %d\n", m_NumLwrViols);
  // The helpers are gone after Destroy, so the metrics must be written before it.
  m_pModel->WriteMetrics(file);
  m_pMath->WriteMetrics(file);
  m_pSearchAlg->WriteMetrics(file);
}
