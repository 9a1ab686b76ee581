// One sample of the samplers: a parameter vector and its objective value.
#ifndef VORLANE_SAMPLING_SAMPLESTRUCT_H
#define VORLANE_SAMPLING_SAMPLESTRUCT_H

#include <limits>
#include <vector>

struct SampleStruct {
  std::vector<double> x;
  double fx = std::numeric_limits<double>::infinity();
  int n = 0;
};

#endif
