/*
 * Spreads model evaluations over MPI processes in two ways. The block scheme deals candidates out
 * in turn, so shares are fixed beforehand; the farm has process 0 send one task at a time and
 * refill a worker when its result arrives, which suits runs of uneven length. Both need all
 * processes to enter the matching calls with the same sizes, and a single process evaluates
 * everything itself. The block buffers are shared by the whole file, so block calls must not nest
 * or run in parallel threads.
 */
#include "model/ParallelSchemes.h"

#include <mpi.h>

#include <algorithm>
#include <cfloat>
#include <vector>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/ProgressWriters.h"
#include "model/SuperMUSE.h"
#include "parameters/ParameterGroup.h"

namespace {

// Buffers of the block scheme, kept from one call to the next.
std::vector<double> m_Block;
std::vector<double> m_Slice;
std::vector<double> m_SliceCopy;
std::vector<double> m_AllResults;

// Fill value of the block before the candidates are packed.
constexpr double kBlockFill = 999.99;

double Evaluate(ModelABC* model, const double* x, int j, const PrepareCandidate& prepare) {
  // The candidate's parameters are written before prepare runs, so prepare can build on them. It
  // receives the candidate's index in the whole block, not in this process's share.
  model->GetParamGroupPtr()->WriteParams(x);
  if (prepare) prepare(j);
  return model->Execute();
}

// One process: one candidate after another, or SuperMUSE when it is on.
void EvaluateSerially(ModelABC* model, const std::vector<double>& candidates, int count, int n,
                      std::vector<double>& results, const PrepareCandidate& prepare) {
  // The batch call has no place for a step per candidate, so a prepare function forces the plain
  // loop.
  if (!prepare && IsSuperMUSE()) {
    SuperMuseBatch(model, candidates, count, n, results);
    return;
  }
  results.assign(static_cast<size_t>(count), 0.0);
  for (int j = 0; j < count; j++) {
    // Candidates lie one after another in a flat array: with n = 3, candidate 2 starts at element
    // 6.
    results[static_cast<size_t>(j)] =
        Evaluate(model, candidates.data() + static_cast<size_t>(j) * n, j, prepare);
  }
}

// Steps shared by both block variants: broadcast the block, evaluate this
// process's share into its slice. Returns the slice size.
int BroadcastAndEvaluateShare(ModelABC* model, std::vector<double>& candidates, int count, int n,
                              const PrepareCandidate& prepare) {
  const int size = NumProcesses();
  const int rank = ProcessNumber();
  const size_t cells = static_cast<size_t>(count) * static_cast<size_t>(n);
  // Large enough for the biggest share and equal everywhere, as the messages need one length. Ten
  // candidates on four processes give 3 slots for shares of 3, 3, 2 and 2; eight give 3 slots with
  // one unused.
  const int slice = count / size + 1;

  m_Block.assign(cells, kBlockFill);
  if (rank == 0) std::copy(candidates.begin(), candidates.begin() + cells, m_Block.begin());
  MPI_Bcast(m_Block.data(), static_cast<int>(cells), MPI_DOUBLE, 0, MPI_COMM_WORLD);
  // Only process 0's candidates count. The others receive them here, so all processes leave with
  // the same candidates.
  candidates.assign(m_Block.begin(), m_Block.end());

  m_Slice.assign(static_cast<size_t>(slice), 0.0);
  // With ten candidates on four processes, process 1 evaluates 1, 5 and 9 into slots 0, 1 and 2.
  for (int j = rank, k = 0; j < count; j += size, k++) {
    m_Slice[static_cast<size_t>(k)] =
        Evaluate(model, candidates.data() + static_cast<size_t>(j) * n, j, prepare);
  }
  // BlockEvaluate receives other slices into m_Slice, so this process's own results need a second
  // place.
  m_SliceCopy = m_Slice;
  return slice;
}

// Slot k of root's slice is the result of candidate root + k * size.
void StoreSlice(const std::vector<double>& slice, int root, int count, int size) {
  for (size_t k = 0; k < slice.size(); k++) {
    // Reverses the dealing: root 1, size 4 and slot 2 give candidate 9. For root 2 the same slot
    // gives 10, which is past ten candidates and thus unused.
    const long j = root + static_cast<long>(k) * size;
    if (j >= count) break;
    m_AllResults[static_cast<size_t>(j)] = slice[k];
  }
}

}  // namespace

bool BlockEvaluate(ModelABC* model, std::vector<double>& candidates, int count, int n,
                   std::vector<double>& results, const PrepareCandidate& prepare) {
  const int size = NumProcesses();
  if (size == 1) {
    EvaluateSerially(model, candidates, count, n, results, prepare);
    return StopRequested();
  }
  const int slice = BroadcastAndEvaluateShare(model, candidates, count, n, prepare);
  m_AllResults.assign(static_cast<size_t>(count), 0.0);
  for (int root = 0; root < size; root++) {
    // Each process is the sender once, and everyone stores every slice, so all end with the full
    // results.
    MPI_Bcast(m_Slice.data(), slice, MPI_DOUBLE, root, MPI_COMM_WORLD);
    StoreSlice(m_Slice, root, count, size);
    // The broadcast overwrote the buffer. Without this, a process whose turn comes later would
    // send another's slice as its own.
    m_Slice = m_SliceCopy;
  }
  results = m_AllResults;
  return StopRequested();
}

bool BlockEvaluateToRoot(ModelABC* model, std::vector<double>& candidates, int count, int n,
                         std::vector<double>& results, const std::function<int()>& accept,
                         int* accepted) {
  const int size = NumProcesses();
  const int rank = ProcessNumber();
  int taken = 0;
  if (size == 1) {
    EvaluateSerially(model, candidates, count, n, results, nullptr);
    if (accept) taken = accept();
  } else {
    const int slice = BroadcastAndEvaluateShare(model, candidates, count, n, nullptr);
    m_AllResults.assign(static_cast<size_t>(count), 0.0);
    if (rank == 0) {
      std::vector<double> received(static_cast<size_t>(slice), 0.0);
      for (int i = 1; i < size; i++) {
        MPI_Status status;
        // Slices are taken in order of arrival; the sender's rank tells which candidates they
        // belong to.
        MPI_Recv(received.data(), slice, MPI_DOUBLE, MPI_ANY_SOURCE, RESULT_TAG, MPI_COMM_WORLD,
                 &status);
        StoreSlice(received, status.MPI_SOURCE, count, size);
      }
      StoreSlice(m_SliceCopy, 0, count, size);
    } else {
      MPI_Send(m_Slice.data(), slice, MPI_DOUBLE, 0, RESULT_TAG, MPI_COMM_WORLD);
    }
    // Only process 0 has the full results; elsewhere this is a vector of zeros.
    results = m_AllResults;
    MPI_Barrier(MPI_COMM_WORLD);
    // Runs after results is filled, so accept can read it. Its count is then broadcast, giving all
    // processes the same number.
    if (rank == 0 && accept) taken = accept();
    MPI_Bcast(&taken, 1, MPI_INT, 0, MPI_COMM_WORLD);
  }
  if (accepted != nullptr) *accepted = taken;
  return StopRequested();
}

namespace {

void SendSignal(int worker, int signal) {
  MPI_Send(&signal, 1, MPI_INT, worker, CONTROL_TAG, MPI_COMM_WORLD);
}

// One buffer per message; the spare element keeps data() valid for a
// message of no values.
std::vector<std::vector<double>> Buffers(const std::vector<int>& sizes) {
  std::vector<std::vector<double>> buffers;
  for (int s : sizes) buffers.emplace_back(static_cast<size_t>(s > 0 ? s : 0) + 1, 0.0);
  return buffers;
}

}  // namespace

bool RunFarmMaster(const TaskFarm& farm) {
  const int size = NumProcesses();
  std::vector<std::vector<double>> work = Buffers(farm.work);
  std::vector<double> result(static_cast<size_t>(farm.resultSize) + 1, 0.0);
  std::vector<int> held(static_cast<size_t>(size), -1);  // task a worker holds; -1: none
  int busy = 0;
  int next = 0;
  int budget = farm.budget;
  bool quit = false;

  // A stop seen before a hand-out ends the farm: no further work goes out.
  auto handOut = [&](int worker) {
    // Once a stop is seen it stays in force, and IsQuit is not asked again.
    if (!quit) quit = IsQuit();
    if (quit || next >= budget) {
      SendSignal(worker, TERMINATION_SIGNAL);
      return;
    }
    if (farm.next) farm.next(next, work);
    // The signal goes first because the worker must know whether work messages follow. MPI_Send
    // returns when its buffer may be reused, so one set of buffers serves all workers.
    SendSignal(worker, WORK_SIGNAL);
    for (size_t m = 0; m < farm.work.size(); m++) {
      MPI_Send(work[m].data(), farm.work[m], MPI_DOUBLE, worker, WORK_TAG, MPI_COMM_WORLD);
    }
    // Results carry no task number, so this entry is what links a worker's answer to its task.
    held[static_cast<size_t>(worker)] = next++;
    busy++;
  };

  // With fewer tasks than workers, the surplus workers are ended here at once.
  for (int w = 1; w < size; w++) handOut(w);
  int turn = 0;  // last worker of the fixed receive cycle
  while (busy > 0) {
    int source = MPI_ANY_SOURCE;
    if (farm.synchReceives) {
      // Waiting on a worker that holds no task would never end.
      do {
        // Cycles through workers 1 to size - 1: with four processes, 3 is followed by 1. The
        // search ends because busy > 0 means that some worker holds a task.
        turn = (turn % (size - 1)) + 1;
      } while (held[static_cast<size_t>(turn)] < 0);
      source = turn;
    }
    MPI_Status status;
    MPI_Recv(result.data(), farm.resultSize, MPI_DOUBLE, source, RESULT_TAG, MPI_COMM_WORLD,
             &status);
    const int sender = status.MPI_SOURCE;
    const int j = held[static_cast<size_t>(sender)];
    held[static_cast<size_t>(sender)] = -1;
    busy--;
    // A refused result does not use up the budget: with a budget of 5 and one refusal, tasks 0 to
    // 5 go out. So farm.next can be asked for numbers beyond the original budget.
    if (farm.take && !farm.take(j, result.data(), sender)) budget++;
    handOut(sender);
  }
  return quit;
}

int RunFarmWorker(const TaskFarm& farm) {
  std::vector<std::vector<double>> work = Buffers(farm.work);
  std::vector<double> result(static_cast<size_t>(farm.resultSize) + 1, 0.0);
  int tasks = 0;
  for (;;) {
    int signal = 0;
    MPI_Status status;
    MPI_Recv(&signal, 1, MPI_INT, 0, CONTROL_TAG, MPI_COMM_WORLD, &status);
    // Any signal other than work ends the loop, and the master sends nothing further to this
    // worker.
    if (signal != WORK_SIGNAL) break;
    // The lengths must equal the master's. MPI keeps messages from one sender with one tag in
    // order, so message m arrives in buffer m.
    for (size_t m = 0; m < farm.work.size(); m++) {
      MPI_Recv(work[m].data(), farm.work[m], MPI_DOUBLE, 0, WORK_TAG, MPI_COMM_WORLD, &status);
    }
    farm.evaluate(work, result.data(), tasks == 0);
    tasks++;
    MPI_Send(result.data(), farm.resultSize, MPI_DOUBLE, 0, RESULT_TAG, MPI_COMM_WORLD);
  }
  return tasks;
}

void RequireFarmWorkers(const char* program) {
  if (NumProcesses() >= 2) return;
  // One process only: the test and the exit involve no other process.
  FatalF(ERR_BAD_ARGS,
         "%s needs at least two processes (one master and at least one worker); start it "
         "with mpirun -np 2 or more",
         program);
}

namespace {

// One candidate with its further work messages: written, prepared, run and
// collected; the objective goes into result[0].
void EvaluateCandidate(ModelABC* model, const FarmSpec& spec, const double* x,
                       const std::vector<std::vector<double>>& extra, bool first, double* result) {
  model->GetParamGroupPtr()->WriteParams(x);
  if (spec.prepare) spec.prepare(extra, first);
  result[0] = model->Execute();
  // The objective occupies the first place, so collect is called only when there is room behind
  // it.
  if (spec.collect && spec.resultSize > 1) spec.collect(result + 1);
}

}  // namespace

bool FarmEvaluate(ModelABC* model, const std::vector<double>& candidates, int count, int n,
                  const FarmSpec& spec, std::vector<double>& results) {
  const int size = NumProcesses();
  const int rank = ProcessNumber();
  // At least one place is needed for the objective. Each candidate has rs places in results: with
  // rs = 3, candidate 2 has its objective at element 6.
  const int rs = (spec.resultSize > 0) ? spec.resultSize : 1;
  FarmSpec checked = spec;
  checked.resultSize = rs;
  results.assign(static_cast<size_t>(count) * rs, 0.0);

  if (size == 1) {
    // No workers: the process evaluates every candidate itself.
    std::vector<std::vector<double>> extra = Buffers(checked.extraWork);
    for (int j = 0; j < count; j++) {
      if (!checked.extraWork.empty() && checked.packExtra) checked.packExtra(j, extra);
      double* result = results.data() + static_cast<size_t>(j) * rs;
      EvaluateCandidate(model, checked, candidates.data() + static_cast<size_t>(j) * n, extra,
                        j == 0, result);
      if (checked.take) checked.take(j, result, 0);
    }
    return StopRequested();
  }

  // A task is the candidate, then the further work messages.
  TaskFarm farm;
  // Message 0 is the candidate, so extra message m travels as work message m + 1.
  farm.work.push_back(n);
  farm.work.insert(farm.work.end(), checked.extraWork.begin(), checked.extraWork.end());
  farm.resultSize = rs;
  farm.synchReceives = checked.synchReceives;
  farm.budget = count;
  if (rank == 0) {
    // Candidates that are never handed out (the run was stopped) keep this.
    for (int j = 0; j < count; j++) results[static_cast<size_t>(j) * rs] = DBL_MAX;
    std::vector<std::vector<double>> extra = Buffers(checked.extraWork);
    int received = 0;
    // Candidates are read on process 0 alone; workers use what they receive.
    farm.next = [&](int j, std::vector<std::vector<double>>& work) {
      const double* x = candidates.data() + static_cast<size_t>(j) * n;
      std::copy(x, x + n, work[0].begin());
      if (checked.extraWork.empty()) return;
      if (checked.packExtra) checked.packExtra(j, extra);
      for (size_t m = 0; m < checked.extraWork.size(); m++) {
        // Copies the stated length, leaving out the spare element of the buffer.
        std::copy(extra[m].begin(), extra[m].begin() + checked.extraWork[m], work[m + 1].begin());
      }
    };
    farm.take = [&](int j, const double* result, int sender) {
      WriteInnerEval(++received, count, '.');
      // Results can arrive in any order; the task number puts each in its candidate's place.
      std::copy(result, result + rs, results.begin() + static_cast<long>(j) * rs);
      if (checked.take) checked.take(j, result, sender);
      // Every result is accepted, so the budget stays at count.
      return true;
    };
    RunFarmMaster(farm);
    WriteInnerEval(-3, count, '.');
  } else {
    farm.evaluate = [&](std::vector<std::vector<double>>& work, double* result, bool first) {
      const std::vector<std::vector<double>> extra(work.begin() + 1, work.end());
      EvaluateCandidate(model, checked, work[0].data(), extra, first, result);
    };
    RunFarmWorker(farm);
  }
  MPI_Barrier(MPI_COMM_WORLD);

  if (checked.shareResults) {
    // Only the objectives are shared. On the workers the collected values stay 0, and without
    // sharing so do the objectives.
    std::vector<double> shared(static_cast<size_t>(count), 0.0);
    if (rank == 0) {
      for (int j = 0; j < count; j++)
        shared[static_cast<size_t>(j)] = results[static_cast<size_t>(j) * rs];
    }
    MPI_Bcast(shared.data(), count, MPI_DOUBLE, 0, MPI_COMM_WORLD);
    for (int j = 0; j < count; j++)
      results[static_cast<size_t>(j) * rs] = shared[static_cast<size_t>(j)];
  }
  return StopRequested();
}
