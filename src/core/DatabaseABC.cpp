/*
 * Derives the text export name of a database and scans the type conversion section, splitting each
 * line into its kind word and the rest, which goes to the caller's callback.
 */
#include "core/DatabaseABC.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"

namespace {
// Only the first six characters of the kind word are compared.
constexpr size_t kKindLen = 6;
}  // namespace

std::string DbaseTextFileName(const char* databaseFile) {
  std::string name = (databaseFile != nullptr) ? databaseFile : "";
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name + ".txt";
}

const SectionMarkers& TypeConversionSections() {
  static const SectionMarkers markers = {{"BeginTypeConversion", "EndTypeConversion"}};
  return markers;
}

bool ReadConversionLines(const char* kind, const char* where,
                         const std::function<void(const char* rest)>& fill) {
  // Always the main input file, never the copy without the surrogate block.
  const char* inFile = GetVorFileName();
  const auto& markers = TypeConversionSections()[0];
  return ForEachSectionLine(inFile, where, markers.first.c_str(), markers.second.c_str(),
                            SectionEnd::kContains, [&](char* line) {
                              char word[TEXT_SIZE];
                              const int next = ExtractString(line, word);
                              // The comparison is case-sensitive and ignores what follows the
                              // sixth character: for "Access", the word "Access2" matches but
                              // "access" does not.
                              if (std::strncmp(word, kind, kKindLen) != 0) {
                                LogError(ERR_FILE_IO, "Unsupported database type");
                                // Leaves only the callback for this line, so the error does not
                                // change the function's result.
                                return;
                              }
                              // A negative offset cannot index the line, so fill gets an empty
                              // string; otherwise rest points into the line itself, not a copy.
                              fill((next < 0) ? "" : line + next);
                            });
}
