// The text-conversion program: runs the Access lines of the conversion
// section once, outside any model evaluation.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "model/AccessConverter.h"
#include "run/EntryPoints.h"

void ConvertToASCII() {
  // Always the main input file, never the copy without the surrogate block.
  const char* inFile = GetVorFileName();
  FILE* file = std::fopen(inFile, "r");
  if (file == nullptr) FileOpenFailure("ConvertToASCII()", inFile);
  FindToken(file, "BeginTypeConversion", inFile);
  FindToken(file, "EndTypeConversion", inFile);
  std::rewind(file);
  FindToken(file, "BeginTypeConversion", inFile);

  for (;;) {
    const std::string line = GetNxtDataLine(file, inFile);
    if (std::strstr(line.c_str(), "EndTypeConversion") != nullptr) break;
    char word[TEXT_SIZE];
    const int next = ExtractString(line.c_str(), word);
    if (std::strncmp(word, "Access", 6) != 0) continue;
    AccessConverter converter;
    converter.Initialize((next < 0) ? "" : line.c_str() + next);
    converter.Convert();
  }
  std::fclose(file);
}
