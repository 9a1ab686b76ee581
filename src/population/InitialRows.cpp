#include "population/InitialRows.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "stats/StatUtility.h"

std::vector<std::vector<double>> ReadInitialRows(ParameterGroup* group, const char* caller) {
  std::vector<std::vector<double>> rows;
  const int np = group->GetNumParams();
  const std::string subject = std::string(caller) + " initial value";
  ForEachSectionLine(GetInFileName(), caller, "BeginInitParams", "EndInitParams",
                     SectionEnd::kContains, [&](char* line) {
                       std::vector<double> row(static_cast<size_t>(np), 0.0);
                       char word[TEXT_SIZE];
                       int pos = 0;
                       for (int i = 0; i < np; i++) {
                         const int next = ExtractString(line + pos, word);
                         pos += ValidateExtraction(next, i, np, caller);
                         const double v = InputReal(word, 0.0, subject.c_str());
                         row[static_cast<size_t>(i)] = group->GetParamPtr(i)->ConvertInVal(v);
                       }
                       rows.push_back(row);
                     });
  return rows;
}

double PopulationConvergence(std::vector<double> values, double best) {
  const double median = CalcMedian(values.data(), static_cast<int>(values.size()));
  return std::fabs((median - best) / median);
}
