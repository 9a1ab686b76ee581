// Stratified starting points: each row (one per variable) holds one value
// drawn inside each of N equal strata, handed out in random order without
// replacement, so that N points use every stratum of every variable once.
#ifndef VORLANE_POPULATION_LATINHYPERCUBE_H
#define VORLANE_POPULATION_LATINHYPERCUBE_H

#include <cstddef>
#include <vector>

class LatinHypercube {
 public:
  LatinHypercube(int nRows, int nSamples);
  ~LatinHypercube() { Destroy(); }
  LatinHypercube(const LatinHypercube&) = delete;
  LatinHypercube& operator=(const LatinHypercube&) = delete;
  // Uniform strata over [lower, upper].
  void InitRow(int row, double lower, double upper);
  // Strata of equal mass under a normal centred on the range, cut at its bounds.
  void InitRow(int row, double lower, double upper, double sd);
  double SampleRow(int row);
  // The number of strata of later InitRow calls; above the capacity is fatal.
  void ReDim(int n);
  void Destroy();

 private:
  std::vector<std::vector<double>> m_Rows;
  std::vector<int> m_Remaining;
  int m_N;
  int m_Capacity;
  bool m_bDestroyed = false;
};

#endif
