/*
 * Minimizes the model's objective one parameter at a time, narrowing an interval that starts at
 * the parameter's bounds. Optimize runs the model at the start point, then in each outer iteration
 * calls SearchParameter for every parameter and keeps a result only if it beats the best so far.
 * From the second iteration on, the parameters are redrawn at random first. Trial runs change the
 * model's parameters and objective, so Optimize puts the best point back before it records or
 * reports anything.
 */
#include "localsearch/BisectionAlgorithm.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "localsearch/LocalSearchSteps.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/ProgramFrame.h"
#include "run/ReportWriters.h"

namespace {
constexpr int INNER_EVAL_BISECTIONS = -9;
constexpr int INNER_EVAL_DONE = -3;

// Index of the lowest of the five values, tested in the order mid, q1, q3,
// hi, lo; a value that is not a number passes no test, and then mid is taken.
enum Point { kLo = 0, kQ1 = 1, kMid = 2, kQ3 = 3, kHi = 4 };

// The runs an outer iteration makes at least, np (2 m + 5), in 64 bits and
// capped at the largest int the announcement can print.
int AnnouncedEvals(int np, int inner) {
  // Five starting points plus two quarter points per inner iteration: 3 parameters and 10 inner
  // iterations give 3 * 25 = 75. An iteration won by an end point needs a third run, so the real
  // number can be higher.
  const long long evals = static_cast<long long>(np) * (2LL * inner + 5LL);
  return static_cast<int>(std::min<long long>(evals, INT_MAX));
}

int Lowest(const double* f) {
  for (int p : {kMid, kQ1, kQ3, kHi, kLo}) {
    bool lowest = true;
    for (int o = 0; o < 5; o++) {
      // Ties pass, so among equal values the first in the order wins: five equal values give mid.
      // One value that is not a number fails the test for all the others too.
      if ((o != p) && !(f[p] <= f[o])) lowest = false;
    }
    if (lowest) return p;
  }
  return kMid;
}
}  // namespace

const SectionMarkers& BisectionSettings::Sections() {
  static const SectionMarkers markers = {{"BeginBisectionAlg", "EndBisectionAlg"}};
  return markers;
}

KeywordTable BisectionSettings::Keywords(BisectionSettings* s) {
  KeywordTable keywords(Sections()[0].first);
  // Reported only: the search makes its iterations whatever it says.
  keywords.Real("ConvergenceVal", &s->m_ConvergeVal)
      .AnyValue()
      // No outer iteration evaluates the start point alone.
      .Int("MaxOuterIterations", &s->m_MaxOuter)
      .AtLeast(0)
      // Without inner iterations the best of the five first points is taken.
      .Int("MaxInnerIterations", &s->m_MaxInner)
      .AtLeast(0);
  return keywords;
}

// The parameter count is taken once here and used for the whole search.
BisectionAlgorithm::BisectionAlgorithm(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  m_NumParams = model->GetParamGroupPtr()->GetNumParams();
  ReadLocalSearchSection("BisectionAlgorithm::CTOR", Keywords(this), Sections());
  IncCtorCount();
}

BisectionAlgorithm::~BisectionAlgorithm() { Destroy(); }

void BisectionAlgorithm::Destroy() {
  // The destructor calls Destroy again after an explicit call; the flag keeps the destructor count
  // from rising twice.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  IncDtorCount();
}

void BisectionAlgorithm::WarmStart() { WarmStartFromRecord(m_pModel); }

void BisectionAlgorithm::Calibrate() { CalibrateWithStats(this, m_pModel); }

// Leaves parameter j at v, so the caller must set the value it wants to keep. m_AlgCount runs over
// the whole search, *evals over one outer iteration.
double BisectionAlgorithm::Evaluate(int j, double v, int* evals) {
  m_pModel->GetParamGroupPtr()->GetParamPtr(j)->SetEstVal(v);
  const double f = m_pModel->Execute();
  m_AlgCount++;
  (*evals)++;
  WriteInnerEval(*evals, 0, '.');
  return f;
}

// Keeps five evenly spaced points, lo to hi, and shrinks them around the lowest. From 0, 2, 4, 6,
// 8 a lowest q1 gives the interval 0 to 4 with mid 2, and a lowest hi gives 6 to 8 with mid 7.
// Known values are moved rather than run again.
void BisectionAlgorithm::SearchParameter(int j, int* evals, double* xb, double* fb) {
  const ParameterABC* p = m_pModel->GetParamGroupPtr()->GetParamPtr(j);
  double x[5];
  double f[5];
  x[kHi] = p->GetUprBnd();
  f[kHi] = Evaluate(j, x[kHi], evals);
  x[kLo] = p->GetLwrBnd();
  f[kLo] = Evaluate(j, x[kLo], evals);
  const double w = x[kHi] - x[kLo];
  x[kQ1] = x[kLo] + 0.25 * w;
  f[kQ1] = Evaluate(j, x[kQ1], evals);
  x[kMid] = x[kLo] + 0.5 * w;
  f[kMid] = Evaluate(j, x[kMid], evals);
  x[kQ3] = x[kLo] + 0.75 * w;
  f[kQ3] = Evaluate(j, x[kQ3], evals);

  // Without inner iterations the best of the five initial points is taken.
  int chosen = Lowest(f);
  for (int it = 0; it < m_MaxInner; it++) {
    chosen = Lowest(f);
    *xb = x[chosen];
    *fb = f[chosen];
    switch (chosen) {
      case kQ1:
        // mid has to move to hi before q1 overwrites it.
        x[kHi] = x[kMid], f[kHi] = f[kMid];
        x[kMid] = x[kQ1], f[kMid] = f[kQ1];
        break;
      case kQ3:
        x[kLo] = x[kMid], f[kLo] = f[kMid];
        x[kMid] = x[kQ3], f[kMid] = f[kQ3];
        break;
      case kHi:
        x[kLo] = x[kQ3], f[kLo] = f[kQ3];
        // No known point lies in the middle of the last quarter, hence the extra run here and in
        // the lo case.
        x[kMid] = x[kQ3] + (x[kHi] - x[kQ3]) / 2.0;
        f[kMid] = Evaluate(j, x[kMid], evals);
        break;
      case kLo:
        x[kHi] = x[kQ1], f[kHi] = f[kQ1];
        x[kMid] = x[kLo] + (x[kQ1] - x[kLo]) / 2.0;
        f[kMid] = Evaluate(j, x[kMid], evals);
        break;
      default:  // mid
        x[kLo] = x[kQ1], f[kLo] = f[kQ1];
        x[kHi] = x[kQ3], f[kHi] = f[kQ3];
        break;
    }
    // Both quarter points depend on the new ends, so they come after the switch.
    x[kQ1] = x[kLo] + 0.25 * (x[kHi] - x[kLo]);
    f[kQ1] = Evaluate(j, x[kQ1], evals);
    x[kQ3] = x[kLo] + 0.75 * (x[kHi] - x[kLo]);
    f[kQ3] = Evaluate(j, x[kQ3], evals);
  }
  if (m_MaxInner < 1) {
    *xb = x[chosen];
    *fb = f[chosen];
  }
}

void BisectionAlgorithm::Optimize() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = m_NumParams;
  std::vector<double> xBest(static_cast<size_t>(np));

  WriteSetup(m_pModel, "Bisection Method");
  if (m_pModel->CheckWarmStart()) WarmStart();
  double fBest = m_pModel->Execute();
  double fPrev = fBest;
  group->ReadParams(xBest.data());
  m_AlgCount++;

  WriteBanner(m_pModel, "iter  obj. function  ", "dObjFunc");
  WriteRecord(m_pModel, 0, fBest, fBest);
  WriteLocalSearchStatus(0.0f, m_MaxOuter, 0, m_pModel);
  float pct = 0.0f;

  while (m_CurIter < m_MaxOuter) {
    // Tested between outer iterations, so a stop request lets the current one finish and the final
    // report is still written.
    if (StopRequested()) break;
    // The first iteration works from the start point. Later ones change the values at which the
    // other parameters are held during a search, while fBest stays as the mark to beat.
    if (m_CurIter > 0) {
      for (int j = 0; j < np; j++) {
        ParameterABC* p = group->GetParamPtr(j);
        const double r = SignedUniformRandom();
        p->SetEstVal(p->GetLwrBnd() + r * (p->GetUprBnd() - p->GetLwrBnd()));
      }
    }
    m_CurIter++;
    WriteInnerEval(INNER_EVAL_BISECTIONS, AnnouncedEvals(np, m_MaxInner), '.');
    int evals = 0;

    for (int j = 0; j < np; j++) {
      ParameterABC* p = group->GetParamPtr(j);
      const double x0 = p->GetEstVal();
      double xb = x0;
      double fb = fBest;
      SearchParameter(j, &evals, &xb, &fb);
      // An equal value or one that is not a number counts as no improvement, and the parameter
      // returns to its value before the search.
      if (!(fb < fBest)) {
        p->SetEstVal(x0);
        m_pModel->SetObjFuncVal(fBest);
      } else {
        fBest = fb;
        p->SetEstVal(xb);
        m_pModel->SetObjFuncVal(fb);
        // Copies the whole group, not just parameter j, because the new best was reached with the
        // others at their current, possibly redrawn, values.
        group->ReadParams(xBest.data());
      }
    }
    WriteInnerEval(INNER_EVAL_DONE, 0, '.');

    // The group may hold a partly random point: the best one goes back.
    group->WriteParams(xBest.data());
    m_pModel->SetObjFuncVal(fBest);

    WriteRecord(m_pModel, m_CurIter, fBest, std::fabs(fPrev - fBest));
    // The loop body is not entered when m_MaxOuter is 0, so the division is by at least 1; 3 of 4
    // iterations give 75.
    pct = static_cast<float>(m_CurIter) * 100.0f / static_cast<float>(m_MaxOuter);
    WriteLocalSearchStatus(pct, m_MaxOuter, m_CurIter, m_pModel);
    fPrev = fBest;
    m_pModel->Bookkeep(false);
  }

  m_pModel->Bookkeep(true);
  // Restored once more after the last Bookkeep, so the report describes the best point; with no
  // outer iterations that is the start point.
  group->WriteParams(xBest.data());
  m_pModel->SetObjFuncVal(fBest);
  WriteOptimal(m_pModel, fBest);
  WriteLocalSearchStatus(pct, m_MaxOuter, m_CurIter, m_pModel);
  WriteAlgMetrics(this);
}

void BisectionAlgorithm::WriteMetrics(FILE* file) {
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(file, "Algorithm        : Bisection Method\n");
  std::fprintf(file, "Max Outer Iters  : %d\n", m_MaxOuter);
  std::fprintf(file, "Max Inner Iters  : %d\n", m_MaxInner);
  std::fprintf(file, "Convergence Val  : %lf\n", m_ConvergeVal);
  std::fprintf(file, "Iterations       : %d\n", m_CurIter);
  // Counts the run at the start point as well as those made by Evaluate.
  std::fprintf(file, "Algorithm Evals  : %d\n", m_AlgCount);
  m_pModel->WriteMetrics(file);
}
