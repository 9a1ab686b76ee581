/*
 * Finds, for each sample, the concentration that balances the equation with loss term X, by a
 * bounded search over the squared residual F(). The constructor borrows the isotherm's
 * concentration array and Compute() overwrites it with the solutions, from which the isotherm then
 * works out q. Initialize() must succeed before Compute(), which indexes the A, B and D constants
 * by sample.
 */
#include "isotherm/AdvancedKinniburghSolver.h"

#include <cstdio>

#include "isotherm/IsothermABC.h"
#include "isotherm/IsothermSearch.h"
#include "isotherm/IsothermText.h"

// m_NumSamples is declared before m_pC, so its default of 0 is set first and GetPtrToC() then
// stores the real count over it.
AdvancedKinniburghSolver::AdvancedKinniburghSolver(IsothermABC* iso, double X)
    : m_MaxBisections(ISO_DEFAULT_BISECTIONS),
      m_OutFile(iso->GetPtrToOutFile()),
      m_pC(iso->GetPtrToC(&m_NumSamples)),
      m_X(X),
      m_pIso(iso) {
  ISO_SearchBounds(iso, m_pC, m_NumSamples, &m_Lower, &m_Upper);
}

bool AdvancedKinniburghSolver::Initialize(char* text) {
  if (!ISO_CheckSolverMarkers(text, kBeginMethod, kEndMethod, ISO_BEGIN_CONSTANTS,
                              ISO_END_CONSTANTS)) {
    return false;
  }
  if (!ISO_ReadMaxBisections(text, kBeginMethod, kEndMethod, &m_MaxBisections)) return false;
  return ISO_ReadConstants(text, m_NumSamples, &m_A, &m_B, &m_D);
}

// With X = 1, A = 4, BD = 2 and q(x) = 1 the residual is x - 2 + 1, so F is zero at x = 1.
double AdvancedKinniburghSolver::F(double x, double A, double BD) {
  // The mass balance divided through by 1 + X.
  return ISO_Squared((x - A / (m_X + 1.0)) + m_pIso->q(x) * (BD / (m_X + 1.0)));
}

double AdvancedKinniburghSolver::BisectionSearch(int i) {
  const size_t k = static_cast<size_t>(i);
  const double A = m_A[k];
  const double BD = m_B[k] / m_D[k];
  return ISO_FivePointSearch([&](double x) { return F(x, A, BD); }, m_Lower, m_Upper, m_pC[i],
                             m_MaxBisections);
}

void AdvancedKinniburghSolver::Compute() {
  for (int i = 0; i < m_NumSamples; i++) m_pC[i] = BisectionSearch(i);
  // Comes before the append because it opens the output file with "w", which would erase the
  // solver's section.
  m_pIso->Compute();
  FILE* file = ISO_AppendOutput(m_OutFile);
  std::fprintf(file, "\nSolutionMethod AdvancedKinniburgh\n");
  std::fprintf(file, "Max Bisections %d\n", m_MaxBisections);
  std::fprintf(file, "Kinniburgh Loss Term %E\n", m_X);
  std::fprintf(file, "\nExperimental Constants\n");
  std::fprintf(file, "i     A(user-defined)  B(user-defined)  D(user-defined)\n");
  for (int i = 0; i < m_NumSamples; i++) {
    const size_t k = static_cast<size_t>(i);
    std::fprintf(file, "%02d  %E    %E    %E\n", i, m_A[k], m_B[k], m_D[k]);
  }
  std::fclose(file);
}

void AdvancedKinniburghSolver::Destroy() {
  std::vector<double>().swap(m_A);
  std::vector<double>().swap(m_B);
  std::vector<double>().swap(m_D);
}
