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
#include "core/KeywordTable.h"
#include "population/QuadTree.h"

class ModelABC;
class ParameterGroup;

struct ParticleStruct {
  std::vector<double> x;   // position
  std::vector<double> v;   // velocity
  std::vector<double> b;   // personal best
  double fx = 0.0;         // objective at the position
  std::vector<double> cx;  // constraint values at the position
  double fb = 0.0;         // objective at the personal best
  std::vector<double> cb;  // constraint values at the personal best
};

// How the particles fly, as every swarm section sets it.
struct SwarmCoefficients {
  double constrict = 1.0;
  // Pulls towards the particle's own best and towards the swarm's best.
  double c1 = 2.0;
  double c2 = 2.0;
  double inertia = 1.2;
  // The share of the inertia lost after each generation.
  double redRate = 0.1;
  // InertiaReductionRate linear: the inertia falls to zero over the run.
  bool linRed = false;
};

// Steps every swarm program takes the same way.

// A particle at rest with its arrays sized: np parameters, ns constraint
// values; no objective yet.
ParticleStruct NewSwarmParticle(int np, size_t ns);

// Flies p towards its own best and the swarm's best g at generation t; a
// move that would cross a bound is shortened, and counted in the violations.
void MoveSwarmParticle(ParticleStruct& p, int t, const std::vector<double>& g,
                       ParameterGroup* group, const SwarmCoefficients& k, int& uprViols,
                       int& lwrViols);
// Takes every better position as its particle's best, and the swarm's best.
void UpdateSwarmBests(std::vector<ParticleStruct>& swarm, double& best, int& bestIdx);
// After the first evaluation: every position is its particle's best.
void InitSwarmBests(std::vector<ParticleStruct>& swarm, double& best, int& bestIdx);
// Pulls point towards best as progress grows, then applies the model's own
// corrections; progress advances by step.
void CorrectSwarmPoint(ModelABC* model, std::vector<double>& point, const std::vector<double>& best,
                       double& progress, double step);
// Inertia after generation t of maxGens, starting from w0.
void ReduceSwarmInertia(SwarmCoefficients& k, int t, int maxGens, double w0);
// The section keywords both swarms share: the swarm size, the generations
// and the coefficients, with their ranges.
void AddSwarmKeywords(KeywordTable& keywords, int* swarmSize, int* generations,
                      SwarmCoefficients& k);
// The coefficients' lines of the algorithm metrics.
void WriteSwarmCoefficients(FILE* file, const SwarmCoefficients& k);
// Places the warm-start point in the first particle and resumes the run count.
void WarmStartSwarm(ModelABC* model, ParticleStruct& first);

// The settings of the BeginParticleSwarm section, with their defaults.
struct ParticleSwarmSettings {
  int m_SwarmSize = 20;
  int m_MaxGens = 50;
  SwarmCoefficients m_Fly;
  int m_InitMethod = 0;
  // The run ends when the spread of the swarm's objectives falls below it.
  double m_StopVal = 0.001;

  static KeywordTable Keywords(ParticleSwarmSettings* s);
  static const SectionMarkers& Sections();
};

class ParticleSwarm : public AlgorithmABC, public ParticleSwarmSettings {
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
  std::vector<QuadTree> m_Trees;
  int m_BestIdx = 0;
  double m_Best = 0.0;
  int m_CurIter = 0;
  double m_CurStop = 0.0;
  std::vector<std::vector<double>> m_Rows;
  int m_UprViols = 0;
  int m_LwrViols = 0;
  float m_Pct = 0.0f;
  bool m_bDestroyed = false;
};

#endif
