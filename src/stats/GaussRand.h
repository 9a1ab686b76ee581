// Normal deviates drawn through the inverse distribution; they take their
// uniform number from the process's random stream.
#ifndef VORLANE_STATS_GAUSSRAND_H
#define VORLANE_STATS_GAUSSRAND_H

// Normal deviate with the given mean and standard deviation.
double MyGaussRand(double mean, double sd);

#endif
