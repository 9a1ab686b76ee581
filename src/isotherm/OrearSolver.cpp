/*
 * Shifts each measured concentration by a correction built from the isotherm's error at the
 * measured point and its slope at the trial point. Initialize supplies the observed q values and
 * weights that the search needs. Compute replaces the concentrations in place, calls the isotherm,
 * then appends its own block to the output file.
 */
#include "isotherm/OrearSolver.h"

#include <cstdio>

#include "isotherm/IsothermABC.h"
#include "isotherm/IsothermSearch.h"
#include "isotherm/IsothermText.h"

OrearSolver::OrearSolver(IsothermABC* iso)
    : m_MaxBisections(ISO_DEFAULT_BISECTIONS),
      m_OutFile(iso->GetPtrToOutFile()),
      m_pC(iso->GetPtrToC(&m_NumSamples)),
      m_pIso(iso) {
  ISO_SearchBounds(iso, m_pC, m_NumSamples, &m_Lower, &m_Upper);
}

bool OrearSolver::Initialize(char* text) {
  if (!ISO_CheckSolverMarkers(text, kBeginMethod, kEndMethod, ISO_BEGIN_CONCENTRATIONS,
                              ISO_END_CONCENTRATIONS)) {
    return false;
  }
  if (!ISO_ReadMaxBisections(text, kBeginMethod, kEndMethod, &m_MaxBisections)) return false;
  return ISO_ReadWeights(text, m_NumSamples, m_pC, &m_qo, &m_wC, &m_wq);
}

// The error q(C) - qo is taken at the measured C, while the slope follows x. With q(x) = 2x, C =
// 1, qo = 4 and equal weights, F is (x - 1 - 4/5)^2, lowest at x = 1.8.
double OrearSolver::F(double x, double C, double qo, double wC, double wq) {
  const double r = (wC * wC) / (wq * wq);
  const double slope = m_pIso->dqdc(x);
  return ISO_Squared((x - C) + ((m_pIso->q(C) - qo) * slope) / (slope * slope + r));
}

double OrearSolver::BisectionSearch(int i) {
  const size_t k = static_cast<size_t>(i);
  const double C = m_pC[i];
  return ISO_FivePointSearch([&](double x) { return F(x, C, m_qo[k], m_wC[k], m_wq[k]); }, m_Lower,
                             m_Upper, C, m_MaxBisections);
}

void OrearSolver::Compute() {
  for (int i = 0; i < m_NumSamples; i++) m_pC[i] = BisectionSearch(i);
  m_pIso->Compute();
  FILE* file = ISO_AppendOutput(m_OutFile);
  std::fprintf(file, "\nSolutionMethod Orear\n");
  std::fprintf(file, "Max Bisections %d\n", m_MaxBisections);
  std::fprintf(file, "i   Aqueous Weight  Sorbed Weight\n");
  for (int i = 0; i < m_NumSamples; i++) {
    const size_t k = static_cast<size_t>(i);
    std::fprintf(file, "%02d  %E   %E\n", i, m_wC[k], m_wq[k]);
  }
  std::fclose(file);
}

void OrearSolver::Destroy() {
  std::vector<double>().swap(m_qo);
  std::vector<double>().swap(m_wC);
  std::vector<double>().swap(m_wq);
}
