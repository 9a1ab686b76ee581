// Penalty methods that fold a cost and a constraint penalty into one adjusted
// cost, and the per-evaluation log both constrained objectives keep.
#ifndef VORLANE_CONSTRAINED_ADJUSTEDCOST_H
#define VORLANE_CONSTRAINED_ADJUSTEDCOST_H

#include <string>
#include <utility>
#include <vector>

constexpr int PEN_METH_APM = 0;  // additive
constexpr int PEN_METH_MPM = 1;  // multiplicative
constexpr int PEN_METH_EPM = 2;  // exponential

extern const char* const PenMethMap[3];
const char* GetPenMethStr(int method);
// The words of the penalty methods (lower case), each with its method.
const std::vector<std::pair<std::string, int>>& PenMethWords();
// "apm", "mpm" or "epm" (lower case) into method; false for another word.
bool ParsePenMeth(const char* word, int* method);

// C when P is 0, else C + P, max(C, P)(P + 1) or max(C, P)e^P.
double AdjustedCost(double cost, double penalty, int method);

// Name of a log in the evaluation's folder. When several processes share the
// working folder the process number goes into the name, so that no two
// processes write one file.
std::string DesignLogName(const std::string& stem);
// Appends the row "C\tP\tF" (truncating the file and writing the header
// first when truncate is set). A log that cannot be opened is skipped.
void AppendDesignLog(const std::string& name, bool truncate, double cost, double penalty,
                     double adjusted);

#endif
