// The two ways the processes of a job share the evaluation of a set of
// candidate parameter vectors: the synchronous block evaluation (every
// process evaluates a fixed share, the results are broadcast slice by slice)
// and the master-worker task farm (process 0 hands candidates out one at a
// time and collects the results as they come). Every candidate is written
// into the model's parameter group and evaluated by ModelABC::Execute.
//
// Each call is one collective episode: every process calls it with the same
// count and size, at the same point of its program. Each ends with one
// collective stop test (process 0 tests the stop file and broadcasts), so
// every process returns the same answer and can leave its loop at the same
// point. With one process no scheme runs: the candidates are evaluated one
// after another, or handed to SuperMUSE when it is enabled.
#ifndef VORLANE_MODEL_PARALLELSCHEMES_H
#define VORLANE_MODEL_PARALLELSCHEMES_H

#include <functional>
#include <vector>

class ModelABC;

// Message tags and control values of the task farm.
constexpr int RESULT_TAG = 1;
constexpr int WORK_TAG = 2;
constexpr int CONTROL_TAG = 3;
constexpr int WORK_SIGNAL = 101;
constexpr int TERMINATION_SIGNAL = 102;

// Called after candidate j was written into the parameter group and before
// the model runs (for example to configure special parameters).
using PrepareCandidate = std::function<void(int j)>;

// Block evaluation. candidates holds count vectors of n values (candidate j,
// value i at j * n + i); process 0's are evaluated and every process gets
// them back. Afterwards every process holds all count results (objectives).
// Returns true when the run is to stop.
bool BlockEvaluate(ModelABC* model, std::vector<double>& candidates, int count, int n,
                   std::vector<double>& results, const PrepareCandidate& prepare = nullptr);

// Block evaluation whose results go to process 0 alone. Process 0 then runs
// accept (its acceptance test over the results) and every process receives
// the count it returns in accepted.
bool BlockEvaluateToRoot(ModelABC* model, std::vector<double>& candidates, int count, int n,
                         std::vector<double>& results, const std::function<int()>& accept,
                         int* accepted);

// What a program adds to the task farm.
struct FarmSpec {
  // Sizes of the work messages that follow the candidate's n values.
  std::vector<int> extraWork;
  // Doubles per result: the objective, then what collect adds.
  int resultSize = 1;
  // Results are taken in the fixed cycle of workers 1, 2, ..., P - 1.
  bool synchReceives = false;
  // Slot 0 of every result is broadcast to all processes at the end.
  bool shareResults = false;
  // Process 0: fills the further work messages of candidate j.
  std::function<void(int j, std::vector<std::vector<double>>& extra)> packExtra;
  // Worker: after the candidate was written, before the model runs; first
  // is true for the first task of the farm on this worker.
  std::function<void(const std::vector<std::vector<double>>& extra, bool first)> prepare;
  // Worker: after the model ran, fills result slots 1 .. resultSize - 1.
  std::function<void(double* extraResults)> collect;
  // Process 0: the result of candidate j arrived from process sender.
  std::function<void(int j, const double* result, int sender)> take;
};

// Task farm. Process 0 holds the count candidates (n values each) and
// receives results (count * resultSize, candidate order) as they arrive;
// candidates left unevaluated because of a stop get the largest double. With
// shareResults every process holds slot 0 of every result. Returns true when
// the run is to stop.
bool FarmEvaluate(ModelABC* model, const std::vector<double>& candidates, int count, int n,
                  const FarmSpec& spec, std::vector<double>& results);

#endif
