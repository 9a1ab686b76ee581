// Simulated annealing for continuous parameters: a melt (a random walk that
// sets the temperatures), then levels of Metropolis moves at a falling
// temperature, each started from the best point. On several processes the
// same phases run as master-worker exchanges.
#ifndef VORLANE_ANNEALING_SAALGORITHM_H
#define VORLANE_ANNEALING_SAALGORITHM_H

#include <cstdio>
#include <memory>
#include <vector>

#include "annealing/AnnealingSchedule.h"
#include "core/AlgorithmABC.h"

class ModelABC;
class ModelBackup;
class ParameterABC;

class SAAlgorithm : public AlgorithmABC {
 public:
  explicit SAAlgorithm(ModelABC* model);
  ~SAAlgorithm() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurIter; }

  double Melt(double f);
  double Equilibrate(double fbest);
  double Transition(double fcur);
  double GaussTransition(double fcur);
  void GenerateRandomMove(ParameterABC* p);
  void GenerateRandomMove();
  void StoreBest();
  void RestoreBest();

  void OptimizeParallel(int rank, int size);

 private:
  void OptimizeSerial();
  double Metropolis(double fnew, double fcur);
  // Progress fraction of a move for the telescoping window.
  double SerialFraction() const;
  // The melt's temperatures from its energy changes; factor multiplies the
  // spread in the start value.
  void MeltTemperatures(double meanDE, double medianDE, double spread, int filled, double factor);

  double MeltMaster(double fbest);
  double EquilibrateMaster(double fbest, int size);
  void TransitionSend(double* buffer);
  void GaussTransitionSend(double fcur, double* buffer);
  double TransitionRecv(double fcur, const double* result);

  int m_CurIter = 0;
  AnnealingSettings m_Set;
  double m_T0 = 10.0;
  double m_Tf = 10.0;
  double m_Temp = 10.0;
  double m_Rate = 0.9;
  double m_dEavg = 0.0;
  // Robust spread of the melt's energy changes, for the metrics.
  double m_dEspread = 0.0;
  double m_CurConv = 1.0;
  ModelABC* m_pModel;
  std::unique_ptr<ModelBackup> m_pBackup;
  std::vector<double> m_MeltVals;
  // The melt's energy changes.
  std::vector<double> m_MeltDE;
  std::vector<double> m_LevelVals;
  std::vector<double> m_Best;
  AnnealingCounters m_Count;
  bool m_bSynch = false;
  bool m_bDestroyed = false;
};

#endif
