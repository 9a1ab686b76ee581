#include "run/WarmStart.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/Registry.h"
#include "model/EvaluationRecord.h"
#include "parameters/ParameterGroup.h"

namespace {

// A combinatorial parameter records its value, while its estimate is the
// position of that value in its list: the position whose value writes the
// recorded word, or the current one when no value does.
double ComboIndexOf(ParameterABC* param, const std::string& word) {
  const double current = param->GetEstVal();
  double found = current;
  const int last = static_cast<int>(param->GetUprBnd());
  for (int j = 0; j <= last; j++) {
    param->SetEstVal(j);
    if (RecordWord(param) == word) {
      found = j;
      break;
    }
  }
  param->SetEstVal(current);
  return found;
}

bool IsComboParam(const ParameterABC* param) {
  return std::strncmp(param->GetType(), "combinatorial", 13) == 0;
}

}  // namespace

int SimpleWarmStart(int numParams, double* values) {
  if (numParams < 0) numParams = 0;
  ParameterGroup* group = GetGroupFor(numParams);
  std::vector<std::string> names;
  if (group != nullptr) {
    for (int i = 0; i < numParams; i++) names.emplace_back(group->GetParamPtr(i)->GetName());
  }
  const BestRecord best = FindBestRecord(names, numParams);
  if (best.found) {
    for (int i = 0; i < numParams; i++) {
      const std::string& word = best.paramWords[static_cast<size_t>(i)];
      // A word that is not a number (a combinatorial text value) reads as 0.
      const double v = std::atof(word.c_str());
      if (group == nullptr) {
        values[i] = v;
      } else if (IsComboParam(group->GetParamPtr(i))) {
        values[i] = ComboIndexOf(group->GetParamPtr(i), word);
      } else {
        values[i] = group->GetParamPtr(i)->ConvertOutValBack(v);
      }
    }
    values[numParams] = best.objective;
    return best.ownLastRun;
  }
  // Nothing to resume from: hand back the current values so that the caller
  // writing them into the group leaves the parameters as they are.
  if (group != nullptr) {
    std::vector<double> current(group->GetNumParams());
    group->ReadParams(current.data());
    for (int i = 0; i < numParams; i++) values[i] = current[i];
  }
  values[numParams] = std::numeric_limits<double>::max();
  std::printf("Warm start found no recorded evaluation; the current parameter values are kept.\n");
  LogError(ERR_FILE_IO,
           "SimpleWarmStart(): no record line in VorModel*.txt, current parameter values kept");
  return best.ownLastRun;
}
