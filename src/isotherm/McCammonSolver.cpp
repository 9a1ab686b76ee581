/*
 * Shifts each measured point along the concentration axis to where the weighted distance to the
 * isotherm is stationary. Initialize must load the observed q values and the weights before a
 * Compute runs. The solved concentrations overwrite the measured ones in m_pC, and m_C0 keeps a
 * copy from which the in-memory Compute starts again.
 */
#include "isotherm/McCammonSolver.h"

#include <cstdio>

#include "isotherm/IsothermABC.h"
#include "isotherm/IsothermSearch.h"
#include "isotherm/IsothermText.h"
#include "model/Observation.h"
#include "model/ObservationGroup.h"

McCammonSolver::McCammonSolver(IsothermABC* iso)
    : m_MaxBisections(ISO_DEFAULT_BISECTIONS),
      m_OutFile(iso->GetPtrToOutFile()),
      m_pC(iso->GetPtrToC(&m_NumSamples)),
      m_pIso(iso) {
  m_C0.assign(m_pC, m_pC + m_NumSamples);
  ISO_SearchBounds(iso, m_pC, m_NumSamples, &m_Lower, &m_Upper);
}

bool McCammonSolver::Initialize(char* text) {
  if (!ISO_CheckSolverMarkers(text, kBeginMethod, kEndMethod, ISO_BEGIN_CONCENTRATIONS,
                              ISO_END_CONCENTRATIONS)) {
    return false;
  }
  if (!ISO_ReadMaxBisections(text, kBeginMethod, kEndMethod, &m_MaxBisections)) return false;
  if (!ISO_ReadWeights(text, m_NumSamples, m_pC, &m_qo, &m_wC, &m_wq)) return false;
  // ISO_ReadWeights is handed m_pC as well, so the constructor's copy is renewed to match what the
  // array holds now.
  m_C0.assign(m_pC, m_pC + m_NumSamples);
  return true;
}

// This is the distance's derivative divided by -2 wC^2, then squared so that its root is a
// minimum. With q(x) = 2x, C = 1, qo = 4 and equal weights it is (9 - 5x)^2, lowest at x = 1.8.
double McCammonSolver::F(double x, double C, double qo, double wC, double wq) {
  const double r = (wq * wq) / (wC * wC);
  return ISO_Squared((C - x) + ((qo - m_pIso->q(x)) * r) * m_pIso->dqdc(x));
}

double McCammonSolver::BisectionSearch(int i) {
  const size_t k = static_cast<size_t>(i);
  const double C = m_pC[i];
  return ISO_FivePointSearch([&](double x) { return F(x, C, m_qo[k], m_wC[k], m_wq[k]); }, m_Lower,
                             m_Upper, C, m_MaxBisections);
}

void McCammonSolver::Solve() {
  for (int i = 0; i < m_NumSamples; i++) m_pC[i] = BisectionSearch(i);
}

void McCammonSolver::Compute() {
  Solve();
  m_pIso->Compute();
  FILE* file = ISO_AppendOutput(m_OutFile);
  std::fprintf(file, "\nSolutionMethod McCammon\n");
  std::fprintf(file, "Max Bisections %d\n", m_MaxBisections);
  std::fprintf(file, "i   Aqueous Weight  Sorbed Weight\n");
  for (int i = 0; i < m_NumSamples; i++) {
    const size_t k = static_cast<size_t>(i);
    std::fprintf(file, "%02d  %E   %E\n", i, m_wC[k], m_wq[k]);
  }
  std::fclose(file);
}

void McCammonSolver::Compute(ObservationGroup* obs) {
  // F measures the distance from m_pC[i], so without this reset a second call would take solved
  // values for measurements.
  for (int i = 0; i < m_NumSamples; i++) m_pC[i] = m_C0[static_cast<size_t>(i)];
  Solve();
  m_pIso->Compute(obs);
  for (int i = 0; i < m_NumSamples; i++) {
    // With 3 samples, sample 0 goes to observation 3; a null observation is skipped.
    Observation* o = (obs != nullptr) ? obs->GetObsPtr(m_NumSamples + i) : nullptr;
    if (o != nullptr) o->SetComputedVal(m_pC[i]);
  }
}

void McCammonSolver::Destroy() {
  std::vector<double>().swap(m_qo);
  std::vector<double>().swap(m_wC);
  std::vector<double>().swap(m_wq);
  std::vector<double>().swap(m_C0);
}
