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

bool ReadConversionLines(const char* kind, const char* where,
                         const std::function<void(const char* rest)>& fill) {
  // Always the main input file, never the copy without the surrogate block.
  const char* inFile = GetVorFileName();
  FILE* file = std::fopen(inFile, "r");
  if (file == nullptr) FileOpenFailure(where, inFile);
  if (!CheckToken(file, "BeginTypeConversion")) {
    std::fclose(file);
    return false;
  }
  FindToken(file, "EndTypeConversion", inFile);
  std::rewind(file);
  FindToken(file, "BeginTypeConversion", inFile);

  for (;;) {
    const std::string line = GetNxtDataLine(file, inFile);
    if (std::strstr(line.c_str(), "EndTypeConversion") != nullptr) break;
    char word[TEXT_SIZE];
    const int next = ExtractString(line.c_str(), word);
    if (std::strncmp(word, kind, kKindLen) != 0) {
      LogError(ERR_FILE_IO, "Unsupported database type");
      continue;
    }
    fill((next < 0) ? "" : line.c_str() + next);
  }
  std::fclose(file);
  return true;
}
