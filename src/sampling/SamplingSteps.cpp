/*
 * Hands the samplers' progress figures unchanged to the common status writer.
 */
#include "sampling/SamplingSteps.h"

#include "core/ProgressWriters.h"

void WriteSamplingStatus(float percent, int maxIter, int current, int runs) {
  WriteStatus(percent, maxIter, current, runs);
}
