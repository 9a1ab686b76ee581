/*
 * Runs the master and worker sides of a parallel annealing search over MPI. Process 0 sends each
 * worker one start point and evaluates its own, then drives the melt and the levels through
 * callbacks while the other processes evaluate what they are sent. Both sides must pass the
 * barriers, stop checks and broadcasts in the same order, or one would wait for a partner that has
 * moved on. The candidate helpers leave the master's parameter group at the current point,
 * changing it only when a result is accepted.
 */
#include "annealing/AnnealingPhases.h"

#include <mpi.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/RandomNumbers.h"
#include "core/RunSettings.h"
#include "model/ParallelSchemes.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/ReportWriters.h"

namespace {

// The reply carries the candidate as received, not as clamped, then its
// objective.
void EvaluateItem(ModelABC* model, const double* x, int n, double* reply) {
  model->GetParamGroupPtr()->WriteParams(x);
  std::copy(x, x + n, reply);
  reply[n] = model->Execute();
}

// A task is a candidate's n values; its result n + 1 values.
TaskFarm AnnealingFarm(ModelABC* model, int n) {
  TaskFarm farm;
  farm.work = {n};
  farm.resultSize = n + 1;
  // The model pointer and n are copied into the closure because the farm is returned and outlives
  // this call. work[0] is the single array announced by farm.work.
  farm.evaluate = [model, n](std::vector<std::vector<double>>& work, double* result, bool) {
    EvaluateItem(model, work[0].data(), n, result);
  };
  return farm;
}

}  // namespace

bool RunAnnealingPhase(ModelABC* model, const AnnealingPhase& phase) {
  TaskFarm farm = AnnealingFarm(model, model->GetParamGroupPtr()->GetNumParams());
  farm.budget = phase.budget;
  farm.synchReceives = phase.synchReceives;
  // Capturing phase by reference holds because the farm lives only until RunFarmMaster returns
  // below.
  farm.next = [&phase](int, std::vector<std::vector<double>>& work) {
    phase.generate(work[0].data());
  };
  farm.take = [&phase](int, const double* result, int sender) {
    return phase.take(result, sender);
  };
  return RunFarmMaster(farm);
}

void EvaluateAnnealingItems(ModelABC* model) {
  RunFarmWorker(AnnealingFarm(model, model->GetParamGroupPtr()->GetNumParams()));
}

void SendStartPoints(const std::vector<std::vector<double>>& starts) {
  for (size_t w = 0; w < starts.size(); w++) {
    // starts[w] goes to rank w + 1, since rank 0 is the master: with four processes, starts[0] to
    // starts[2] go to ranks 1 to 3.
    MPI_Send(const_cast<double*>(starts[w].data()), static_cast<int>(starts[w].size()), MPI_DOUBLE,
             static_cast<int>(w) + 1, WORK_TAG, MPI_COMM_WORLD);
  }
}

void ReceiveStartResults(int n, int size, bool synch,
                         const std::function<void(const double* result, int sender)>& take) {
  // One buffer serves all replies, so take must copy whatever it wants to keep before it returns.
  std::vector<double> buffer(static_cast<size_t>(n) + 1, 0.0);
  for (int i = 1; i < size; i++) {
    MPI_Status status;
    // With synch the replies are taken in rank order, which keeps the sequence of take calls
    // repeatable; otherwise the first to arrive is taken. MPI_SOURCE names the real sender in both
    // cases.
    MPI_Recv(buffer.data(), n + 1, MPI_DOUBLE, synch ? i : MPI_ANY_SOURCE, RESULT_TAG,
             MPI_COMM_WORLD, &status);
    take(buffer.data(), status.MPI_SOURCE);
  }
}

void EvaluateStartPoint(ModelABC* model, int n) {
  std::vector<double> x(static_cast<size_t>(n) + 1, 0.0);
  std::vector<double> reply(static_cast<size_t>(n) + 1, 0.0);
  MPI_Status status;
  MPI_Recv(x.data(), n, MPI_DOUBLE, 0, WORK_TAG, MPI_COMM_WORLD, &status);
  // The reply repeats the point, so the master need not remember which point went to which worker.
  EvaluateItem(model, x.data(), n, reply.data());
  MPI_Send(reply.data(), n + 1, MPI_DOUBLE, 0, RESULT_TAG, MPI_COMM_WORLD);
}

float BroadcastProgress(float percent, int maxIter) {
  // The float and the int must fill one double exactly, because the double is only a carrier of
  // eight raw bytes and its numeric value means nothing.
  static_assert(sizeof(float) + sizeof(int) == sizeof(double), "progress record layout");
  double packed = 0.0;
  unsigned char bytes[sizeof(double)];
  std::memcpy(bytes, &percent, sizeof(float));
  std::memcpy(bytes + sizeof(float), &maxIter, sizeof(int));
  std::memcpy(&packed, bytes, sizeof(double));
  // Rank 0's bytes overwrite those of the other processes, so what a worker passes in has no
  // effect and all of them return the same percentage.
  MPI_Bcast(&packed, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD);
  std::memcpy(bytes, &packed, sizeof(double));
  float received = 0.0f;
  std::memcpy(&received, bytes, sizeof(float));
  return received;
}

namespace {

// The start phase of process 0: one perturbed copy of the start point per
// worker (each a perturbation of the previous one), the start point itself
// evaluated here; returns the best objective, whose point is in best and in
// the group.
double StartMaster(const ParallelAnnealing& run, int size) {
  ModelABC* model = run.model;
  ParameterGroup* group = model->GetParamGroupPtr();
  const int n = group->GetNumParams();
  std::vector<double>& best = *run.best;
  // This comes before the group is read, so that a point the warm start puts there becomes the
  // start point.
  if (model->CheckWarmStart()) run.algorithm->WarmStart();
  group->ReadParams(best.data());
  WriteInnerEval(-10, size - 1, '.');
  std::vector<std::vector<double>> starts;
  std::vector<double> x(static_cast<size_t>(n));
  for (int w = 1; w < size; w++) {
    for (int i = 0; i < n; i++) {
      ParameterABC* p = group->GetParamPtr(i);
      const double lwr = p->GetLwrBnd();
      const double upr = p->GetUprBnd();
      // For bounds 0 to 100, a value of 40 and a draw of 0.9, the new value is 40 + 0.1 * 100 *
      // 0.4 = 44, then held inside the bounds.
      x[i] = std::max(lwr,
                      std::min(upr, p->GetEstVal() + 0.1 * (upr - lwr) * (UniformRandom() - 0.5)));
    }
    // The corrections act on the group, so the point is written, corrected and read back. Leaving
    // it in the group is what makes it the base of the next worker's copy.
    group->WriteParams(x.data());
    model->PerformParameterCorrections();
    group->ReadParams(x.data());
    starts.push_back(x);
  }
  SendStartPoints(starts);

  // The group still holds the last worker's point, so the start point has to go back before it is
  // evaluated. The sends came first, which lets the workers compute during this run.
  group->WriteParams(best.data());
  model->PerformParameterCorrections();
  group->ReadParams(best.data());
  double fbest = model->Execute();
  int received = 0;
  ReceiveStartResults(n, size, *run.synch, [&](const double* result, int sender) {
    if (result[n] < fbest) {
      fbest = result[n];
      // best is read back from the group rather than copied from result, so it holds the values as
      // the group stores them.
      group->WriteParams(result);
      group->ReadParams(best.data());
      model->SaveBest(sender);
    }
    WriteInnerEval(++received, size, '.');
  });
  WriteInnerEval(-3, size, '.');
  group->WriteParams(best.data());
  return fbest;
}

}  // namespace

void RunParallelAnnealing(const ParallelAnnealing& run) {
  ModelABC* model = run.model;
  const AnnealingSettings& set = *run.settings;
  const int rank = ProcessNumber();
  const int size = NumProcesses();
  const int n = model->GetParamGroupPtr()->GetNumParams();
  *run.curIter = 0;
  double fbest = 0.0;
  // Every process keeps its own report, the workers' included.
  WriteSetup(model, run.title);
  if (rank == 0) {
    *run.synch = SynchReceives();
    fbest = StartMaster(run, size);
  } else {
    EvaluateStartPoint(model, n);
  }
  MPI_Barrier(MPI_COMM_WORLD);
  if (rank == 0) {
    fbest = run.melt(fbest);
  } else {
    EvaluateAnnealingItems(model);
  }
  MPI_Barrier(MPI_COMM_WORLD);

  STATUS_STRUCT status{};
  if (rank == 0) {
    WriteBanner(model, "iter  obj. function  ", "Convergence Value");
    WriteRecord(model, 0, fbest, *run.convergence);
    status.pct = 0.0f;
    status.maxIter = set.outerIterations;
    status.curIter = 0;
    // One run per process for the start phase plus the melt trials: 4 processes and 100 trials
    // give 104.
    status.numRuns = size + set.numInitialTrials;
    WriteStatus(&status);
  }
  for (int level = 1; level <= set.outerIterations; level++) {
    if (rank != 0) *run.curIter = level;
    if (StopRequested()) break;
    if (rank == 0) {
      fbest = run.level(fbest);
      run.cool();
      WriteRecord(model, level, fbest, *run.convergence);
      *run.curIter = level;
      status.curIter = level;
      status.pct =
          (set.convergenceVal >= *run.convergence)
              ? 100.0f
              : static_cast<float>(level) * 100.0f / static_cast<float>(set.outerIterations);
      // A level hands every worker an item, even beyond its moves.
      status.numRuns += std::max(size - 1, set.innerIterations);
      WriteStatus(&status);
    } else {
      EvaluateAnnealingItems(model);
    }
    // Workers pass a zeroed status and learn the percentage here. At convergence or after the last
    // level it is 100 and all processes leave together, going straight to the final
    // Bookkeep(true).
    const float pct = BroadcastProgress(status.pct, status.maxIter);
    if (pct >= 100.0f) break;
    // Collective where surrogate models keep their books: every process.
    model->Bookkeep(false);
  }
  model->Bookkeep(true);
  if (rank == 0) {
    WriteOptimal(model, fbest);
    // Every process's runs, now that process 0 holds their sum.
    status.numRuns = model->GetCounter();
    WriteStatus(&status);
    WriteAlgMetrics(run.algorithm);
  }
}

void MakeAnnealingCandidate(ModelABC* model, const AnnealingSettings& s,
                            AnnealingCounters* counters,
                            const std::function<void(double phi)>& move, double* buffer) {
  ParameterGroup* group = model->GetParamGroupPtr();
  // Both counts may reach the largest int: their product needs 64 bits.
  const long long moves = static_cast<long long>(s.outerIterations) * s.innerIterations;
  // With 20 levels of 10 moves and 50 candidates already counted, phi is 50 / 200 = 0.25. The
  // count rises only after the move, so the first candidate gets 0.
  const double phi = static_cast<double>(counters->transitions) / static_cast<double>(moves);
  std::vector<double> saved(static_cast<size_t>(group->GetNumParams()));
  group->ReadParams(saved.data());
  move(phi);
  model->PerformParameterCorrections();
  group->ReadParams(buffer);
  counters->transitions++;
  // The candidate has not been judged yet, so the group must return to the current point, from
  // which the next candidate is made.
  group->WriteParams(saved.data());
}

double TakeAnnealingResult(ModelABC* model, double T, AnnealingCounters* counters, double fcur,
                           const double* result) {
  ParameterGroup* group = model->GetParamGroupPtr();
  const int n = group->GetNumParams();
  // A rejected result leaves the group untouched, so its values and the returned fcur still belong
  // together.
  if (!MetropolisAccept(result[n], fcur, T, counters)) return fcur;
  group->WriteParams(result);
  return result[n];
}
