// Steps that the samplers share. Their entry functions live in
// SamplingPrograms.cpp, which has no header of its own.
#ifndef VORLANE_SAMPLING_SAMPLINGSTEPS_H
#define VORLANE_SAMPLING_SAMPLINGSTEPS_H

// The progress file of process 0.
void WriteSamplingStatus(float percent, int maxIter, int current, int runs);

#endif
