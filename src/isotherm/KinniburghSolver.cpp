/*
 * Finds for each sample the concentration that satisfies the mass balance and writes it through
 * m_pC, the pointer obtained from the isotherm. Initialize reads the constants and has to succeed
 * before either Compute, since the search indexes them by sample. Both Compute methods solve first
 * and call the isotherm afterwards, so that it works after the values have been replaced. One then
 * appends a report to the output file, the other fills observations.
 */
#include "isotherm/KinniburghSolver.h"

#include <cstdio>

#include "isotherm/IsothermABC.h"
#include "isotherm/IsothermSearch.h"
#include "isotherm/IsothermText.h"
#include "model/Observation.h"
#include "model/ObservationGroup.h"

// m_NumSamples is declared ahead of m_pC, so its zero initializer runs before GetPtrToC fills it
// in and cannot wipe the count.
KinniburghSolver::KinniburghSolver(IsothermABC* iso)
    : m_MaxBisections(ISO_DEFAULT_BISECTIONS),
      m_OutFile(iso->GetPtrToOutFile()),
      m_pC(iso->GetPtrToC(&m_NumSamples)),
      m_pIso(iso) {
  m_C0.assign(m_pC, m_pC + m_NumSamples);
  ISO_SearchBounds(iso, m_pC, m_NumSamples, &m_Lower, &m_Upper);
}

bool KinniburghSolver::Initialize(char* text) {
  if (!ISO_CheckSolverMarkers(text, kBeginMethod, kEndMethod, ISO_BEGIN_CONSTANTS,
                              ISO_END_CONSTANTS)) {
    return false;
  }
  if (!ISO_ReadMaxBisections(text, kBeginMethod, kEndMethod, &m_MaxBisections)) return false;
  return ISO_ReadConstants(text, m_NumSamples, &m_A, &m_B, &m_D);
}

// Squaring turns the root of the balance into a minimum of 0. With q(x) = 2x, A = 10 and BD = 0.5,
// x = 5 gives (5 - 10) + 10 * 0.5 = 0.
double KinniburghSolver::F(double x, double A, double BD) {
  return ISO_Squared((x - A) + m_pIso->q(x) * BD);
}

double KinniburghSolver::BisectionSearch(int i) {
  const size_t k = static_cast<size_t>(i);
  const double A = m_A[k];
  const double BD = m_B[k] / m_D[k];
  return ISO_FivePointSearch([&](double x) { return F(x, A, BD); }, m_Lower, m_Upper, m_pC[i],
                             m_MaxBisections);
}

void KinniburghSolver::Solve() {
  for (int i = 0; i < m_NumSamples; i++) m_pC[i] = BisectionSearch(i);
}

void KinniburghSolver::Compute() {
  Solve();
  m_pIso->Compute();
  FILE* file = ISO_AppendOutput(m_OutFile);
  std::fprintf(file, "\nSolutionMethod Kinniburgh\n");
  std::fprintf(file, "Max Bisections %d\n", m_MaxBisections);
  std::fprintf(file, "\nExperimental Constants\n");
  std::fprintf(file, "i     A(user-defined)  B(user-defined)  D(user-defined)\n");
  for (int i = 0; i < m_NumSamples; i++) {
    const size_t k = static_cast<size_t>(i);
    std::fprintf(file, "%02d  %E    %E    %E\n", i, m_A[k], m_B[k], m_D[k]);
  }
  std::fclose(file);
}

void KinniburghSolver::Compute(ObservationGroup* obs) {
  // An earlier call left solved values in m_pC, so the measured ones go back first and repeated
  // calls start alike.
  for (int i = 0; i < m_NumSamples; i++) m_pC[i] = m_C0[static_cast<size_t>(i)];
  Solve();
  m_pIso->Compute(obs);
  for (int i = 0; i < m_NumSamples; i++) {
    Observation* o = (obs != nullptr) ? obs->GetObsPtr(i) : nullptr;
    if (o != nullptr) o->SetComputedVal(m_pC[i]);
  }
}

void KinniburghSolver::Destroy() {
  std::vector<double>().swap(m_A);
  std::vector<double>().swap(m_B);
  std::vector<double>().swap(m_D);
  std::vector<double>().swap(m_C0);
}
