#ifndef VORLANE_STATS_STATUTILITY_H
#define VORLANE_STATS_STATUTILITY_H

// Distribution functions shared by the statistics and the random numbers.

// Standard normal deviate whose cumulative probability is p (p clamped to [0, 1]).
double StdNormInvCDF(double p);

#endif  // VORLANE_STATS_STATUTILITY_H
