/*
 * Codes a number as a whole offset from the truncated lower bound and breeds it by swapping low
 * bits. The constructor derives offset, range, bit count and mask in that order, and SetValue,
 * Crossover and Mutate rely on them afterwards. GetValue adds the offset back, so values read out
 * lie whole steps above it.
 */
#include "population/BinaryGene.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/Exception.h"
#include "core/RandomNumbers.h"

namespace {
// Truncation toward zero into 32 bits, saturated so that a wide value
// cannot overflow the conversion.
int32_t Trunc32(double x) {
  // NaN is the one value that differs from itself; it becomes 0 because converting it to an
  // integer is undefined.
  if (!(x == x)) return 0;
  const double t = std::trunc(x);
  if (t >= 2147483647.0) return INT32_MAX;
  if (t <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(t);
}

// Gives a mask of 1 to numBits low bits, so at least one bit is exchanged: 4 bits yield 1, 3, 7 or
// 15. numBits has to be positive, as it is the modulus.
int32_t CutMask(int32_t numBits) {
  const unsigned k = static_cast<unsigned>(MyRand()) % static_cast<unsigned>(numBits);
  return CalcBitMask(static_cast<int>(k) + 1);
}
}  // namespace

// A range of 7 takes 3 bits and 8 takes 4. Stopping at 30 keeps the shift within a signed 32-bit
// value.
int CalcNumBits(int32_t range) {
  if (range <= 0) return 0;
  for (int n = 1; n <= 30; n++) {
    if (range < (static_cast<int32_t>(1) << n)) return n;
  }
  return -1;
}

int32_t CalcBitMask(int numBits) {
  if (numBits <= 0) return 0;
  if (numBits >= 31) return INT32_MAX;
  return static_cast<int32_t>((1u << numBits) - 1u);
}

BinaryEncodedGene::BinaryEncodedGene(double value, double lower, double upper, double mutationRate,
                                     double crossoverRate)
    : m_Lwr(lower), m_Upr(upper), m_MutationRate(mutationRate), m_CrossoverRate(crossoverRate) {
  // Bounds 2.5 and 12.9 give offset 2, range 10, 4 bits and mask 15. SetValue needs the offset and
  // mask, so it runs last.
  m_Offset = Trunc32(lower);
  m_Range = Trunc32(upper - lower);
  const int bits = CalcNumBits(m_Range);
  if (bits < 0) FatalF(ERR_BGA, "BinaryEncodedGene(): coding exceeds 32 bits");
  m_NumBits = bits;
  m_BitMask = CalcBitMask(bits);
  SetValue(value);
  IncCtorCount();
}

void BinaryEncodedGene::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  IncDtorCount();
}

// The fraction is lost: with offset 2, 7.8 is coded as 5 and reads back as 7. The mask limits
// bits, not the range, so callers pass values within the bounds.
void BinaryEncodedGene::SetValue(double value) { m_Value = m_BitMask & Trunc32(value - m_Offset); }

// Low bits come from the other gene, high bits stay. With mask 3, own code 9 and other code 6 give
// 8 + 2 = 10; with mask 7 they give 14, which a range of 10 cuts to 10. The cast requires the
// other gene to be binary too.
void BinaryEncodedGene::Crossover(Gene* other, double /*myFitness*/, double /*otherFitness*/,
                                  int /*numGenes*/) {
  if (!GeneRateTest(m_CrossoverRate)) return;
  if (m_NumBits <= 0) return;
  const int32_t cut = CutMask(m_NumBits);
  const int32_t theirs = static_cast<BinaryEncodedGene*>(other)->m_Value;
  const int32_t mixed = (theirs & cut) | (m_Value & ~cut);
  m_Value = std::min(m_Range, mixed);
}

int BinaryEncodedGene::Mutate() {
  if (!GeneRateTest(m_MutationRate)) return 0;
  if (m_NumBits <= 0) return 0;
  // Adding 1 as unsigned makes the full range reachable without signed overflow.
  const int32_t c =
      static_cast<int32_t>(static_cast<unsigned>(MyRand()) % (static_cast<unsigned>(m_Range) + 1u));
  const int32_t cut = CutMask(m_NumBits);
  m_Value = std::min(m_Range, (c & cut) | (m_Value & ~cut));
  return 1;
}

// The code is copied without its offset, so both genes have to stand for the same parameter.
void BinaryEncodedGene::Copy(Gene* other) {
  m_Value = static_cast<BinaryEncodedGene*>(other)->m_Value;
  m_Lwr = other->GetLwr();
  m_Upr = other->GetUpr();
  m_MutationRate = other->GetMutationRate();
  m_CrossoverRate = other->GetCrossoverRate();
}

Gene* BinaryEncodedGene::CreateRandomGene() const {
  return CreateGene(UniformRandom() * (m_Upr - m_Lwr) + m_Lwr);
}

Gene* BinaryEncodedGene::CreateGene(double value) const {
  return new BinaryEncodedGene(value, m_Lwr, m_Upr, m_MutationRate, m_CrossoverRate);
}
