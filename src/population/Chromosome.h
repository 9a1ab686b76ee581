// A genetic-algorithm candidate: a fitness (larger is better) and one owned
// gene per decision variable, in the parameter group's order.
#ifndef VORLANE_POPULATION_CHROMOSOME_H
#define VORLANE_POPULATION_CHROMOSOME_H

#include <cstddef>
#include <memory>
#include <vector>

#include "population/Gene.h"

class Chromosome {
 public:
  Chromosome(double fitness, int numGenes);
  ~Chromosome() { Destroy(); }
  Chromosome(const Chromosome&) = delete;
  Chromosome& operator=(const Chromosome&) = delete;

  int GetNumGenes() const { return static_cast<int>(m_Genes.size()); }
  double GetFitness() const { return m_Fitness; }
  void SetFitness(double fitness) { m_Fitness = fitness; }
  // Fatal for a slot beyond the genes.
  Gene* GetGenePtr(int i) const;
  // Takes ownership of gene; a slot beyond the genes logs an error and
  // stores nothing.
  void SetGenePtr(Gene* gene, int i);
  // Only this chromosome's genes change.
  void Crossover(Chromosome* other);
  void Mutate(int* counts);
  // Nothing at all when the gene counts differ.
  void Copy(Chromosome* other);
  Chromosome* CreateRandomChromo() const;
  Chromosome* CreateChromo(const double* values) const;
  void SetMutationRate(double rate);
  void Destroy();

 private:
  double m_Fitness;
  std::vector<std::unique_ptr<Gene>> m_Genes;
  bool m_bDestroyed = false;
};

#endif
