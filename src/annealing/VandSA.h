// Simulated annealing with the step-shaping rule of Vanderbilt and Louie: the
// steps of a level follow the covariance of the points the previous level
// visited (x + Q u, Q the Cholesky factor of the scaled covariance). The
// melt steps by at most a tenth of each range, and the initial temperature
// is the spread of the melt's objectives. On several processes the phases
// run as master-worker exchanges.
#ifndef VORLANE_ANNEALING_VANDSA_H
#define VORLANE_ANNEALING_VANDSA_H

#include <cstdio>
#include <memory>
#include <vector>

#include "annealing/AnnealingSchedule.h"
#include "core/AlgorithmABC.h"

class ModelABC;
class ModelBackup;
class ParameterABC;

class VandSA : public AlgorithmABC {
 public:
  explicit VandSA(ModelABC* model);
  ~VandSA() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurIter; }

  void Melt(double f);
  double Equilibrate(double fbest);
  double Transition(double fcur);
  double GaussTransition(double fcur);
  void GenerateRandomMove(ParameterABC* p);
  void GenerateRandomMove();
  void StoreBest();
  void RestoreBest();

  void OptimizeParallel(int rank, int size);

  // The step matrix Q (row i, column j).
  double GetStep(int i, int j) const { return m_Q[i][j]; }

 private:
  void OptimizeSerial();
  double Metropolis(double fnew, double fcur);
  double SerialFraction() const;
  // T0 from the melt values and the reduction rate with its warnings.
  void MeltTemperatures(int filled);
  // Q from the covariance of the first count columns of the level points.
  void UpdateStepMatrix(int count);
  // The Vanderbilt-Louie values of every parameter from the group's values,
  // with the telescoping window centred on centre.
  void VanderbiltMove(double phi, const std::vector<double>& centre, std::vector<double>* x);
  void RecordLevelPoint(int k);

  double InitMaster(int size);
  double MeltMaster(double fbest);
  double EquilibrateMaster(double fbest, int size);
  void TransitionSend(double* buffer);
  void GaussTransitionSend(double fcur, double* buffer);
  double TransitionRecv(double fcur, const double* result);

  int m_CurIter = 0;
  AnnealingSettings m_Set;
  double m_T0 = 10.0;
  double m_Temp = 10.0;
  double m_Rate = 0.9;
  double m_CurConv = 1.0;
  // Best objective of the melt.
  double m_MeltBest = 0.0;
  ModelABC* m_pModel;
  std::unique_ptr<ModelBackup> m_pBackup;
  std::vector<double> m_MeltVals;
  std::vector<double> m_LevelVals;
  std::vector<double> m_Qu;
  std::vector<std::vector<double>> m_Q;
  std::vector<std::vector<double>> m_Qt;
  std::vector<double> m_U;
  std::vector<std::vector<double>> m_A;
  std::vector<std::vector<double>> m_S;
  // Row j: parameter j after each move of the level in progress.
  std::vector<std::vector<double>> m_LevelPts;
  std::vector<double> m_Mean;
  std::vector<double> m_Best;
  AnnealingCounters m_Count;
  bool m_bSynch = false;
  bool m_bDestroyed = false;
};

#endif
