// The population of the genetic algorithms: its settings (BeginGeneticAlg),
// the initial members (random, quad tree or Latin hypercube, then the rows
// of BeginInitParams), the breeding of each next generation (elites,
// tournaments, ring crossover, mutation) and the evaluation of all members,
// serially, through SuperMUSE, or over the processes in blocks or as a farm.
#ifndef VORLANE_POPULATION_CHROMOSOMEPOOL_H
#define VORLANE_POPULATION_CHROMOSOMEPOOL_H

#include <cstdio>
#include <memory>
#include <vector>

#include "core/KeywordTable.h"
#include "population/Chromosome.h"
#include "population/ChromosomeCommunicator.h"
#include "population/QuadTree.h"

class ModelABC;

enum InitPopulationMethod { INIT_RANDOM = 0, INIT_QUADTREE = 1, INIT_LHS = 2 };

// "Random", "Quad-Tree", "Latin Hypercube Sampling" or "Unknown".
const char* InitMethodName(int method);

// The settings of the BeginGeneticAlg section, with their defaults.
struct ChromosomePoolSettings {
  // ParallelMethod asynchronous: the members go out to the processes as a
  // farm instead of in blocks.
  bool m_bAsync = false;
  int m_PopSize = 50;
  double m_MutationRate = 0.05;
  // The elites, carried into the next generation unchanged.
  int m_Survivors = 1;
  // Generations after the first evaluation.
  int m_NumGenerations = 10;
  int m_InitMethod = INIT_RANDOM;
  double m_ConvergenceVal = 0.0001;

  static KeywordTable Keywords(ChromosomePoolSettings* s);
  static const SectionMarkers& Sections();
};

class ChromosomePool : public ChromosomePoolSettings {
 public:
  ChromosomePool();
  ~ChromosomePool() { Destroy(); }
  ChromosomePool(const ChromosomePool&) = delete;
  ChromosomePool& operator=(const ChromosomePool&) = delete;

  void CreateComm(ModelABC* model);
  void Initialize();
  // Every process ends holding process 0's fitness values.
  void EvalFitness();
  void CreateNxtGen();
  Chromosome* GetBestFit() const;
  double CalcMedianFitness() const;
  void ConvertChromosome(Chromosome* chromosome);
  void SetChromosome(int i, const double* values);
  void WriteMetrics(FILE* file);
  void Destroy();

  int GetPopSize() const { return m_PopSize; }
  int GetNumGenerations() const { return m_NumGenerations; }
  double GetConvergenceVal() const { return m_ConvergenceVal; }
  int GetSurvivors() const { return m_Survivors; }
  int GetInitMethod() const { return m_InitMethod; }
  bool IsAsynchronous() const { return m_bAsync; }
  // Process 0: the runs the other processes made in the generations so far.
  int GetRunsElsewhere() const { return m_RunsElsewhere; }
  Chromosome* GetMember(int i) const { return m_Pop[static_cast<size_t>(i)].get(); }

 private:
  void ReadSettings();
  void MakeInitialPopulation();
  void EvalSerial();
  void EvalParallel();
  std::vector<double> PackPopulation() const;
  void TourneySelection(int size);
  void Crossover();
  void Mutate();

  std::vector<QuadTree> m_Trees;
  std::vector<std::unique_ptr<Chromosome>> m_Pop;
  std::vector<std::unique_ptr<Chromosome>> m_Next;
  std::vector<std::vector<double>> m_Rows;
  std::unique_ptr<ModelChromoComm> m_pComm;
  std::unique_ptr<Chromosome> m_pProto;
  int m_Generation = 0;
  ModelABC* m_pModel = nullptr;
  // Lowest objective a farm has received on process 0, for the best model run.
  double m_FarmBest;
  int m_RunsElsewhere = 0;
  std::vector<int> m_MutationCounts;
  bool m_bDestroyed = false;
};

#endif
