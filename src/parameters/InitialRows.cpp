/*
 * Turns each data line of the initial-parameter section into a vector of search-space values in
 * the group's parameter order. ReadInitialRows has ForEachSectionLine call a lambda per line,
 * which walks the line word by word, converts each word through its parameter and appends the
 * finished row; ReadFirstInitialRow runs the same reader and keeps the first row. The group must
 * be filled beforehand, since its parameter count sets the row width.
 */
#include "parameters/InitialRows.h"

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

const SectionMarkers& InitialRowsSections() {
  static const SectionMarkers markers = {{"BeginInitParams", "EndInitParams"}};
  return markers;
}

std::vector<std::vector<double>> ReadInitialRows(ParameterGroup* group, const char* fileName,
                                                 InitialRowsNeed need) {
  std::vector<std::vector<double>> rows;
  const int np = group->GetNumParams();
  const char* name = (fileName != nullptr) ? fileName : GetInFileName();
  // Both pointers stay valid for the whole read because the markers live in a function-local
  // static.
  const char* begin = InitialRowsSections()[0].first.c_str();
  const char* end = InitialRowsSections()[0].second.c_str();
  const bool found = ForEachSectionLine(
      name, "ReadInitialRows", begin, end, SectionEnd::kContains, [&](char* line) {
        const int row = static_cast<int>(rows.size()) + 1;
        std::vector<double> values(static_cast<size_t>(np), 0.0);
        const char* pos = line;
        for (int i = 0; i < np; i++) {
          ParameterABC* p = group->GetParamPtr(i);
          const std::string subject = std::string(name) + ", " + begin + " row " +
                                      std::to_string(row) + ", column " + std::to_string(i + 1) +
                                      " (" + p->GetName() + ")";
          char word[TEXT_SIZE];
          const int next = ExtractString(pos, word);
          // A negative result means the line is used up, so pos moves to its terminator and a
          // further column reads an empty word there instead of the last word again.
          pos = (next < 0) ? pos + std::char_traits<char>::length(pos) : pos + next;
          const double converted = p->ConvertInVal(WordReal(word, subject.c_str()));
          // The word itself can be a finite number and still have no image in the search space, so
          // the converted value is tested separately.
          if (!std::isfinite(converted)) {
            RefuseWord(word, subject.c_str(),
                       "has no finite value in the parameter's transformation");
          }
          values[static_cast<size_t>(i)] = converted;
        }
        rows.push_back(values);
      });
  if (!found && need == InitialRowsNeed::kRequired) MissingTokenFailure(begin, name);
  return rows;
}

std::vector<double> ReadFirstInitialRow(ParameterGroup* group, const char* fileName) {
  const std::vector<std::vector<double>> rows =
      ReadInitialRows(group, fileName, InitialRowsNeed::kRequired);
  if (rows.empty()) {
    FatalAllF(ERR_PARSE, "%s, %s: no row of parameter values", fileName,
              InitialRowsSections()[0].first.c_str());
  }
  return rows[0];
}
