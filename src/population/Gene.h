// One decision variable of a genetic-algorithm candidate: its value, bounds
// and rates, and its own crossover and mutation. A rate test passes when the
// rate is strictly greater than a fresh uniform number.
#ifndef VORLANE_POPULATION_GENE_H
#define VORLANE_POPULATION_GENE_H

class Gene {
 public:
  virtual ~Gene() = default;
  virtual void Destroy() = 0;
  virtual void Crossover(Gene* other, double myFitness, double otherFitness, int numGenes) = 0;
  // 1 when the gene changed.
  virtual int Mutate() = 0;
  virtual double GetValue() const = 0;
  virtual void SetValue(double value) = 0;
  virtual void Copy(Gene* other) = 0;
  virtual Gene* CreateRandomGene() const = 0;
  virtual Gene* CreateGene(double value) const = 0;
  virtual double GetUpr() const = 0;
  virtual double GetLwr() const = 0;
  virtual double GetMutationRate() const = 0;
  virtual void SetMutationRate(double rate) = 0;
  virtual double GetCrossoverRate() const = 0;
  virtual void SetCrossoverRate(double rate) = 0;
};

// True when rate > a fresh uniform number.
bool GeneRateTest(double rate);

#endif
