// Moves each measured point (C, qo) to the concentration x at which
// (x - C) + (q(C) - qo) q'(x) / (q'(x)^2 + wC^2/wq^2) = 0.
#ifndef VORLANE_ISOTHERM_OREARSOLVER_H
#define VORLANE_ISOTHERM_OREARSOLVER_H

#include <vector>

class IsothermABC;

class OrearSolver {
 public:
  // The markers of the method section.
  static constexpr const char* kBeginMethod = "BeginOrearMethod";
  static constexpr const char* kEndMethod = "EndOrearMethod";

  // The isotherm must have read its concentrations already; it outlives the solver.
  explicit OrearSolver(IsothermABC* iso);
  bool Initialize(char* text);
  double F(double x, double C, double qo, double wC, double wq);
  double BisectionSearch(int i);
  void Compute();
  void Destroy();

 private:
  int m_NumSamples = 0;
  int m_MaxBisections;
  const char* m_OutFile;
  double* m_pC;
  std::vector<double> m_qo;
  std::vector<double> m_wC;
  std::vector<double> m_wq;
  double m_Upper = 0.0;
  double m_Lower = 0.0;
  IsothermABC* m_pIso;
};

#endif
