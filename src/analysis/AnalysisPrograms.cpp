// Entry functions of the Jacobian, model-evaluation and regression-statistics
// programs: they evaluate parameter sets listed in the BeginInitParams
// section, or the start point, without any search.
#include <mpi.h>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/Processes.h"
#include "core/ProgramType.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/StringUtility.h"
#include "core/TextSize.h"
#include "model/Model.h"
#include "model/ObservationGroup.h"
#include "parameters/InitialRows.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"
#include "run/ReportWriters.h"
#include "stats/StatsClass.h"

namespace {
// Sets evaluated between two records of a single-process model evaluation.
constexpr int kEvalGroupSize = 10;

using SetList = std::vector<std::vector<double>>;

// Number of sets a warm start skips. The first set takes the best recorded
// point only when something is skipped: otherwise it is evaluated as listed.
int ResumeEvaluations(Model* model, int numProcs, double* firstSet) {
  if (!model->CheckWarmStart()) return 0;
  // Without any listed set there is nothing to resume into. Every process
  // reads the same list, so all of them skip the reduction alike.
  if (firstSet == nullptr) return 0;

  const int np = model->GetParamGroupPtr()->GetNumParams();
  const std::vector<double> best = RecordedBestPoint(model);
  int last = model->GetCounter();

  int resumed = last;
  if (numProcs > 1) {
    MPI_Allreduce(&last, &resumed, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
  }
  if (resumed > 0) {
    for (int i = 0; i <= np; i++) firstSet[i] = best[static_cast<size_t>(i)];
  }
  return resumed;
}

// One batch of the parallel evaluation: process j evaluates set start + j,
// every process learns every objective of the batch. Returns the index of
// the best set so far (bestIdx, -1 before any), which the record reports.
int EvalInitParamsParallel(int numProcs, int rank, SetList& sets, int count, Model* model,
                           int& remaining, int& bestIdx) {
  const size_t np = static_cast<size_t>(model->GetParamGroupPtr()->GetNumParams());
  std::vector<double> objs(static_cast<size_t>(numProcs), DBL_MAX);
  const int batch = (numProcs < remaining) ? numProcs : remaining;
  const int start = count - remaining;

  // Process 0 alone decides on the stop file, so no process leaves the
  // lockstep of the batches.
  const bool stop = StopRequested();

  if (rank < batch) {
    std::vector<double>& set = sets[static_cast<size_t>(start + rank)];
    model->GetParamGroupPtr()->WriteParams(set.data());
    const double f = stop ? DBL_MAX : model->Execute();
    set[np] = f;
    objs[static_cast<size_t>(rank)] = f;
  }
  remaining -= batch;

  for (int j = 0; j < batch; j++) {
    MPI_Bcast(&objs[static_cast<size_t>(j)], 1, MPI_DOUBLE, j, MPI_COMM_WORLD);
    sets[static_cast<size_t>(start + j)][np] = objs[static_cast<size_t>(j)];
  }
  for (int j = 0; j < batch; j++) {
    const double f = objs[static_cast<size_t>(j)];
    if ((bestIdx < 0) || (f < sets[static_cast<size_t>(bestIdx)][np])) bestIdx = start + j;
  }
  return bestIdx;
}

double PercentDone(int remaining, int count) {
  return (1.0 - static_cast<double>(remaining) / static_cast<double>(count)) * 100.0;
}

void WriteJacobian(Model* model) {
  const char* program = "Jacobian_Program";
  auto stats = std::make_unique<StatsClass>(model);
  RegisterStatsPtr(stats.get());
  double best = -1.0;
  const int np = model->GetParamGroupPtr()->GetNumParams();
  const int nobs = model->GetObsGroupPtr()->GetNumObs();
  TakeFirstInitialSet(model);
  BeginAnalysisReport(model, program, "Jacobian Calculation",
                      "Jacobian Matrix written to VorJacobian.txt");

  // The centre of the differences.
  model->Execute();

  double** jacob = stats->CalcJacobian(false, false, &best);

  // The runs after a stop return no slopes: a file of them would pass for
  // the Jacobian of the point.
  if (stats->JacobianStopped()) {
    LogError(ERR_USER_ABORT,
             "Jacobian skipped: the run was stopped by the user, VorJacobian.txt is not written");
    // Nor may the file of an earlier run stand in for it.
    if (ProcessNumber() == 0) std::remove("VorJacobian.txt");
  } else {
    WriteMatrixFile(program, "VorJacobian.txt", jacob, nobs, np);
  }
  AppendToReport(program, [&stats](FILE* file) { stats->WriteMetrics(file); });
}

void EvaluateListedSets(Model* model) {
  ParameterGroup* group = model->GetParamGroupPtr();
  const int np = group->GetNumParams();
  const size_t unp = static_cast<size_t>(np);

  // Each set keeps room for its objective behind its values.
  SetList sets = ReadInitialRows(group, GetVorFileName(), InitialRowsNeed::kRequired);
  for (std::vector<double>& set : sets) set.resize(unp + 1, 0.0);
  const int count = static_cast<int>(sets.size());

  PenaltySettings penalty;
  const char* inName = GetVorFileName();
  FILE* in = std::fopen(inName, "r");
  if (in == nullptr) FileOpenFailure("EVAL_Program", inName);
  PenaltySettings::Keywords(&penalty).TakeEach(in);
  std::fclose(in);
  const bool penalize = penalty.m_bPenalize;
  const double factor = penalty.m_Factor;

  const int rank = ProcessNumber();
  const int numProcs = NumProcesses();
  // Every process keeps its own report; process 0's holds the record.
  WriteSetup(model, "Model Evaluations");
  if (rank == 0) {
    WriteBanner(model, "iter   best value     ", "Percent Complete");
  }

  int resumed = ResumeEvaluations(model, numProcs, sets.empty() ? nullptr : sets[0].data());
  // A record of more runs than the list holds resumes behind its end.
  if (resumed > count) resumed = count;

  if (numProcs == 1) {
    double best = (resumed != 0) ? sets[0][unp] : DBL_MAX;
    int bestIdx = 0;
    int remaining = count - resumed;
    int i = resumed;
    while (remaining > 0) {
      const int groupSize = (remaining < kEvalGroupSize) ? remaining : kEvalGroupSize;
      WriteInnerEval(-13, groupSize, '.');
      for (int k = 1; k <= groupSize; k++, i++) {
        const double violation = group->WriteParams(sets[static_cast<size_t>(i)].data());
        const double penalty = penalize ? factor * violation : 0.0;
        const double f = model->Execute(penalty);
        WriteInnerEval(k, 0, '.');
        remaining--;
        if (f < best) {
          best = f;
          bestIdx = i;
        }
      }
      WriteInnerEval(-3, 0, '.');
      group->WriteParams(sets[static_cast<size_t>(bestIdx)].data());
      WriteRecord(model, i, best, PercentDone(remaining, count));
    }
  } else {
    int remaining = count - resumed;
    int record = resumed;
    // After a warm start the first set holds the earlier run's best.
    int bestIdx = (resumed > 0) ? 0 : -1;
    while (remaining > 0) {
      int shown = EvalInitParamsParallel(numProcs, rank, sets, count, model, remaining, bestIdx);
      record++;
      if (rank == 0) {
        group->WriteParams(sets[static_cast<size_t>(shown)].data());
        WriteRecord(model, record, sets[static_cast<size_t>(shown)][unp],
                    PercentDone(remaining, count));
      }
    }
  }
}
}  // namespace

// A warm start computes the Jacobian afresh.
void Jacobian_Program(int /*argc*/, char** /*argv*/) {
  RunModelProgram(nullptr, false, WriteJacobian);
}

// A warm start resumes the list behind the sets the record holds.
void EVAL_Program(int /*argc*/, char** /*argv*/) {
  RunModelProgram(nullptr, true, EvaluateListedSets);
}

namespace {
void WriteRegressionStats(Model* model) {
  // The statistics are sized from the observations; an objective without
  // any has nothing to analyse.
  if ((model->GetObsGroupPtr() == nullptr) || (model->GetObsGroupPtr()->GetNumObs() <= 0)) {
    FatalF(ERR_BAD_ARGS, "Regression statistics need observations, but the %s objective has none",
           model->GetObjFuncStr());
  }

  auto stats = std::make_unique<StatsClass>(model);
  RegisterStatsPtr(stats.get());

  BeginAnalysisReport(model, "STATS_Program", "Regression Statistics", nullptr);

  stats->CalcStats();

  if (ProcessNumber() == 0) stats->AppendStats(true);
}
}  // namespace

// A warm start computes the statistics afresh.
void STATS_Program(int /*argc*/, char** /*argv*/) {
  RunModelProgram(nullptr, false, WriteRegressionStats);
}
