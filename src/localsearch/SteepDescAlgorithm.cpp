/*
 * Lowers the objective by repeated steps against the gradient. In each iteration of Optimize,
 * CalcGradient supplies the slope and may itself meet a lower point, CalcStepSize picks a step
 * multiple along the scaled direction, and one more model run evaluates the bounded step. MoveTo
 * switches to a point whose value is already known, so the group and the stored objective stay
 * matched without a run. The math and search objects are used by WriteMetrics as well, which must
 * come before Destroy.
 */
#include "localsearch/SteepDescAlgorithm.h"

#include <cmath>

#include "core/Exception.h"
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
constexpr double kTinyDir = 1e-10;
// Added to the signed previous value in the relative change.
constexpr double kTinyDenominator = 1e-10;
}  // namespace

const SectionMarkers& SteepDescSettings::Sections() {
  static const SectionMarkers markers = {{"BeginSteepDescAlg", "EndSteepDescAlg"}};
  return markers;
}

KeywordTable SteepDescSettings::Keywords(SteepDescSettings* s) {
  KeywordTable keywords(Sections()[0].first);
  // The relative change is never below a value of 0 or less: every
  // iteration is then made.
  keywords.Real("ConvergenceVal", &s->m_ConvergeVal)
      .AnyValue()
      // No iteration at all still evaluates the start point.
      .Int("MaxIterations", &s->m_MaxIter)
      .AtLeast(0);
  return keywords;
}

SteepDescAlgorithm::SteepDescAlgorithm(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  m_NumParams = model->GetParamGroupPtr()->GetNumParams();
  m_pSearchDir.assign(static_cast<size_t>(m_NumParams), 0.0);
  m_pSearchAlg = std::make_unique<OptSearchClass>(model);
  m_pMath = std::make_unique<OptMathClass>(model);
  ReadLocalSearchSection("SteepDescAlgorithm::CTOR", Keywords(this), Sections());
  IncCtorCount();
}

SteepDescAlgorithm::~SteepDescAlgorithm() { Destroy(); }

void SteepDescAlgorithm::Destroy() {
  if (m_bDestroyed) return;
  // Set before the work, so that the destructor's call after an explicit Destroy returns at once
  // and the destruction is counted once.
  m_bDestroyed = true;
  m_pSearchDir.clear();
  if (m_pSearchAlg) m_pSearchAlg->Destroy();
  m_pSearchAlg.reset();
  if (m_pMath) m_pMath->Destroy();
  m_pMath.reset();
  IncDtorCount();
}

void SteepDescAlgorithm::WarmStart() { WarmStartFromRecord(m_pModel); }

void SteepDescAlgorithm::Calibrate() { CalibrateWithStats(this, m_pModel); }

// f has to be the value that belongs to x, because it is stored as given and the model is not run.
void SteepDescAlgorithm::MoveTo(const std::vector<double>& x, double f) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  for (int j = 0; j < m_NumParams; j++) group->GetParamPtr(j)->SetEstVal(x[static_cast<size_t>(j)]);
  m_pModel->SetObjFuncVal(f);
}

void SteepDescAlgorithm::Optimize() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = m_NumParams;
  std::vector<double> xBest(static_cast<size_t>(np));

  WriteSetup(m_pModel, "Steepest Descent");
  if (m_pModel->CheckWarmStart()) WarmStart();
  double fCur = m_pModel->Execute();
  m_AlgCount++;

  WriteBanner(m_pModel, "iter  obj. function  ", "dObjFunc");
  WriteRecord(m_pModel, 0, fCur, fCur);
  float pct = 0.0f;
  WriteLocalSearchStatus(pct, m_MaxIter, 0, m_pModel);

  while (m_CurIter < m_MaxIter) {
    if (StopRequested()) break;
    double fPrev = fCur;
    m_CurIter++;
    // Starts xBest at the current point, so that a fallback with fLs still equal to fCur returns
    // there.
    group->ReadParams(xBest.data());

    // The gradient is the same on every process, and so is the lowest value
    // it met, so every process takes the same step.
    double f = fCur;
    const double* g = m_pMath->CalcGradient(&f, xBest.data());
    if (f < fCur) {
      MoveTo(xBest, f);
      fCur = f;
      // Moving fPrev as well keeps the gain made during the gradient out of the relative change,
      // which then measures the line search step alone.
      fPrev = f;
    }

    double m = 0.0;
    for (int j = 0; j < np; j++) {
      m_pSearchDir[static_cast<size_t>(j)] = -g[j];
      m = std::fmax(m, std::fabs(g[j]));
    }
    // Scales the largest component to 1 in magnitude: a gradient of (4, -2) gives the direction
    // (-1, 0.5). A nearly flat gradient is left unscaled, which avoids dividing by about zero.
    if (m > kTinyDir) {
      for (double& v : m_pSearchDir) v /= m;
    }

    double fLs = fCur;
    const double alpha = m_pSearchAlg->CalcStepSize(m_pSearchDir.data(), &fLs, xBest.data());

    for (int j = 0; j < np; j++) {
      ParameterABC* p = group->GetParamPtr(j);
      double& step = m_pSearchDir[static_cast<size_t>(j)];
      // The direction entry is overwritten by the step itself; the next iteration fills it again
      // from the new gradient.
      step *= alpha;
      const double x = p->GetEstVal();
      double y = x + step;
      if (y > p->GetUprBnd()) {
        // Stops halfway to the bound instead of on it: from 2 with a step of 6 and an upper bound
        // of 5, 8 becomes 3.5.
        y = (p->GetUprBnd() + x) / 2.0;
        m_NumUprViols++;
      }
      if (y < p->GetLwrBnd()) {
        y = (x + p->GetLwrBnd()) / 2.0;
        m_NumLwrViols++;
      }
      p->SetEstVal(y);
    }
    f = m_pModel->Execute();
    m_AlgCount++;
    // Shortening at a bound can end at a worse point than the search had met. Falling back to
    // xBest keeps fCur from rising.
    if (f > fLs) {
      MoveTo(xBest, fLs);
      f = fLs;
    }
    fCur = f;

    // A drop from 200 to 199 gives about 0.005. The small addend keeps the division defined when
    // fPrev is exactly 0.
    const double r = std::fabs((fPrev - fCur) / (fPrev + kTinyDenominator));
    WriteRecord(m_pModel, m_CurIter, fCur, r);
    pct = static_cast<float>(m_CurIter) * 100.0f / static_cast<float>(m_MaxIter);
    WriteLocalSearchStatus(pct, m_MaxIter, m_CurIter, m_pModel);
    // One small change is enough to stop; there is no count of consecutive ones.
    if (RootDecides(r < m_ConvergeVal)) {
      pct = 100.0f;
      break;
    }
    m_pModel->Bookkeep(false);
  }

  FinishLocalSearch(this, m_pModel, fCur, pct, m_MaxIter, m_CurIter);
}

void SteepDescAlgorithm::WriteMetrics(FILE* file) {
  WriteLocalSearchMetricsHead(file, "Steepest-Descent", m_MaxIter, m_ConvergeVal, m_CurIter,
                              m_AlgCount);
  std::fprintf(file, "Upper Violations : %d\n", m_NumUprViols);
  std::fprintf(file, "Lower Violations : %d\n", m_NumLwrViols);
  m_pModel->WriteMetrics(file);
  m_pMath->WriteMetrics(file);
  m_pSearchAlg->WriteMetrics(file);
}
