// Particle swarm optimisation: particles fly through the parameter space,
// each pulled towards its own best point and the swarm's best, one batch
// evaluation of the whole swarm per generation (serial, SuperMUSE, or in
// blocks over the processes). Positions never leave the parameter bounds.
#ifndef VORLANE_POPULATION_PARTICLESWARM_H
#define VORLANE_POPULATION_PARTICLESWARM_H

#include <cstddef>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/AlgorithmABC.h"
#include "population/QuadTree.h"

class ModelABC;
class StatsClass;

struct ParticleStruct {
  std::vector<double> x;   // position
  std::vector<double> v;   // velocity
  std::vector<double> b;   // personal best
  double fx = 0.0;         // objective at the position
  std::vector<double> cx;  // constraint values at the position
  double fb = 0.0;         // objective at the personal best
  std::vector<double> cb;  // constraint values at the personal best
};

class ParticleSwarm : public AlgorithmABC {
 public:
  explicit ParticleSwarm(ModelABC* model);
  ~ParticleSwarm() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurIter; }

  // The swarm's best point and its objective after a search.
  const std::vector<double>& GetBestPoint() const;
  double GetBestObjFunc() const { return m_Best; }
  int GetSwarmSize() const { return m_SwarmSize; }
  int GetNumGenerations() const { return m_MaxGens; }

  void InitFromFile();
  void EvaluateSwarm();
  void MakeParameterCorrections(std::vector<double>& point, const std::vector<double>& best);

 private:
  void BuildSwarm();
  void MoveParticle(ParticleStruct& p, int t);
  void UpdateBests();
  void EvalSwarmSerial();
  void EvalSwarmSuperMUSE();
  void EvalSwarmParallel();
  double CalcPSOMedian() const;
  void WriteProgress(float pct, int t);

  ModelABC* m_pModel;
  std::vector<ParticleStruct> m_Swarm;
  std::unique_ptr<StatsClass> m_pStats;
  std::vector<QuadTree> m_Trees;
  int m_SwarmSize = 20;
  int m_MaxGens = 50;
  int m_BestIdx = 0;
  double m_Best = 0.0;
  double m_Constrict = 1.0;
  double m_C1 = 2.0;
  double m_C2 = 2.0;
  double m_Inertia = 1.2;
  double m_RedRate = 0.1;
  int m_InitMethod = 0;
  bool m_bLinRed = false;
  int m_CurIter = 0;
  double m_StopVal = 0.001;
  double m_CurStop = 0.0;
  std::vector<std::vector<double>> m_Rows;
  int m_UprViols = 0;
  int m_LwrViols = 0;
  float m_Pct = 0.0f;
  bool m_bDestroyed = false;
};

#endif
