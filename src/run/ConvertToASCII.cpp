// The text-conversion program: runs the Access lines of the conversion
// section once, outside any model evaluation.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/DatabaseABC.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "model/AccessConverter.h"
#include "run/EntryPoints.h"

void ConvertToASCII() {
  // Always the main input file, never the copy without the surrogate block.
  const char* inFile = GetVorFileName();
  const auto& markers = TypeConversionSections()[0];
  FILE* file = std::fopen(inFile, "r");
  if (file == nullptr) FileOpenFailure("ConvertToASCII()", inFile);
  FindToken(file, markers.first.c_str(), inFile);
  // Only the Access lines (by their first six characters) are converted.
  ForEachSectionLine(file, inFile, markers.first.c_str(), markers.second.c_str(),
                     SectionEnd::kContains, [](char* line) {
                       char word[TEXT_SIZE];
                       const int next = ExtractString(line, word);
                       if (std::strncmp(word, "Access", 6) != 0) return;
                       AccessConverter converter;
                       converter.Initialize((next < 0) ? "" : line + next);
                       converter.Convert();
                     });
  std::fclose(file);
}
