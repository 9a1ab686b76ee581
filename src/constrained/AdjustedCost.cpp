/*
 * Folds a cost and a constraint penalty into the one number an optimiser minimises, and logs each
 * evaluation as a row of a text file. An objective passes its method to AdjustedCost, takes a file
 * name from DesignLogName and hands both costs to AppendDesignLog.
 */
#include "constrained/AdjustedCost.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "core/Processes.h"
#include "model/ModelCommand.h"

namespace {
// ln(DBL_MAX): from here on e^P overflows.
constexpr double kMaxExponent = 709.782712893384;
}  // namespace

// Indexed directly by the PEN_METH_ constants, so the order must follow their values 0, 1 and 2.
const char* const PenMethMap[3] = {"Additive Penalty Method (APM)",
                                   "Multiplicative Penalty Method (MPM)",
                                   "Exponential Penalty Method (EPM)"};

const char* GetPenMethStr(int method) { return PenMethMap[method]; }

const std::vector<std::pair<std::string, int>>& PenMethWords() {
  static const std::vector<std::pair<std::string, int>> words = {
      {"apm", PEN_METH_APM}, {"mpm", PEN_METH_MPM}, {"epm", PEN_METH_EPM}};
  return words;
}

bool ParsePenMeth(const char* word, int* method) {
  for (const auto& w : PenMethWords()) {
    if (w.first == word) {
      *method = w.second;
      return true;
    }
  }
  return false;
}

double AdjustedCost(double cost, double penalty, int method) {
  // Without this return a feasible negative cost would be lost: max(-5, 0) is 0. With cost 100 and
  // penalty 2 the methods give 102, 300 and about 738.9.
  if (penalty == 0.0) return cost;
  const double larger = (cost > penalty) ? cost : penalty;
  switch (method) {
    case PEN_METH_APM:
      return cost + penalty;
    case PEN_METH_EPM:
      if (penalty >= kMaxExponent) return DBL_MAX;
      return larger * std::exp(penalty);
    case PEN_METH_MPM:
    default:
      return larger * (penalty + 1.0);
  }
}

std::string DesignLogName(const std::string& stem) {
  if (NumProcesses() > 1 && !RunFolderInUse()) {
    // The extra underscore keeps the process number apart from a cost name that ends in a digit:
    // for process 2, "VorGcopOut" gives "VorGcopOut2.txt" and "VorGcopOut_C1" gives
    // "VorGcopOut_C1_2.txt".
    const bool perCost = stem.find('_') != std::string::npos;
    return stem + (perCost ? "_" : "") + std::to_string(ProcessNumber()) + ".txt";
  }
  return stem + ".txt";
}

void AppendDesignLog(const std::string& name, bool truncate, double cost, double penalty,
                     double adjusted) {
  FILE* file = std::fopen(name.c_str(), truncate ? "w" : "a+");
  if (file == nullptr) return;
  if (truncate) std::fprintf(file, "True Cost \tPenalty \tAdjusted Cost\n");
  std::fprintf(file, "%E\t", cost);
  std::fprintf(file, "%E\t", penalty);
  std::fprintf(file, "%E\n", adjusted);
  std::fclose(file);
}
