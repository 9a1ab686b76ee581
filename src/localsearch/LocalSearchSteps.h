// Steps that Powell's method, steepest descent, Fletcher-Reeves and the
// bisection search share: their section reader, progress record and the
// collective decisions of a job of several processes.
#ifndef VORLANE_LOCALSEARCH_LOCALSEARCHSTEPS_H
#define VORLANE_LOCALSEARCH_LOCALSEARCHSTEPS_H

#include <cstdio>
#include <initializer_list>

class AlgorithmABC;
class ModelABC;

// One keyword of an algorithm section: the line that first contains the
// keyword sets the member from its second word.
struct AlgKeyword {
  const char* keyword;
  double* real;  // exactly one of real and integer is set
  int* integer;
};

// Reads begin ... end of the input file: "Using default algorithm setup."
// when the section is absent; other lines are passed over. The file that
// cannot be opened is fatal (FileOpenFailure with where).
void ReadAlgSection(const char* where, const char* begin, const char* end,
                    std::initializer_list<AlgKeyword> keywords);

void WriteLocalSearchStatus(float pct, int maxIter, int curIter, ModelABC* model);

// The end of a search: the final bookkeeping, the optimal point, the last
// progress record and the metrics report.
void FinishLocalSearch(AlgorithmABC* algorithm, ModelABC* model, double fbest, float pct,
                       int maxIter, int curIter);

// The first lines of a search's metrics: title, iteration limit,
// convergence value, iterations made and evaluations.
void WriteLocalSearchMetricsHead(FILE* file, const char* title, int maxIter, double convergeVal,
                                 int curIter, int algCount);

// Collective: true on every process when every process has finished its own
// independent search (so the searches leave their loops together).
bool AllSearchesDone(bool done);
// Collective: process 0's decision, on every process.
bool RootDecides(bool decision);

#endif
