/*
 * Chooses the algorithm of the run from the input file and answers questions about that choice.
 * ReadProgramType collects the settings, normalizes the program word, looks it up in kProgramWords
 * through ProgramTypeFromWord and stores the number in gProgChoice, which the other functions
 * share. SetProgramType replaces the number directly. The choice must be settled before
 * AlgIsMultiObjective is first called, because that answer is kept. Clock helpers for timing stand
 * at the end.
 */
#include "core/ProgramType.h"

#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/Processes.h"
#include "core/RunSettings.h"
#include "core/StringUtility.h"
#include "core/TextSize.h"

int gProgChoice = 0;

namespace {
bool gAlgIsMO = false;
// Once true, gAlgIsMO is returned without looking at gProgChoice again.
bool m_AlgIsMOKnown = false;
// Set when an unknown ProgramType word made the default run.
std::string m_ProgramTypeNote;

constexpr int kDefaultProgram = PROG_LEVMAR;

struct ProgramWord {
  const char* word;
  int number;
};

// Tested in this order; the first match wins, so longer words that share a
// prefix with a later one ("ddsau" before "dds") must come first.
const ProgramWord kProgramWords[] = {
    {"geneticalgorithm", PROG_GA},
    {"binarygeneticalgorithm", PROG_BGA},
    {"shuffledcomplexevolution", PROG_SCEUA},
    {"bisectionalgorithm", PROG_BISECTION},
    {"samplingalgorithm", PROG_SAMPLING},
    {"particleswarm", PROG_PSO},
    {"appso", PROG_APPSO},
    {"pso-gml", PROG_PSO_LEVMAR},
    {"simulatedannealing", PROG_SA},
    {"discretesimulatedannealing", PROG_CSA},
    {"vanderbiltsimulatedannealing", PROG_VSA},
    {"levenberg-marquardt", PROG_LEVMAR},
    {"gml-ms", PROG_GMLMS},
    {"powell", PROG_POWELL},
    {"steepest-descent", PROG_STEEPEST_DESCENT},
    {"fletcher-reeves", PROG_FLETCHER_REEVES},
    {"regressionstatistics", PROG_REGRESSION_STATS},
    {"jacobian", PROG_JACOBIAN},
    {"hessian", PROG_HESSIAN},
    {"gradient", PROG_GRADIENT},
    {"modelevaluation", PROG_MODEL_EVAL},
    {"gridalgorithm", PROG_GRID},
    {"ddsau", PROG_DDSAU},
    {"dds", PROG_DDS},
    {"paralleldds", PROG_PARALLEL_DDS},
    {"discretedds", PROG_DISCRETE_DDS},
    {"glue", PROG_GLUE},
    {"rejectionsampler", PROG_REJECTION_SAMPLER},
    {"metropolissampler", PROG_METROPOLIS},
    {"smooth", PROG_SMOOTH},
    {"padds", PROG_PADDS},
    {"parapadds", PROG_PARA_PADDS},
    {"beers", PROG_BEERS},
};

// Compares only the beginning of the value, so "ddsxyz" still selects PROG_DDS. Two entries
// differ: the PROG_PSO word may stand anywhere in the value, and PROG_METROPOLIS needs only its
// first 16 characters, so "metropolissample" is enough.
bool WordMatches(const ProgramWord& entry, const char* value) {
  if (entry.number == PROG_PSO) return std::strstr(value, entry.word) != nullptr;
  size_t len = std::strlen(entry.word);
  if (entry.number == PROG_METROPOLIS) len = 16;
  return std::strncmp(value, entry.word, len) == 0;
}

}  // namespace

// The comparison is case-sensitive and the table is in lower case, so the caller must lower and
// trim the value first. The result 0 means no match, and ReadProgramType relies on that.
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

  // Every process reads this at start-up: the other keywords of the whole file
  // that the core reads are checked here too, so that a bad value is refused
  // on every process at once.
  RunWideSettings settings;
  RunWideSettings::Keywords(&settings).TakeEach(file);
  std::fclose(file);
  // A missing keyword is only logged; the note stays empty, unlike for an unknown word.
  if (!settings.m_bProgramTypeGiven) {
    LogError(ERR_FILE_IO, "No program type, defaulting to Levenberg-Marquardt");
    gProgChoice = kDefaultProgram;
    return gProgChoice;
  }

  char value[TEXT_SIZE];
  std::snprintf(value, sizeof(value), "%s", settings.m_ProgramType.c_str());
  // Works on a copy, so that the note below can quote the word as the user spelled it.
  MyStrLwr(value);
  MyTrim(value);

  int type = ProgramTypeFromWord(value);
  if (type == 0) {
    LogError(ERR_FILE_IO, "Unknown program type, defaulting to Levenberg-Marquardt");
    // ProgramTypeNote hands this text out later, so the warning can be repeated after the start-up
    // output.
    type = kDefaultProgram;
    // A misspelt word would otherwise show only when the run is over.
    m_ProgramTypeNote = "ProgramType |" + settings.m_ProgramType +
                        "| is unknown: running Levenberg-Marquardt, the default. Valid words:";
    for (const std::string& w : ProgramTypeWords()) m_ProgramTypeNote += " " + w;
    // Every process builds the note, but only process 0 prints it, so it appears once per job.
    if (ProcessNumber() == 0) std::printf("%s\n", m_ProgramTypeNote.c_str());
  }
  gProgChoice = type;
  return gProgChoice;
}

const std::string& ProgramTypeNote() { return m_ProgramTypeNote; }

// The words come in matching order, not sorted, and are copies the caller may change.
std::vector<std::string> ProgramTypeWords() {
  std::vector<std::string> words;
  for (const ProgramWord& entry : kProgramWords) words.emplace_back(entry.word);
  return words;
}

void SetProgramType(int type) { gProgChoice = type; }

int GetProgramType() { return gProgChoice; }

// Works out the answer on the first call and keeps it; a later SetProgramType does not alter it.
bool AlgIsMultiObjective() {
  if (!m_AlgIsMOKnown) {
    gAlgIsMO = (gProgChoice == PROG_SMOOTH) || (gProgChoice == PROG_PADDS) ||
               (gProgChoice == PROG_PARA_PADDS);
    m_AlgIsMOKnown = true;
  }
  return gAlgIsMO;
}

// Wall-clock seconds since the epoch with a microsecond fraction, so 5 s and 250000 us give 5.25.
// Only the difference of two calls is a duration, and a clock adjustment between them shifts it.
double GetElapsedTics() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

int GetElapsedTime() {
  // Set once, on the first call, so elapsed time counts from that call and not from the start of
  // the process.
  static const int start = static_cast<int>(std::time(nullptr));
  return static_cast<int>(std::time(nullptr)) - start;
}

long MyTime() { return static_cast<long>(std::time(nullptr)); }
