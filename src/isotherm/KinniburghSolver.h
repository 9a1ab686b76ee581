// Solves, for every sample, the concentration C of the mass balance
// C + (B/D) q(C) = A of a sorption experiment.
#ifndef VORLANE_ISOTHERM_KINNIBURGHSOLVER_H
#define VORLANE_ISOTHERM_KINNIBURGHSOLVER_H

#include <vector>

class IsothermABC;
class ObservationGroup;

class KinniburghSolver {
 public:
  // The markers of the method section.
  static constexpr const char* kBeginMethod = "BeginKinniburghMethod";
  static constexpr const char* kEndMethod = "EndKinniburghMethod";

  // The isotherm must have read its concentrations already; it outlives the solver.
  explicit KinniburghSolver(IsothermABC* iso);
  bool Initialize(char* text);
  double F(double x, double A, double BD);
  double BisectionSearch(int i);
  // Solves every sample, lets the isotherm write its table and appends the block.
  void Compute();
  // In memory, from the measured concentrations again: observation i gets
  // the solved concentration of sample i.
  void Compute(ObservationGroup* obs);
  void Destroy();
  int GetNumSamples() const { return m_NumSamples; }

 private:
  void Solve();

  int m_NumSamples = 0;
  int m_MaxBisections;
  const char* m_OutFile;
  double* m_pC;
  std::vector<double> m_A;
  std::vector<double> m_B;
  std::vector<double> m_D;
  double m_Upper = 0.0;
  double m_Lower = 0.0;
  IsothermABC* m_pIso;
  std::vector<double> m_C0;  // the measured concentrations
};

#endif
