// What the four solvers of the built-in models share: the search bounds, the
// method section, the guarded squared residual and the two-pass five-point
// interval search that solves one sample.
#ifndef VORLANE_ISOTHERM_ISOTHERMSEARCH_H
#define VORLANE_ISOTHERM_ISOTHERMSEARCH_H

#include <cfloat>
#include <cstdio>
#include <functional>
#include <vector>

#include "core/KeywordTable.h"
#include "core/MatrixRoutines.h"

class IsothermABC;

constexpr int ISO_DEFAULT_BISECTIONS = 50;

// Twice the largest concentration, and 0 or, when q or dq/dc overflows at 0,
// max(1e-10, smallest concentration / 10).
void ISO_SearchBounds(IsothermABC* iso, const double* c, int n, double* lower, double* upper);

// Halvings of the search interval beyond which even the widest interval of
// doubles has shrunk to one point, so that further steps change nothing.
constexpr int ISO_MAX_BISECTIONS = 2100;

// The keyword table of a solver's method section (begin names it).
KeywordTable ISO_MethodKeywords(const char* begin, int* maxBisections);

// MaxBisections of the method section from begin to the line that is exactly
// end; unchanged without a MaxBisections line. False, after logging why, when
// a value is refused.
bool ISO_ReadMaxBisections(const char* text, const char* begin, const char* end,
                           int* maxBisections);

// The square of a residual; the largest finite double when it overflows.
inline double ISO_Squared(double g) {
  const double f = g * g;
  return CheckOverflow(f) ? DBL_MAX : f;
}

// Minimises F on [lower, upper], then on [0, 2 C] with C the sample's
// measured concentration, each pass over maxBisections halvings; the
// first pass wins only with a strictly smaller objective.
double ISO_FivePointSearch(const std::function<double(double)>& F, double lower, double upper,
                           double C, int maxBisections);

// Checks the four markers (method Begin and End, data Begin and End),
// printing the missing ones; false when any is missing.
bool ISO_CheckSolverMarkers(const char* text, const char* methodBegin, const char* methodEnd,
                            const char* dataBegin, const char* dataEnd);

// Reads the n lines "A B D" of the experimental constants; false, after
// printing or logging why, when the count differs, a line lacks a number or
// holds one that its column cannot take.
bool ISO_ReadConstants(const char* text, int n, std::vector<double>* A, std::vector<double>* B,
                       std::vector<double>* D);

// Reads the n concentration rows "name C qo wC wq" into c (the isotherm's
// array), qo, wC and wq; false, after printing or logging why, when the
// count differs, a row lacks a number or holds one that its column cannot
// take.
bool ISO_ReadWeights(const char* text, int n, double* c, std::vector<double>* qo,
                     std::vector<double>* wC, std::vector<double>* wq);

// Opens the isotherm's output file for appending its solver block; a file
// that cannot be opened ends the run.
FILE* ISO_AppendOutput(const char* name);

#endif
