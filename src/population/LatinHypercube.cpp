/*
 * Keeps one row of stratified values per variable and deals them out at random. InitRow fills the
 * first m_N cells of a row and SampleRow deals from those cells, so a row has to be initialised
 * before it is sampled, and again after ReDim changes m_N.
 */
#include "population/LatinHypercube.h"

#include "core/Exception.h"
#include "core/RandomNumbers.h"
#include "stats/StatUtility.h"

LatinHypercube::LatinHypercube(int nRows, int nSamples)
    : m_Rows(static_cast<size_t>(nRows), std::vector<double>(static_cast<size_t>(nSamples), 0.0)),
      m_Remaining(static_cast<size_t>(nRows), nSamples),
      m_N(nSamples),
      m_Capacity(nSamples) {
  IncCtorCount();
}

void LatinHypercube::InitRow(int row, double lower, double upper) {
  std::vector<double>& r = m_Rows[static_cast<size_t>(row)];
  const double w = (upper - lower) / m_N;
  double x = lower;
  for (int i = 0; i < m_N; i++) {
    // Over [0, 10] with 5 strata w is 2, and the second value falls between 2 and 4.
    r[static_cast<size_t>(i)] = x + UniformRandom() * w;
    x += w;
  }
  m_Remaining[static_cast<size_t>(row)] = m_N;
}

void LatinHypercube::InitRow(int row, double lower, double upper, double sd) {
  std::vector<double>& r = m_Rows[static_cast<size_t>(row)];
  const double mean = (lower + upper) / 2.0;
  double z = (lower - mean) / sd;
  const double pU = StdNormCDF((upper - mean) / sd);
  const double pL = StdNormCDF(z);
  double p = pL;
  for (int i = 0; i < m_N; i++) {
    p += (pU - pL) / m_N;
    const double t = StdNormInvCDF(p);
    // z and t bound the stratum in standard normal units; the value is drawn uniformly between
    // them, then scaled back by sd and mean.
    r[static_cast<size_t>(i)] = (z + (t - z) * UniformRandom()) * sd + mean;
    z = t;
  }
  m_Remaining[static_cast<size_t>(row)] = m_N;
}

double LatinHypercube::SampleRow(int row) {
  std::vector<double>& r = m_Rows[static_cast<size_t>(row)];
  int& left = m_Remaining[static_cast<size_t>(row)];
  // A row drawn empty starts a fresh round over the same strata rather than
  // dividing by zero.
  if (left <= 0) left = m_N;
  const int k = static_cast<int>(static_cast<unsigned>(MyRand()) % static_cast<unsigned>(left));
  const double v = r[static_cast<size_t>(k)];
  // The drawn value goes to the end and the others close up: drawing k = 1 from a b c d leaves a c
  // d b, with the first three still to deal.
  for (int i = k; i < m_N - 1; i++) r[static_cast<size_t>(i)] = r[static_cast<size_t>(i) + 1];
  r[static_cast<size_t>(m_N) - 1] = v;
  left--;
  return v;
}

void LatinHypercube::ReDim(int n) {
  if (n > m_Capacity) FatalF(ERR_ARR_BNDS, "Can't redimension hypercube");
  m_N = n;
}

void LatinHypercube::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Rows.clear();
  m_Remaining.clear();
  IncDtorCount();
}
