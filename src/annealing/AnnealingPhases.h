// The master-worker exchange of the parallel annealing phases, on the
// shared task farm. Each annealing candidate is generated from the master's
// current point after the previous result was judged, so the phase hands its
// items out through the farm's next-candidate hook.
//
// The master alone decides to stop: once it sees the stop file it hands out
// no further item and sends every worker the termination signal as its
// result comes in. The caller shares that decision at the next point every
// process reaches.
#ifndef VORLANE_ANNEALING_ANNEALINGPHASES_H
#define VORLANE_ANNEALING_ANNEALINGPHASES_H

#include <functional>
#include <vector>

#include "annealing/AnnealingSchedule.h"

class AlgorithmABC;
class ModelABC;

struct AnnealingPhase {
  // Items of the phase.
  int budget = 0;
  // Results are taken in the fixed cycle of the workers holding an item.
  bool synchReceives = false;
  // Fills the n values of the next item from the master's state.
  std::function<void(double* candidate)> generate;
  // Judges one result (n values, then the objective) from sender; false
  // when the result is dropped and one more item is to be issued instead.
  std::function<bool(const double* result, int sender)> take;
};

// Master: runs the phase on the farm with workers 1 .. size - 1. Returns
// true when it was cut short by the stop file.
bool RunAnnealingPhase(ModelABC* model, const AnnealingPhase& phase);
// Worker: evaluates the items it receives until the termination signal.
void EvaluateAnnealingItems(ModelABC* model);

// The start phase: worker w evaluates starts[w - 1]; the master takes the
// results (in worker order with synch) through take.
void SendStartPoints(const std::vector<std::vector<double>>& starts);
void ReceiveStartResults(int n, int size, bool synch,
                         const std::function<void(const double* result, int sender)>& take);
void EvaluateStartPoint(ModelABC* model, int n);

// What the parallel run of an annealing program adds to the shared frame.
struct ParallelAnnealing {
  AlgorithmABC* algorithm = nullptr;
  ModelABC* model = nullptr;
  const char* title = "";
  const AnnealingSettings* settings = nullptr;
  // The master's best point, filled by the start phase.
  std::vector<double>* best = nullptr;
  bool* synch = nullptr;
  int* curIter = nullptr;
  const double* convergence = nullptr;
  // Master: the melt from the start phase's best objective, and one level;
  // each returns the best objective afterwards.
  std::function<double(double fbest)> melt;
  std::function<double(double fbest)> level;
  // Master: the temperature after a level.
  std::function<void()> cool;
};

// The whole run on several processes: start phase, melt, levels with the
// progress broadcast, the final bookkeeping and process 0's reports. The
// stop decision is shared at the start of each level.
void RunParallelAnnealing(const ParallelAnnealing& run);

// The progress broadcast after a level: percent complete and the maximum
// number of iterations, as the first eight bytes of the progress record.
// Returns the percent complete every process received.
float BroadcastProgress(float percent, int maxIter);

// Master: a level's candidate. move(phi) changes the group's values, phi the
// fraction of the moves handed out so far; the corrected values go to buffer,
// the move is counted and the group gets its values back.
void MakeAnnealingCandidate(ModelABC* model, const AnnealingSettings& s,
                            AnnealingCounters* counters,
                            const std::function<void(double phi)>& move, double* buffer);
// Master: the Metropolis test of a level's result at temperature T; an
// accepted result's values go into the group. Returns the current objective.
double TakeAnnealingResult(ModelABC* model, double T, AnnealingCounters* counters, double fcur,
                           const double* result);

#endif
