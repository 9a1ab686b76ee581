/*
 * Reads starting points from a section of a text file and measures how far a population still is
 * from agreeing on one value. ReadInitialRows takes the section line by line, turning each word
 * into a number, checking it and converting it to the search space before the row is kept.
 * PopulationConvergence takes the median and leaves the ratio and its special cases to
 * MedianConvergence.
 */
#include "population/InitialRows.h"

#include <cmath>
#include <cstddef>
#include <string>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "stats/StatUtility.h"

const SectionMarkers& InitialRowsSections() {
  static const SectionMarkers markers = {{"BeginInitParams", "EndInitParams"}};
  return markers;
}

std::vector<std::vector<double>> ReadInitialRows(ParameterGroup* group, const char* caller,
                                                 const char* fileName) {
  std::vector<std::vector<double>> rows;
  const int np = group->GetNumParams();
  const char* name = (fileName != nullptr) ? fileName : GetInFileName();
  const SectionMarkers& markers = InitialRowsSections();
  ForEachSectionLine(name, caller, markers[0].first.c_str(), markers[0].second.c_str(),
                     SectionEnd::kContains, [&](char* line) {
                       // A row is stored after its last column passes, so the size plus one is the
                       // 1-based number of the row being read.
                       const int row = static_cast<int>(rows.size()) + 1;
                       std::vector<double> values(static_cast<size_t>(np), 0.0);
                       char word[TEXT_SIZE];
                       int pos = 0;
                       for (int i = 0; i < np; i++) {
                         const int next = ExtractString(line + pos, word);
                         // Moves past the word just read, so that the next column starts where
                         // this one ended.
                         pos += ValidateExtraction(next, i, np, caller);
                         ParameterABC* p = group->GetParamPtr(i);
                         auto refuse = [&](const char* why) {
                           FatalAllF(ERR_PARSE,
                                     "%s, BeginInitParams row %d, column %d (%s): |%s| %s", name,
                                     row, i + 1, p->GetName(), word, why);
                         };
                         double v = 0.0;
                         // v is used only once both status tests have passed; the non-finite case
                         // is tested first to get its own message.
                         const WordStatus status = ParseNumberWord(word, &v);
                         if (status == WordStatus::kNotFinite) refuse("is not a finite number");
                         if (status != WordStatus::kOk) refuse("is not a number");
                         const double converted = p->ConvertInVal(v);
                         if (!std::isfinite(converted)) {
                           refuse("has no finite value in the parameter's transformation");
                         }
                         values[static_cast<size_t>(i)] = converted;
                       }
                       rows.push_back(values);
                     });
  return rows;
}

double PopulationConvergence(std::vector<double> values, double best) {
  // values is this function's own copy, so the caller's order survives whatever CalcMedian does to
  // the array.
  return MedianConvergence(CalcMedian(values.data(), static_cast<int>(values.size())), best);
}

double MedianConvergence(double median, double best) {
  // A population all at its best has converged, a best of 0 too; a median of
  // 0 would divide by 0.
  if (median == best) return 0.0;
  if (median == 0.0) return std::fabs(best);
  // A median of 12 and a best of 10 give 2 / 12, about 0.167. An infinite median gives infinity
  // over infinity, hence the test below.
  const double conv = std::fabs((median - best) / median);
  return std::isnan(conv) ? 1.0 : conv;
}
