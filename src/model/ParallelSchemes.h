// The two ways the processes of a job share the evaluation of candidate
// parameter vectors: the synchronous block evaluation (every process
// evaluates a fixed share, the results are broadcast slice by slice) and the
// master-worker task farm (process 0 hands tasks out one at a time and takes
// the results as they come). Every master-worker program runs on the one
// farm below; FarmEvaluate is its form for a set of candidates known before
// it starts.
//
// Each block call and each FarmEvaluate is one collective episode: every
// process calls it with the same count and size, at the same point of its
// program, and it ends with one collective stop test (process 0 tests the
// stop file and broadcasts), so every process returns the same answer. With
// one process no scheme runs: the candidates are evaluated one after
// another, or handed to SuperMUSE when it is enabled.
#ifndef VORLANE_MODEL_PARALLELSCHEMES_H
#define VORLANE_MODEL_PARALLELSCHEMES_H

#include <functional>
#include <vector>

class ModelABC;

// Message tags and control values of the task farm: a task is a control
// message (the work signal) followed by its work messages; a result is one
// message; the termination signal ends a worker's loop.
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

// The task farm. Process 0 (the master) hands one task to each worker
// 1 .. P - 1, then, for every result it takes, the next task to the worker
// that answered. The master alone tests the stop file, before every
// hand-out: once it is seen, or the budget is spent, no further task goes
// out; the tasks out are collected and each worker gets the termination
// signal as soon as it holds none.
struct TaskFarm {
  // Sizes of the work messages of a task (the candidate first).
  std::vector<int> work;
  // Doubles in a result.
  int resultSize = 1;
  // Results are taken in the fixed cycle of workers 1, 2, ..., P - 1,
  // passing over workers that hold no task.
  bool synchReceives = false;
  // Tasks to hand out.
  int budget = 0;
  // Master: the next-candidate hook; fills the work messages of task j
  // (0, 1, ... in the order handed out) from the master's state.
  std::function<void(int j, std::vector<std::vector<double>>& work)> next;
  // Master: takes the result of task j from worker sender; false when the
  // result is dropped and one more task is to be handed out in its place.
  std::function<bool(int j, const double* result, int sender)> take;
  // Worker: evaluates a task into result; first is true for the first task
  // this worker gets from this farm.
  std::function<void(std::vector<std::vector<double>>& work, double* result, bool first)> evaluate;
};

// Master side; returns true when the stop file ended the farm. Collective
// with RunFarmWorker on every other process.
bool RunFarmMaster(const TaskFarm& farm);
// Worker side: evaluates tasks until the termination signal; returns the
// number of tasks it evaluated.
int RunFarmWorker(const TaskFarm& farm);

// Ends the run with a clear message (status 1) when the job has no worker
// process, instead of leaving the master waiting for a result forever.
void RequireFarmWorkers(const char* program);

// What a program adds to FarmEvaluate.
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

// The task farm over count candidates (n values each) that process 0 holds.
// Process 0 receives results (count * resultSize, candidate order);
// candidates left unevaluated because of a stop get the largest double.
// With shareResults every process holds slot 0 of every result. Returns
// true when the run is to stop.
bool FarmEvaluate(ModelABC* model, const std::vector<double>& candidates, int count, int n,
                  const FarmSpec& spec, std::vector<double>& results);

#endif
