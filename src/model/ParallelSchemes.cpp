#include "model/ParallelSchemes.h"

#include <mpi.h>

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
  model->GetParamGroupPtr()->WriteParams(x);
  if (prepare) prepare(j);
  return model->Execute();
}

// One process: one candidate after another, or SuperMUSE when it is on.
void EvaluateSerially(ModelABC* model, const std::vector<double>& candidates, int count, int n,
                      std::vector<double>& results, const PrepareCandidate& prepare) {
  if (!prepare && IsSuperMUSE()) {
    SuperMuseBatch(model, candidates, count, n, results);
    return;
  }
  results.assign(static_cast<size_t>(count), 0.0);
  for (int j = 0; j < count; j++) {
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
  const int slice = count / size + 1;

  m_Block.assign(cells, kBlockFill);
  if (rank == 0) std::copy(candidates.begin(), candidates.begin() + cells, m_Block.begin());
  MPI_Bcast(m_Block.data(), static_cast<int>(cells), MPI_DOUBLE, 0, MPI_COMM_WORLD);
  candidates.assign(m_Block.begin(), m_Block.end());

  m_Slice.assign(static_cast<size_t>(slice), 0.0);
  for (int j = rank, k = 0; j < count; j += size, k++) {
    m_Slice[static_cast<size_t>(k)] =
        Evaluate(model, candidates.data() + static_cast<size_t>(j) * n, j, prepare);
  }
  m_SliceCopy = m_Slice;
  return slice;
}

// Slot k of root's slice is the result of candidate root + k * size.
void StoreSlice(const std::vector<double>& slice, int root, int count, int size) {
  for (size_t k = 0; k < slice.size(); k++) {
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
    MPI_Bcast(m_Slice.data(), slice, MPI_DOUBLE, root, MPI_COMM_WORLD);
    StoreSlice(m_Slice, root, count, size);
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
        MPI_Recv(received.data(), slice, MPI_DOUBLE, MPI_ANY_SOURCE, RESULT_TAG, MPI_COMM_WORLD,
                 &status);
        StoreSlice(received, status.MPI_SOURCE, count, size);
      }
      StoreSlice(m_SliceCopy, 0, count, size);
    } else {
      MPI_Send(m_Slice.data(), slice, MPI_DOUBLE, 0, RESULT_TAG, MPI_COMM_WORLD);
    }
    results = m_AllResults;
    MPI_Barrier(MPI_COMM_WORLD);
    if (rank == 0 && accept) taken = accept();
    MPI_Bcast(&taken, 1, MPI_INT, 0, MPI_COMM_WORLD);
  }
  if (accepted != nullptr) *accepted = taken;
  return StopRequested();
}

namespace {

void SendWork(int worker, int j, const std::vector<double>& candidates, int n, const FarmSpec& spec,
              std::vector<std::vector<double>>& extra) {
  int signal = WORK_SIGNAL;
  MPI_Send(&signal, 1, MPI_INT, worker, CONTROL_TAG, MPI_COMM_WORLD);
  MPI_Send(const_cast<double*>(candidates.data()) + static_cast<size_t>(j) * n, n, MPI_DOUBLE,
           worker, WORK_TAG, MPI_COMM_WORLD);
  if (spec.extraWork.empty()) return;
  if (spec.packExtra) spec.packExtra(j, extra);
  for (size_t m = 0; m < spec.extraWork.size(); m++) {
    MPI_Send(extra[m].data(), spec.extraWork[m], MPI_DOUBLE, worker, WORK_TAG, MPI_COMM_WORLD);
  }
}

void SendTermination(int worker) {
  int signal = TERMINATION_SIGNAL;
  MPI_Send(&signal, 1, MPI_INT, worker, CONTROL_TAG, MPI_COMM_WORLD);
}

std::vector<std::vector<double>> ExtraBuffers(const FarmSpec& spec) {
  std::vector<std::vector<double>> extra;
  for (int s : spec.extraWork) extra.emplace_back(static_cast<size_t>(s > 0 ? s : 0) + 1, 0.0);
  return extra;
}

void FarmMaster(const std::vector<double>& candidates, int count, int n, const FarmSpec& spec,
                std::vector<double>& results) {
  const int size = NumProcesses();
  const int rs = spec.resultSize;
  // Candidates that are never handed out (the run was stopped) keep this.
  for (int j = 0; j < count; j++) results[static_cast<size_t>(j) * rs] = DBL_MAX;

  std::vector<int> assigned(static_cast<size_t>(size), -1);  // -1: holds no task
  std::vector<bool> stopped(static_cast<size_t>(size), false);
  std::vector<std::vector<double>> extra = ExtraBuffers(spec);
  int numStopped = 0;
  int next = 0;

  // A stop seen before a hand-out ends the farm: no further work goes out.
  bool quit = IsQuit();
  for (int w = 1; w < size; w++) {
    if (quit || next >= count) {
      SendTermination(w);
      stopped[static_cast<size_t>(w)] = true;
      numStopped++;
    } else {
      assigned[static_cast<size_t>(w)] = next;
      SendWork(w, next++, candidates, n, spec, extra);
    }
  }

  std::vector<double> result(static_cast<size_t>(rs), 0.0);
  int received = 0;
  int cycle = 0;  // last worker of the fixed receive cycle
  while (numStopped < size - 1) {
    int source = MPI_ANY_SOURCE;
    if (spec.synchReceives) {
      // The cycle passes over workers that hold no task: waiting on one of
      // them would never end.
      do {
        cycle = (cycle % (size - 1)) + 1;
      } while (assigned[static_cast<size_t>(cycle)] < 0);
      source = cycle;
    }
    MPI_Status status;
    MPI_Recv(result.data(), rs, MPI_DOUBLE, source, RESULT_TAG, MPI_COMM_WORLD, &status);
    const int s = status.MPI_SOURCE;
    const int j = assigned[static_cast<size_t>(s)];
    assigned[static_cast<size_t>(s)] = -1;
    WriteInnerEval(++received, count, '.');
    std::copy(result.begin(), result.end(), results.begin() + static_cast<long>(j) * rs);
    if (spec.take) spec.take(j, result.data(), s);

    if (!quit) quit = IsQuit();
    if (quit || next >= count) {
      SendTermination(s);
      stopped[static_cast<size_t>(s)] = true;
      numStopped++;
    } else {
      assigned[static_cast<size_t>(s)] = next;
      SendWork(s, next++, candidates, n, spec, extra);
    }
  }
  WriteInnerEval(-3, count, '.');
}

void FarmWorker(ModelABC* model, int n, const FarmSpec& spec) {
  std::vector<double> x(static_cast<size_t>(n) + 1, 0.0);
  std::vector<std::vector<double>> extra = ExtraBuffers(spec);
  std::vector<double> result(static_cast<size_t>(spec.resultSize), 0.0);
  bool first = true;
  for (;;) {
    int signal = 0;
    MPI_Status status;
    MPI_Recv(&signal, 1, MPI_INT, 0, CONTROL_TAG, MPI_COMM_WORLD, &status);
    if (signal != WORK_SIGNAL) break;
    MPI_Recv(x.data(), n, MPI_DOUBLE, 0, WORK_TAG, MPI_COMM_WORLD, &status);
    for (size_t m = 0; m < spec.extraWork.size(); m++) {
      MPI_Recv(extra[m].data(), spec.extraWork[m], MPI_DOUBLE, 0, WORK_TAG, MPI_COMM_WORLD,
               &status);
    }
    model->GetParamGroupPtr()->WriteParams(x.data());
    if (spec.prepare) spec.prepare(extra, first);
    first = false;
    result[0] = model->Execute();
    if (spec.collect && spec.resultSize > 1) spec.collect(result.data() + 1);
    MPI_Send(result.data(), spec.resultSize, MPI_DOUBLE, 0, RESULT_TAG, MPI_COMM_WORLD);
  }
}

}  // namespace

bool FarmEvaluate(ModelABC* model, const std::vector<double>& candidates, int count, int n,
                  const FarmSpec& spec, std::vector<double>& results) {
  const int size = NumProcesses();
  const int rank = ProcessNumber();
  const int rs = (spec.resultSize > 0) ? spec.resultSize : 1;
  FarmSpec checked = spec;
  checked.resultSize = rs;
  results.assign(static_cast<size_t>(count) * rs, 0.0);

  if (size == 1) {
    // No workers: the process evaluates every candidate itself.
    std::vector<std::vector<double>> extra = ExtraBuffers(checked);
    for (int j = 0; j < count; j++) {
      if (!checked.extraWork.empty() && checked.packExtra) checked.packExtra(j, extra);
      double* result = results.data() + static_cast<size_t>(j) * rs;
      model->GetParamGroupPtr()->WriteParams(candidates.data() + static_cast<size_t>(j) * n);
      if (checked.prepare) checked.prepare(extra, j == 0);
      result[0] = model->Execute();
      if (checked.collect && rs > 1) checked.collect(result + 1);
      if (checked.take) checked.take(j, result, 0);
    }
    return StopRequested();
  }

  if (rank == 0)
    FarmMaster(candidates, count, n, checked, results);
  else
    FarmWorker(model, n, checked);
  MPI_Barrier(MPI_COMM_WORLD);

  if (checked.shareResults) {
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
