// The Kinniburgh mass balance with a loss term X shared by all samples:
// (1 + X) C + (B/D) q(C) = A.
#ifndef VORLANE_ISOTHERM_ADVANCEDKINNIBURGHSOLVER_H
#define VORLANE_ISOTHERM_ADVANCEDKINNIBURGHSOLVER_H

#include <vector>

class IsothermABC;

class AdvancedKinniburghSolver {
 public:
  // The markers of the method section.
  static constexpr const char* kBeginMethod = "BeginAdvancedKinniburghMethod";
  static constexpr const char* kEndMethod = "EndAdvancedKinniburghMethod";

  // The isotherm must have read its concentrations already; it outlives the solver.
  AdvancedKinniburghSolver(IsothermABC* iso, double X);
  bool Initialize(char* text);
  double F(double x, double A, double BD);
  double BisectionSearch(int i);
  void Compute();
  void Destroy();

 private:
  int m_NumSamples = 0;
  int m_MaxBisections;
  const char* m_OutFile;
  double* m_pC;
  std::vector<double> m_A;
  std::vector<double> m_B;
  std::vector<double> m_D;
  double m_X;
  double m_Upper = 0.0;
  double m_Lower = 0.0;
  IsothermABC* m_pIso;
};

#endif
