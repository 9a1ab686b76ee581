// Steps that Powell's method, steepest descent, Fletcher-Reeves and the
// bisection search share: their section reader, progress record and the
// collective decisions of a job of several processes.
#ifndef VORLANE_LOCALSEARCH_LOCALSEARCHSTEPS_H
#define VORLANE_LOCALSEARCH_LOCALSEARCHSTEPS_H

#include <cstdio>

#include "core/KeywordTable.h"

class AlgorithmABC;
class ModelABC;

// Reads the section markers[0] of the input file through table: "Using
// default algorithm setup." when the section is absent. The file that cannot
// be opened is fatal (FileOpenFailure with where).
void ReadLocalSearchSection(const char* where, const KeywordTable& table,
                            const SectionMarkers& markers);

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
