#include "sampling/SamplingPrograms.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/ProgressWriters.h"
#include "core/Registry.h"
#include "model/Model.h"
#include "parameters/ParameterGroup.h"
#include "run/EntryPoints.h"
#include "run/WarmStart.h"
#include "sampling/GLUE.h"
#include "sampling/GridAlgorithm.h"
#include "sampling/RejectionSampler.h"
#include "sampling/SMOOTH.h"
#include "sampling/SamplingAlgorithm.h"
#include "stats/StatsClass.h"

void RunSamplingProgram(const char* unit, AlgorithmABC* (*make)(ModelABC*)) {
  Model* model = new Model();
  MemCheck(model, __LINE__, unit);
  AlgorithmABC* algorithm = make(model);
  MemCheck(algorithm, __LINE__, unit);
  if (model->GetObjFuncId() == OBJ_FUNC_WSSE) {
    algorithm->Calibrate();
  } else {
    algorithm->Optimize();
  }
  delete algorithm;
  delete model;
}

void WriteSamplingStatus(float percent, int maxIter, int current, int runs) {
  STATUS_STRUCT status;
  status.pct = percent;
  status.maxIter = maxIter;
  status.curIter = current;
  status.numRuns = runs;
  WriteStatus(&status);
}

void SamplingCalibrate(AlgorithmABC* algorithm, ModelABC* model, std::unique_ptr<StatsClass>* stats,
                       bool allProcesses) {
  if (*stats == nullptr) {
    *stats = std::make_unique<StatsClass>(model);
    RegisterStatsPtr(stats->get());
  }
  algorithm->Optimize();
  (*stats)->CalcStats();
  const int rank = ProcessNumber();
  if (allProcesses || rank == 0) (*stats)->AppendStats(rank == 0);
}

void DestroySamplingStats(std::unique_ptr<StatsClass>* stats) {
  if (*stats == nullptr) return;
  UnregisterStatsPtr(stats->get());
  (*stats)->Destroy();
  stats->reset();
}

void SamplingWarmStart(ModelABC* model) {
  ParameterGroup* group = model->GetParamGroupPtr();
  const int np = group->GetNumParams();
  std::vector<double> values(static_cast<size_t>(np) + 1);
  const int lastRun = SimpleWarmStart(np, values.data());
  group->WriteParams(values.data());
  if (Model* fileModel = dynamic_cast<Model*>(model)) fileModel->SetCounter(lastRun);
}

void GRID_Program(int /*argc*/, char** /*argv*/) {
  RunSamplingProgram("GridAlgorithm",
                     [](ModelABC* model) -> AlgorithmABC* { return new GridAlgorithm(model); });
}

void GLUE_Program(int /*argc*/, char** /*argv*/) {
  RunSamplingProgram("GLUE", [](ModelABC* model) -> AlgorithmABC* { return new GLUE(model); });
}

namespace {
// The samplers need the WSSE objective; any other gets one line and no run.
void RunSampler(bool metropolis) {
  Model* model = new Model();
  MemCheck(model, __LINE__, "RejectionSampler");
  RejectionSampler* sampler = new RejectionSampler(model, metropolis);
  MemCheck(sampler, __LINE__, "RejectionSampler");
  if (model->GetObjFuncId() == OBJ_FUNC_WSSE) {
    sampler->Calibrate();
  } else if (metropolis) {
    std::printf(
        "Metropolis MCMC Sampling algorithm can only be used with WSSE objective function.\n");
  } else {
    std::printf("Rejection Sampling algorithm can only be used with WSSE objective function.\n");
  }
  delete sampler;
  delete model;
}
}  // namespace

void RJSMP_Program(int /*argc*/, char** /*argv*/) { RunSampler(false); }
void METRO_Program(int /*argc*/, char** /*argv*/) { RunSampler(true); }

void SMP_Program(int /*argc*/, char** /*argv*/) {
  RunSamplingProgram("SamplingAlgorithm",
                     [](ModelABC* model) -> AlgorithmABC* { return new SamplingAlgorithm(model); });
}

void SMOOTH_Program(int /*argc*/, char** /*argv*/) {
  RunSamplingProgram("SMOOTH", [](ModelABC* model) -> AlgorithmABC* { return new SMOOTH(model); });
}
