// The entry functions of the sampling programs live in SamplingPrograms.cpp;
// this header holds the steps those programs share.
#ifndef VORLANE_SAMPLING_SAMPLINGPROGRAMS_H
#define VORLANE_SAMPLING_SAMPLINGPROGRAMS_H

#include <memory>

class AlgorithmABC;
class ModelABC;
class StatsClass;

// The file-based model and the algorithm make builds on it; Calibrate under
// the WSSE objective, else Optimize; both deleted afterwards.
void RunSamplingProgram(const char* unit, AlgorithmABC* (*make)(ModelABC*));
// The progress file of process 0.
void WriteSamplingStatus(float percent, int maxIter, int current, int runs);
// The search followed by the regression statistics of the best point left in
// the parameter group; every process takes part. With allProcesses each
// process appends them to its own main report, else process 0 alone.
void SamplingCalibrate(AlgorithmABC* algorithm, ModelABC* model, std::unique_ptr<StatsClass>* stats,
                       bool allProcesses);
// Frees a statistics object made by SamplingCalibrate.
void DestroySamplingStats(std::unique_ptr<StatsClass>* stats);
// The best recorded set goes into the parameter group and the evaluation
// numbering continues from the record file.
void SamplingWarmStart(ModelABC* model);

#endif
