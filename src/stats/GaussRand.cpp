/*
 * Turns one uniform number into a normal deviate; 0.5 gives exactly the mean.
 */
#include "stats/GaussRand.h"

#include "core/RandomNumbers.h"
#include "stats/StatUtility.h"

double MyGaussRand(double mean, double sd) {
  double u = UniformRandom();
  return mean + sd * StdNormInvCDF(u);
}
