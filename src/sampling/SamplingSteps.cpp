#include "sampling/SamplingSteps.h"

#include "core/ProgressWriters.h"

void WriteSamplingStatus(float percent, int maxIter, int current, int runs) {
  STATUS_STRUCT status;
  status.pct = percent;
  status.maxIter = maxIter;
  status.curIter = current;
  status.numRuns = runs;
  WriteStatus(&status);
}
