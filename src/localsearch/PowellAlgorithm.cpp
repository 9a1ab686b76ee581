/*
 * Searches for the lowest objective value using model runs alone. Optimize keeps x, fBest and the
 * parameter group in agreement: SearchAlong finds a step multiple from the point the group holds,
 * StepAlong runs the model at that step, and the step is either kept or undone before
 * MoveToSearchBest takes over a lower trial. A rejected step must therefore restore the group
 * before the next search starts. The direction set carries over between iterations and holds
 * accepted steps, not just unit vectors. WriteMetrics goes through the line search object, so it
 * has to run before Destroy.
 */
#include "localsearch/PowellAlgorithm.h"

#include <cmath>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/Registry.h"
#include "localsearch/LocalSearchSteps.h"
#include "localsearch/OptSearchClass.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/ProgramFrame.h"
#include "run/ReportWriters.h"

namespace {
// A direction whose largest component is not above this is degenerate.
constexpr double kTinyDir = 1e-10;
// Consecutive small changes that end the search.
constexpr int kMaxSmallChanges = 3;

// Signs are ignored and an empty vector gives 0; {-3, 2} gives 3. A NaN component is passed over,
// because fmax returns its other argument.
double LargestMagnitude(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::fmax(m, std::fabs(x));
  return m;
}
}  // namespace

const SectionMarkers& PowellSettings::Sections() {
  static const SectionMarkers markers = {{"BeginPowellAlg", "EndPowellAlg"}};
  return markers;
}

KeywordTable PowellSettings::Keywords(PowellSettings* s) {
  KeywordTable keywords(Sections()[0].first);
  // The change of an iteration is never below a negative value: every
  // iteration is then made.
  keywords.Real("ConvergenceVal", &s->m_ConvergeVal)
      .AnyValue()
      // No iteration at all still evaluates the start point.
      .Int("MaxIterations", &s->m_MaxIter)
      .AtLeast(0);
  return keywords;
}

PowellAlgorithm::PowellAlgorithm(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  m_NumParams = model->GetParamGroupPtr()->GetNumParams();
  const size_t np = static_cast<size_t>(m_NumParams);
  m_pDirSet.assign(np, std::vector<double>(np, 0.0));
  m_pSearchAlg = std::make_unique<OptSearchClass>(model);
  ReadLocalSearchSection("PowellAlgorithm::CTOR", Keywords(this), Sections());
  IncCtorCount();
}

PowellAlgorithm::~PowellAlgorithm() { Destroy(); }

void PowellAlgorithm::Destroy() {
  // The destructor calls Destroy too, so the flag keeps an explicit earlier call from counting the
  // destruction twice.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_pDirSet.clear();
  if (m_pSearchAlg) m_pSearchAlg->Destroy();
  m_pSearchAlg.reset();
  IncDtorCount();
}

void PowellAlgorithm::WarmStart() { WarmStartFromRecord(m_pModel); }

void PowellAlgorithm::Calibrate() { CalibrateWithStats(this, m_pModel); }

void PowellAlgorithm::ResetDirections() {
  for (size_t k = 0; k < m_pDirSet.size(); k++) {
    for (size_t j = 0; j < m_pDirSet.size(); j++) m_pDirSet[k][j] = (j == k) ? 1.0 : 0.0;
  }
}

double PowellAlgorithm::SearchAlong(std::vector<double>& d, std::vector<double>& xBest,
                                    double* fLs) {
  return m_pSearchAlg->CalcStepSize(d.data(), fLs, xBest.data());
}

void PowellAlgorithm::MoveToSearchBest(const std::vector<double>& xBest, double fLs,
                                       std::vector<double>& x, double& fBest) {
  // Negated so that a NaN fLs is turned down as well as an equal one. SearchAlong leaves fLs at
  // its entry value when no trial was lower, and xBest is then not used.
  if (!(fLs < fBest)) return;
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  group->WriteParams(xBest.data());
  // Reading back makes x match what the group now holds. The value is stored without another model
  // run, since the search already evaluated this point.
  group->ReadParams(x.data());
  m_pModel->SetObjFuncVal(fLs);
  fBest = fLs;
}

double PowellAlgorithm::StepAlong(double alpha, std::vector<double>& d, std::vector<double>& x,
                                  std::vector<double>& xOld, const std::vector<double>& lower,
                                  const std::vector<double>& upper) {
  for (size_t j = 0; j < x.size(); j++) {
    // d leaves as the full step, before any bound is applied, and Optimize stores it in the set in
    // that form.
    d[j] = alpha * d[j];
    xOld[j] = x[j];
    x[j] = x[j] + d[j];
    if (x[j] > upper[j]) {
      // Halfway between the old value and the bound: from 4 with a step of 10 and an upper bound
      // of 10, 14 is replaced by 7. An old value inside the bounds thus gives a new one inside
      // them.
      x[j] = (upper[j] + xOld[j]) / 2.0;
      m_NumUprViols++;
    }
    if (x[j] < lower[j]) {
      x[j] = (lower[j] + xOld[j]) / 2.0;
      m_NumLwrViols++;
    }
  }
  m_pModel->GetParamGroupPtr()->WriteParams(x.data());
  return m_pModel->Execute();
}

void PowellAlgorithm::Optimize() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = m_NumParams;
  const size_t unp = static_cast<size_t>(np);
  std::vector<double> x(unp), xOld(unp), xBest(unp), d(unp), upper(unp), lower(unp);

  WriteSetup(m_pModel, "Powell's Method");
  ResetDirections();
  group->ReadParams(x.data());
  if (m_pModel->CheckWarmStart()) {
    WarmStart();
    group->ReadParams(x.data());
  }
  for (int j = 0; j < np; j++) {
    upper[static_cast<size_t>(j)] = group->GetParamPtr(j)->GetUprBnd();
    lower[static_cast<size_t>(j)] = group->GetParamPtr(j)->GetLwrBnd();
  }
  // The start point is run even when MaxIterations is 0, so fBest has a value for the final
  // report.
  double fBest = m_pModel->Execute();
  m_AlgCount++;
  xBest = x;

  WriteBanner(m_pModel, "iter  obj. function  ", "dObjFunc");
  WriteRecord(m_pModel, 0, fBest, fBest);
  float pct = 0.0f;
  WriteLocalSearchStatus(pct, m_MaxIter, 0, m_pModel);

  double fPrev = fBest;
  int smallChanges = 0;
  while (m_CurIter < m_MaxIter) {
    if (StopRequested()) break;
    m_CurIter++;

    for (size_t k = 0; k < unp; k++) {
      d = m_pDirSet[k];
      const double m = LargestMagnitude(d);
      // An accepted step with alpha 0 stores a zero direction, which is caught here on a later
      // pass. The reset replaces the whole set, including directions updated earlier in this pass.
      if (!(m > kTinyDir)) {
        ResetDirections();
        d = m_pDirSet[k];
      } else {
        // After scaling, the largest component is 1 in magnitude, so alpha is the largest change
        // of a single parameter: (2, -4) becomes (0.5, -1).
        for (double& v : d) v /= m;
      }
      double fLs = fBest;
      const double alpha = SearchAlong(d, xBest, &fLs);
      const double f = StepAlong(alpha, d, x, xOld, lower, upper);
      // A tie counts as success, so the direction is replaced even when the value did not improve.
      if (f <= fBest) {
        fBest = f;
        m_pDirSet[k] = d;
      } else {
        x = xOld;
        group->WriteParams(x.data());
        m_pModel->SetObjFuncVal(fBest);
      }
      MoveToSearchBest(xBest, fLs, x, fBest);
      m_AlgCount++;
    }

    // The extra direction: the sum of the set.
    for (size_t i = 0; i < unp; i++) {
      // With the set (2, 0) and (0, 1) the sum is (2, 1), scaled to (1, 0.5). If the directions
      // cancel out, d stays unscaled and is still searched.
      d[i] = 0.0;
      for (size_t k = 0; k < unp; k++) d[i] += m_pDirSet[k][i];
    }
    const double m = LargestMagnitude(d);
    if (m > kTinyDir) {
      for (double& v : d) v /= m;
    }
    double fLs = fBest;
    const double alpha = SearchAlong(d, xBest, &fLs);
    const double f = StepAlong(alpha, d, x, xOld, lower, upper);
    if (f <= fBest) {
      fBest = f;
      // Drops the first direction, moves the others down and puts the new step last: d0, d1, d2
      // becomes d1, d2, d.
      for (size_t k = 0; k + 1 < unp; k++) m_pDirSet[k] = m_pDirSet[k + 1];
      m_pDirSet[unp - 1] = d;
    } else {
      x = xOld;
      group->WriteParams(x.data());
      m_pModel->SetObjFuncVal(fBest);
      // A sum that brought no gain discards the collected directions, and the next iteration
      // starts from the unit vectors.
      ResetDirections();
      m_NumRestarts++;
    }
    MoveToSearchBest(xBest, fLs, x, fBest);
    m_AlgCount++;

    const double delta = std::fabs(fPrev - fBest);
    WriteRecord(m_pModel, m_CurIter, fBest, delta);
    pct = static_cast<float>(m_CurIter) * 100.0f / static_cast<float>(m_MaxIter);
    WriteLocalSearchStatus(pct, m_MaxIter, m_CurIter, m_pModel);

    bool converged = false;
    // Only consecutive small changes count. At a tolerance of 1e-6, changes of 1e-7, 1e-3 and 1e-7
    // leave the counter at 1, 0 and 1.
    if (delta <= m_ConvergeVal) {
      smallChanges++;
      converged = (smallChanges >= kMaxSmallChanges);
    } else {
      smallChanges = 0;
    }
    if (AllSearchesDone(converged)) {
      pct = 100.0f;
      break;
    }
    fPrev = fBest;
    m_pModel->Bookkeep(false);
  }

  FinishLocalSearch(this, m_pModel, fBest, pct, m_MaxIter, m_CurIter);
}

void PowellAlgorithm::WriteMetrics(FILE* file) {
  WriteLocalSearchMetricsHead(file, "Powell's Method (Conjugate Directions)", m_MaxIter,
                              m_ConvergeVal, m_CurIter, m_AlgCount);
  std::fprintf(file, "Alg. Restarts    : %d\n", m_NumRestarts);
  std::fprintf(file, "Upper Violations : %d\n", m_NumUprViols);
  std::fprintf(file, "Lower Violations : %d\n", m_NumLwrViols);
  m_pModel->WriteMetrics(file);
  m_pSearchAlg->WriteMetrics(file);
}
