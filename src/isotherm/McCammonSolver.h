// Moves each measured point (C, qo) to the isotherm point at which the
// weighted squared distance wC^2 (C - x)^2 + wq^2 (qo - q(x))^2 is stationary.
#ifndef VORLANE_ISOTHERM_MCCAMMONSOLVER_H
#define VORLANE_ISOTHERM_MCCAMMONSOLVER_H

#include <vector>

class IsothermABC;
class ObservationGroup;

class McCammonSolver {
 public:
  // The markers of the method section.
  static constexpr const char* kBeginMethod = "BeginMcCammonMethod";
  static constexpr const char* kEndMethod = "EndMcCammonMethod";

  // The isotherm must have read its concentrations already; it outlives the solver.
  explicit McCammonSolver(IsothermABC* iso);
  bool Initialize(char* text);
  double F(double x, double C, double qo, double wC, double wq);
  double BisectionSearch(int i);
  void Compute();
  // In memory, from the measured concentrations again: observations 0 .. n-1
  // get q at the solved concentrations, n .. 2n-1 the solved concentrations.
  void Compute(ObservationGroup* obs);
  void Destroy();
  int GetNumSamples() const { return m_NumSamples; }

 private:
  void Solve();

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
  std::vector<double> m_C0;  // the measured concentrations
};

#endif
