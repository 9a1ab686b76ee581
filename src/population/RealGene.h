// A real-valued gene: blend crossover weighted by the parents' fitness, and
// mutation by a uniform redraw within the bounds.
#ifndef VORLANE_POPULATION_REALGENE_H
#define VORLANE_POPULATION_REALGENE_H

#include "population/Gene.h"

// Carries its own bounds and rates beside the value, so genes with different ranges can stand side
// by side. The constructor and SetValue store what they are given without checking it against the
// bounds.
class RealEncodedGene : public Gene {
 public:
  RealEncodedGene(double value, double lower, double upper, double mutationRate,
                  double crossoverRate);
  ~RealEncodedGene() override { Destroy(); }
  // A copied object would bypass the constructor count; Copy and CreateGene transfer the contents
  // instead.
  RealEncodedGene(const RealEncodedGene&) = delete;
  RealEncodedGene& operator=(const RealEncodedGene&) = delete;

  // Does its work once, so an explicit call followed by the destructor adds one to the destructor
  // count.
  void Destroy() override;
  void Crossover(Gene* other, double myFitness, double otherFitness, int numGenes) override;
  int Mutate() override;
  double GetValue() const override { return m_Value; }
  void SetValue(double value) override { m_Value = value; }
  void Copy(Gene* other) override;
  Gene* CreateRandomGene() const override;
  Gene* CreateGene(double value) const override;
  double GetUpr() const override { return m_Upr; }
  double GetLwr() const override { return m_Lwr; }
  double GetMutationRate() const override { return m_MutationRate; }
  void SetMutationRate(double rate) override { m_MutationRate = rate; }
  double GetCrossoverRate() const override { return m_CrossoverRate; }
  void SetCrossoverRate(double rate) override { m_CrossoverRate = rate; }

 private:
  double m_Value;
  double m_Lwr;
  double m_Upr;
  double m_MutationRate;
  double m_CrossoverRate;
  bool m_bDestroyed = false;
};

#endif
