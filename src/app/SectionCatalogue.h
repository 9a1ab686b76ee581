// Every section of the input file that is read through a keyword table, with
// the table over settings of its own: the user's guide is held to it, and so
// is every setting's declared range.
#ifndef VORLANE_APP_SECTIONCATALOGUE_H
#define VORLANE_APP_SECTIONCATALOGUE_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/KeywordTable.h"

struct SectionInfo {
  // Empty for the keywords looked up in the whole file.
  SectionMarkers markers;
  // The program-type words whose runs read the section; "" for every run
  // (the whole-file keywords and the model's sections).
  // The files of the built-in models and the front end name instead the
  // model word ("Isotherm()") or "VorlaneIsotherm"; the sections of a
  // constrained objective its ObjectiveFunction word ("gcop", "pato").
  std::vector<std::string> programs;
  // The section's keyword table over fresh default settings.
  std::function<KeywordTable()> table;
};

const std::vector<SectionInfo>& SectionCatalogue();

#endif
