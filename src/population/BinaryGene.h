// An integer gene coded as an offset in at most 30 bits: single-point bit
// crossover and mutation by replacing a low bit segment, both capped at the
// range. A gene whose range is below 1 has no bits and codes its offset
// alone: crossover and mutation leave it as it is.
#ifndef VORLANE_POPULATION_BINARYGENE_H
#define VORLANE_POPULATION_BINARYGENE_H

#include <cstdint>

#include "population/Gene.h"

class BinaryEncodedGene : public Gene {
 public:
  // Fatal when the range needs more than 30 bits.
  BinaryEncodedGene(double value, double lower, double upper, double mutationRate,
                    double crossoverRate);
  ~BinaryEncodedGene() override { Destroy(); }
  BinaryEncodedGene(const BinaryEncodedGene&) = delete;
  BinaryEncodedGene& operator=(const BinaryEncodedGene&) = delete;

  void Destroy() override;
  void Crossover(Gene* other, double myFitness, double otherFitness, int numGenes) override;
  int Mutate() override;
  double GetValue() const override { return static_cast<double>(m_Value) + m_Offset; }
  void SetValue(double value) override;
  void Copy(Gene* other) override;
  Gene* CreateRandomGene() const override;
  Gene* CreateGene(double value) const override;
  double GetUpr() const override { return m_Upr; }
  double GetLwr() const override { return m_Lwr; }
  double GetMutationRate() const override { return m_MutationRate; }
  void SetMutationRate(double rate) override { m_MutationRate = rate; }
  double GetCrossoverRate() const override { return m_CrossoverRate; }
  void SetCrossoverRate(double rate) override { m_CrossoverRate = rate; }

  int32_t GetCodedValue() const { return m_Value; }
  int32_t GetOffset() const { return m_Offset; }
  int32_t GetRange() const { return m_Range; }
  int32_t GetNumBits() const { return m_NumBits; }
  int32_t GetBitMask() const { return m_BitMask; }

 private:
  double m_Lwr;
  double m_Upr;
  int32_t m_Value = 0;
  int32_t m_Offset = 0;
  int32_t m_Range = 0;
  int32_t m_NumBits = 0;
  int32_t m_BitMask = 0;
  double m_MutationRate;
  double m_CrossoverRate;
  bool m_bDestroyed = false;
};

// The smallest n with range < 2^n (0 for a range of 0 or less), or -1 when
// the range needs more than 30 bits.
int CalcNumBits(int32_t range);
int32_t CalcBitMask(int numBits);

#endif
