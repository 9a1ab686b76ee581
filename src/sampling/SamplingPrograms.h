// The entry functions of the sampling programs live in SamplingPrograms.cpp;
// this header holds the steps those programs share.
#ifndef VORLANE_SAMPLING_SAMPLINGPROGRAMS_H
#define VORLANE_SAMPLING_SAMPLINGPROGRAMS_H

// The progress file of process 0.
void WriteSamplingStatus(float percent, int maxIter, int current, int runs);

#endif
