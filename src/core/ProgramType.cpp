#include "core/ProgramType.h"

#include <sys/time.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/RunSettings.h"
#include "core/StringUtility.h"

int gProgChoice = 0;

namespace {
bool gAlgIsMO = false;
bool m_AlgIsMOKnown = false;

constexpr int kDefaultProgram = 10;  // Levenberg-Marquardt

struct ProgramWord {
  const char* word;
  int number;
};

// Tested in this order; the first match wins, so longer words that share a
// prefix with a later one ("ddsau" before "dds") must come first.
const ProgramWord kProgramWords[] = {
    {"geneticalgorithm", 1},
    {"binarygeneticalgorithm", 2},
    {"shuffledcomplexevolution", 27},
    {"bisectionalgorithm", 12},
    {"samplingalgorithm", 13},
    {"particleswarm", 6},
    {"appso", 36},
    {"pso-gml", 8},
    {"simulatedannealing", 3},
    {"discretesimulatedannealing", 4},
    {"vanderbiltsimulatedannealing", 5},
    {"levenberg-marquardt", 10},
    {"gml-ms", 21},
    {"powell", 11},
    {"steepest-descent", 14},
    {"fletcher-reeves", 15},
    {"regressionstatistics", 16},
    {"jacobian", 32},
    {"hessian", 33},
    {"gradient", 34},
    {"modelevaluation", 19},
    {"gridalgorithm", 18},
    {"ddsau", 41},
    {"dds", 20},
    {"paralleldds", 35},
    {"discretedds", 28},
    {"glue", 29},
    {"rejectionsampler", 30},
    {"metropolissampler", 31},
    {"smooth", 37},
    {"padds", 38},
    {"parapadds", 39},
    {"beers", 40},
};

bool WordMatches(const ProgramWord& entry, const char* value) {
  if (entry.number == 6) return std::strstr(value, entry.word) != nullptr;
  size_t len = std::strlen(entry.word);
  if (entry.number == 31) len = 16;
  return std::strncmp(value, entry.word, len) == 0;
}

// The second blank-separated word of a line, cut at PROG_NAME_SIZE - 1
// characters; empty when the line has only one word.
void SecondWord(const char* line, char* value) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(line);
  while ((*p != '\0') && std::isspace(*p)) p++;
  while ((*p != '\0') && !std::isspace(*p)) p++;
  while ((*p != '\0') && std::isspace(*p)) p++;
  int n = 0;
  while ((*p != '\0') && !std::isspace(*p) && (n < PROG_NAME_SIZE - 1)) value[n++] = *p++;
  value[n] = '\0';
}

}  // namespace

int ProgramTypeFromWord(const char* value) {
  if (value == nullptr) return 0;
  for (const ProgramWord& entry : kProgramWords) {
    if (WordMatches(entry, value)) return entry.number;
  }
  return 0;
}

int ReadProgramType() {
  char* name = GetInFileName();
  FILE* file = std::fopen(name, "r");
  if (file == nullptr) FileOpenFailure("ReadProgramType()", name);

  if (!CheckToken(file, "ProgramType")) {
    LogError(ERR_FILE_IO, "No program type, defaulting to Levenberg-Marquardt");
    std::fclose(file);
    gProgChoice = kDefaultProgram;
    return gProgChoice;
  }

  char value[PROG_NAME_SIZE];
  SecondWord(GetCurDataLine(), value);
  MyStrLwr(value);
  MyTrim(value);

  int type = ProgramTypeFromWord(value);
  if (type == 0) {
    LogError(ERR_FILE_IO, "Unknown program type, defaulting to Levenberg-Marquardt");
    type = kDefaultProgram;
  }
  std::fclose(file);
  gProgChoice = type;
  return gProgChoice;
}

void SetProgramType(int type) { gProgChoice = type; }

int GetProgramType() { return gProgChoice; }

bool AlgIsMultiObjective() {
  if (!m_AlgIsMOKnown) {
    gAlgIsMO = (gProgChoice == 37) || (gProgChoice == 38) || (gProgChoice == 39);
    m_AlgIsMOKnown = true;
  }
  return gAlgIsMO;
}

double GetElapsedTics() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

int GetElapsedTime() {
  static const int start = static_cast<int>(std::time(nullptr));
  return static_cast<int>(std::time(nullptr)) - start;
}

long MyTime() { return static_cast<long>(std::time(nullptr)); }
