// Simulated annealing for discrete parameters: every move steps each
// parameter's whole-number position by -1, 0 or +1, wrapping around at the
// ends of its bounds. On several processes each process runs its own search.
#ifndef VORLANE_ANNEALING_COMBOSA_H
#define VORLANE_ANNEALING_COMBOSA_H

#include <cstdio>
#include <memory>
#include <vector>

#include "annealing/AnnealingSchedule.h"
#include "core/AlgorithmABC.h"

class ModelABC;
class ModelBackup;
class ParameterABC;

// The index step of a value est within [lwr, upr] (both truncated) by
// r - 1 with r in {0, 1, 2}; melt and level truncate est differently. The
// counters take the violations of a start value outside the bounds.
double ComboIndexStep(double est, double lwr, double upr, unsigned r, bool melt,
                      AnnealingCounters* counters);

class ComboSA : public AlgorithmABC {
 public:
  explicit ComboSA(ModelABC* model);
  ~ComboSA() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurIter; }

  void Melt(double f);
  double Equilibrate(double fbest);
  double Transition(double fcur);
  void GenerateRandomMove(ParameterABC* p, bool melt);
  void GenerateRandomMove(bool melt);
  void StoreBest();
  void RestoreBest();

 private:
  int m_CurIter = 0;
  AnnealingSettings m_Set;
  double m_T0 = 10.0;
  double m_Temp = 10.0;
  double m_Rate = 0.9;
  double m_dEavg = 0.0;
  double m_dEspread = 0.0;
  double m_CurConv = 1.0;
  double m_MeltBest = 0.0;
  ModelABC* m_pModel;
  std::unique_ptr<ModelBackup> m_pBackup;
  std::vector<double> m_MeltVals;
  // The melt's energy changes.
  std::vector<double> m_MeltDE;
  std::vector<double> m_LevelVals;
  std::vector<double> m_Best;
  AnnealingCounters m_Count;
  bool m_bDestroyed = false;
};

#endif
