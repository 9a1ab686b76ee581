/*
 * Implements a bounded real number that evolves by random changes: Crossover moves it towards a
 * blend with another gene, Mutate redraws it, and CreateRandomGene and CreateGene produce new
 * genes with the same bounds and rates. Both changes must first pass GeneRateTest, and they alter
 * the gene they are called on, not the other parent.
 */
#include "population/RealGene.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/Exception.h"
#include "core/RandomNumbers.h"

bool GeneRateTest(double rate) { return rate > UniformRandom(); }

RealEncodedGene::RealEncodedGene(double value, double lower, double upper, double mutationRate,
                                 double crossoverRate)
    : m_Value(value),
      m_Lwr(lower),
      m_Upr(upper),
      m_MutationRate(mutationRate),
      m_CrossoverRate(crossoverRate) {
  IncCtorCount();
}

void RealEncodedGene::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  IncDtorCount();
}

void RealEncodedGene::Crossover(Gene* other, double myFitness, double otherFitness, int numGenes) {
  const double lower = GetLwr();
  const double upper = GetUpr();
  const double a = std::fabs(myFitness);
  const double b = std::fabs(otherFitness);
  // The larger fitness gets the larger weight: 4 against 1 gives t = 0.75 and weights 0.875 and
  // 0.125. Two zeros give NaN, which becomes an even split.
  double t = 1.0 - std::min(a, b) / std::max(a, b);
  if (!std::isfinite(t)) t = 0.0;
  const double w = std::min(1.0, 0.5 + 0.5 * t);
  const double mine = (myFitness > otherFitness) ? w : 1.0 - w;
  const double theirs = 1.0 - mine;

  if (!GeneRateTest(m_CrossoverRate)) return;
  const double mean = mine * m_Value + theirs * other->GetValue();
  const double u = UniformRandom();
  const double sd = std::sqrt(std::fabs(std::max(myFitness, otherFitness)) / numGenes);
  double x = mean + sd * GaussRandom();
  // An overshoot lands a random share of the way from the old value to the bound it crossed.
  if (x > upper) x = m_Value + (upper - m_Value) * u;
  if (x < lower) x = m_Value - (m_Value - lower) * u;
  m_Value = x;
}

int RealEncodedGene::Mutate() {
  if (!GeneRateTest(m_MutationRate)) return 0;
  m_Value = UniformRandom() * (m_Upr - m_Lwr) + m_Lwr;
  return 1;
}

void RealEncodedGene::Copy(Gene* other) {
  m_Value = other->GetValue();
  m_Lwr = other->GetLwr();
  m_Upr = other->GetUpr();
  m_MutationRate = other->GetMutationRate();
  m_CrossoverRate = other->GetCrossoverRate();
}

Gene* RealEncodedGene::CreateRandomGene() const {
  return CreateGene(UniformRandom() * (m_Upr - m_Lwr) + m_Lwr);
}

// The gene comes from new, so the receiver has to delete it.
Gene* RealEncodedGene::CreateGene(double value) const {
  return new RealEncodedGene(value, m_Lwr, m_Upr, m_MutationRate, m_CrossoverRate);
}
