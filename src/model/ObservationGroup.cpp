/*
 * Builds the list of observations from an input section, registers their output files with one
 * extractor, and after a model run copies the extracted numbers into the observations. The error
 * setting must be read before the first file is registered, because the extractor receives it when
 * it is created. Slots 0 to m_NumObs - 1 are filled without gaps, and loops stop at that count
 * rather than at the vector's size. The surrogate constructor starts from another group's
 * observations and changes where their computed values come from.
 */
#include "model/ObservationGroup.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/ProgramType.h"
#include "core/RunSettings.h"
#include "core/StringUtility.h"
#include "core/TextSize.h"

namespace {
constexpr const char* kBegin = "BeginObservations";
constexpr const char* kEnd = "EndObservations";
constexpr const char* kCaller = "ObservationGroup()";
// Output file of a surrogate model for the observations its section leaves out.
constexpr const char* kInterpolated = "VorInterpolatedObs.txt";
// Weights at or below this magnitude count as zero.
constexpr double kZeroWeight = 1e-10;

// One data line of the section, parsed.
struct ObsLine {
  // These defaults stand when a line leaves out its trailing fields: blank token, no output, group
  // "none".
  char name[TEXT_SIZE] = "";
  double measured = 0.0;
  double weight = 0.0;
  char file[TEXT_SIZE] = "";
  char keyword[TEXT_SIZE] = "";
  int line = 0;
  int column = 0;
  char token = ' ';
  bool print = false;
  char group[TEXT_SIZE] = "none";
};

// A number of observation name's line; one that is no finite number ends the
// run naming the observation and what is read.
double ObsReal(const char* word, const char* name, const char* what) {
  const std::string subject = std::string("Observation ") + name + ", " + what;
  return WordReal(word, subject.c_str());
}

int ObsRecipeInt(const char* word, const char* name, const char* what, int atLeast) {
  const std::string subject = std::string("Observation ") + name + ", " + what;
  return RecipeNumber(word, subject.c_str(), atLeast);
}

// Fields up to the column must each be followed by more text; the token, the
// output flag and the group may be missing. A surrogate's line has no measured
// value and weight.
void ParseObsLine(const char* text, ObsLine& obs, bool withValues = true) {
  char word[TEXT_SIZE];
  // Offset of the text not yet read. Each step adds the length that ExtractString returned; -1
  // means that the line has ended, which the optional fields test for.
  int pos = 0;
  int next;
  // Ten fields are name, measured value, weight, file, keyword, line, column, token, output flag
  // and group. A surrogate's line lacks the two values, which also moves the recipe's first field
  // from index 3 to 1.
  const int numItems = withValues ? 10 : 8;

  next = ExtractString(text + pos, obs.name, sizeof(obs.name));
  pos += ValidateExtraction(next, 0, numItems, kCaller);

  if (withValues) {
    next = ExtractString(text + pos, word, sizeof(word));
    pos += ValidateExtraction(next, 1, numItems, kCaller);
    obs.measured = ObsReal(word, obs.name, "measured value");

    next = ExtractString(text + pos, word, sizeof(word));
    pos += ValidateExtraction(next, 2, numItems, kCaller);
    obs.weight = ObsReal(word, obs.name, "weight");
  }

  char lineWord[TEXT_SIZE];
  next = ExtractRecipe(text, pos, withValues ? 3 : 1, numItems, kCaller, obs.file, obs.keyword,
                       lineWord, word, sizeof(word));
  // Lines are counted down from the keyword's line; columns from 1.
  obs.line = ObsRecipeInt(lineWord, obs.name, "line", 0);
  obs.column = ObsRecipeInt(word, obs.name, "column", 1);
  if (next == -1) return;
  // ExtractRecipe returns a position in the whole text, not a length, so it replaces pos instead
  // of being added.
  pos = next;

  // A quoted blank or tab would otherwise split into two words.
  while (text[pos] == ' ' || text[pos] == '\t') pos++;
  // The tests run left to right and stop at the first mismatch, so a line that ends after the
  // quote is not read past its terminator. A quoted tab is stored as a blank as well.
  if (text[pos] == '\'' && (text[pos + 1] == ' ' || text[pos + 1] == '\t') &&
      text[pos + 2] == '\'') {
    obs.token = ' ';
    pos += 3;
  } else {
    next = ExtractString(text + pos, word, sizeof(word));
    // A word such as ';' sets the token to the semicolon. Any other word leaves the blank default
    // but is still consumed, so the flag and the group keep their places.
    if (std::strlen(word) == 3 && word[0] == '\'' && word[2] == '\'') obs.token = word[1];
    if (next == -1) return;
    pos += next;
  }

  next = ExtractString(text + pos, word, sizeof(word));
  // Only the exact lower-case word "yes" switches output on.
  obs.print = (std::strcmp(word, "yes") == 0);
  if (next == -1) return;
  pos += next;

  ExtractString(text + pos, word, sizeof(word));
  if (word[0] != '\0') std::snprintf(obs.group, sizeof(obs.group), "%s", word);
}

void LogObsFailure(const Observation* obs) {
  LogRecipeFailure("observation", obs->GetName(), obs->GetFileName(), obs->GetLine(),
                   obs->GetColumn(), obs->GetKeyword(), obs->GetToken());
}
}  // namespace

ObservationGroup::ObservationGroup() {
  IncCtorCount();
  InitFromFile(GetInFileName());
}

ObservationGroup::ObservationGroup(ObservationGroup* source, const char* fileName) {
  IncCtorCount();
  // Unmentioned observations come from the default surrogate output,
  // one line per observation: its name, then its value.
  m_NumObs = source->GetNumObs();
  m_NumGroups = source->GetNumGroups();
  m_pObs.resize(static_cast<size_t>(m_NumObs));
  for (int i = 0; i < m_NumObs; i++) {
    const Observation* from = source->GetObsPtr(i);
    auto copy = std::make_unique<Observation>(from);
    // Default recipe: find the observation's own name as keyword, stay on that line and take
    // column 2. From the line "obs1 4.2" this reads 4.2.
    copy->Reconfigure(kInterpolated, from->GetName(), 0, 2, ' ', false, from->GetGroup());
    copy->SetComputedVal(0.0);
    m_pObs[static_cast<size_t>(i)] = std::move(copy);
  }

  FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) FileOpenFailure("ObservationGroup::Copy CTOR", fileName);
  FindToken(file, kBegin, fileName);
  FindToken(file, kEnd, fileName);
  // This comes before the AddFile calls below, since the first of them passes the setting to the
  // extractor.
  ReadErrorSetting(file);

  // The observations the surrogate's block lists are read from the files and places it gives.
  std::rewind(file);
  FindToken(file, kBegin, fileName);
  for (;;) {
    const std::string line = GetNxtDataLine(file, fileName);
    if (std::strstr(line.c_str(), kEnd) != nullptr) break;
    ObsLine obs;
    ParseObsLine(line.c_str(), obs, false);
    // The copies already carry measured values and weights, so the block just redirects them, in
    // place and in the source's order. A name listed twice keeps the later recipe.
    Observation* target = GetObsPtr(obs.name);
    if (target == nullptr) {
      std::fclose(file);
      FatalAllF(ERR_PARSE, "Unknown observation |%s|, no match in complex model", obs.name);
    }
    target->Reconfigure(obs.file, obs.keyword, obs.line, obs.column, obs.token, obs.print,
                        obs.group);
    AddFile(obs.file, obs.name);
  }
  std::fclose(file);

  // The default output is read only when some observation still comes from it.
  for (int i = 0; i < m_NumObs; i++) {
    if (std::strcmp(m_pObs[static_cast<size_t>(i)]->GetFileName(), kInterpolated) != 0) continue;
    // One registration serves all the observations that share this file, so the loop stops at the
    // first.
    AddFile(kInterpolated, m_pObs[static_cast<size_t>(i)]->GetName());
    break;
  }
}

ObservationGroup::~ObservationGroup() { Destroy(); }

void ObservationGroup::Destroy() {
  // With the counts at zero and the extractor gone, later loops over the group do nothing and
  // ExtractVals returns at once.
  m_pObs.clear();
  m_pExtractor.reset();
  m_NumObs = 0;
  m_NumGroups = 0;
  if (!m_bDestroyed) {
    m_bDestroyed = true;
    IncDtorCount();
  }
}

const SectionMarkers& ObservationGroup::Sections() {
  static const SectionMarkers markers = {{kBegin, kEnd}};
  return markers;
}

KeywordTable ObsErrorSettings::Keywords(ObsErrorSettings* s) {
  KeywordTable table;
  table.Call(
      "OnObsError", {"quit", "<value>"},
      [s](char* line) {
        // The lower-case copy serves the search for "quit" alone; the number is parsed from the
        // original line.
        std::string lower = line;
        MyStrLwr(lower.data());
        s->m_bQuit = (std::strstr(lower.c_str(), "quit") != nullptr);
        // Set before the early returns, so a line with no value behind the keyword fills with 0.
        // "OnObsError -999" turns quitting off and fills with -999.
        s->m_FillVal = 0.0;
        if (s->m_bQuit) return;
        const char* value = TextAfterFirstWord(line);
        double fill = 0.0;
        // The two refusing cases have no break: they count on RefuseWord not returning, as control
        // would otherwise fall through and accept the word.
        switch (ParseNumberWord(value, &fill)) {
          case WordStatus::kMissing:
            return;
          case WordStatus::kMalformed:
            RefuseWord(value, "OnObsError", "is neither quit nor a number");
          case WordStatus::kNotFinite:
            RefuseWord(value, "OnObsError", "is not a finite number");
          case WordStatus::kOk:
            break;
        }
        s->m_FillVal = fill;
      },
      "quit");
  return table;
}

void ObservationGroup::ReadErrorSetting(FILE* file) {
  // Set again on each reading, so that a second InitFromFile does not keep the setting of an
  // earlier file.
  m_bQuit = true;
  m_FillVal = 0.0;
  Keywords(this).TakeEach(file);
}

void ObservationGroup::AddFile(const char* fileName, const char* obsName) {
  // Names the observation on whose behalf the extractor is given the file.
  std::string user = std::string("observation ") + obsName;
  if (m_pExtractor == nullptr) {
    m_pExtractor = std::make_unique<ValueExtractor>(fileName, m_bQuit, m_FillVal, user.c_str());
  } else {
    m_pExtractor->Insert(fileName, user.c_str());
  }
}

int ObservationGroup::InitFromFile(const char* fileName) {
  FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) FileOpenFailure("ObservationGroup::InitFromFile", fileName);

  FindToken(file, kBegin, fileName);
  FindToken(file, kEnd, fileName);

  ReadErrorSetting(file);

  // The lines are gathered first so that their number can size the slots before parsing starts.
  std::vector<std::string> lines;
  ForEachSectionLine(file, fileName, kBegin, kEnd, SectionEnd::kContains,
                     [&lines](char* line) { lines.emplace_back(line); });
  std::fclose(file);
  // Every process reads the same section.
  if (lines.empty()) FatalAllF(ERR_FILE_IO, "No observations specified");

  m_pObs.clear();
  m_pObs.resize(lines.size());
  // Dropping the old extractor makes AddFile build a new one with the setting just read. The
  // zeroed group count below forces a fresh count.
  m_pExtractor.reset();
  m_NumObs = 0;
  m_NumGroups = 0;

  for (const std::string& line : lines) {
    ObsLine obs;
    ParseObsLine(line.c_str(), obs);
    // A zero weight excludes an observation unless its output flag is set: weight 0 with "yes"
    // stays and is still extracted and written. The magnitude is tested, so a weight of -2 stays
    // too.
    if (std::fabs(obs.weight) <= kZeroWeight && !obs.print) {
      LogErrorF(ERR_OBS_WEIGHT,
                "%s has a weight of zero and has been excluded from the calibration", obs.name);
      continue;
    }
    // The slot index is the number kept so far, not the line's number. If the second of three
    // lines is excluded, slots 0 and 1 are filled and slot 2 stays null.
    m_pObs[static_cast<size_t>(m_NumObs)] =
        std::make_unique<Observation>(obs.name, obs.measured, obs.weight, obs.file, obs.keyword,
                                      obs.line, obs.column, obs.token, obs.print, obs.group);
    m_NumObs++;
    AddFile(obs.file, obs.name);
  }

  return GetNumGroups();
}

void ObservationGroup::ExtractVals() {
  // There is no extractor when every line was excluded, and then there is nothing to read.
  if (m_pExtractor == nullptr) return;
  m_pExtractor->ReadOutputFiles();
  for (int i = 0; i < m_NumObs; i++) {
    Observation* obs = m_pObs[static_cast<size_t>(i)].get();
    double value = 0.0;
    if (!m_pExtractor->ExtractValue(obs->GetFileName(), obs->GetKeyword(), obs->GetLine(),
                                    obs->GetColumn(), obs->GetToken(), &value)) {
      LogObsFailure(obs);
      ExitProgram(1);
    }
    obs->SetComputedVal(value);
  }
}

int ObservationGroup::GetNumGroups() {
  // A positive count is the cached answer; zero means not yet counted or no observations.
  if (m_NumGroups > 0) return m_NumGroups;
  int count = 0;
  for (int i = 0; i < m_NumObs; i++) {
    const char* group = m_pObs[static_cast<size_t>(i)]->GetGroup();
    bool seen = false;
    // Looking back at earlier observations counts a group at its first appearance only: groups A,
    // B, A give 2.
    for (int j = 0; j < i && !seen; j++) {
      seen = (std::strcmp(m_pObs[static_cast<size_t>(j)]->GetGroup(), group) == 0);
    }
    if (!seen) count++;
  }
  m_NumGroups = count;
  return m_NumGroups;
}

const char* ObservationGroup::GetGroup(int i) {
  if (m_NumObs <= 0 || i < 0) return nullptr;
  if (i == 0 || GetNumGroups() == 1) return m_pObs[0]->GetGroup();
  int found = 0;
  // Walks the first appearances until number i is reached. With groups A, B, A, C and i = 2, the
  // second A is skipped and C is returned.
  for (int k = 0; k < m_NumObs; k++) {
    const char* group = m_pObs[static_cast<size_t>(k)]->GetGroup();
    bool seen = false;
    for (int j = 0; j < k && !seen; j++) {
      seen = (std::strcmp(m_pObs[static_cast<size_t>(j)]->GetGroup(), group) == 0);
    }
    if (seen) continue;
    if (found == i) return group;
    found++;
  }
  return nullptr;
}

Observation* ObservationGroup::GetObsPtr(int index) {
  // Checked against the count, not the vector's size, because trailing slots can be null.
  if (index < 0 || index >= m_NumObs) return nullptr;
  return m_pObs[static_cast<size_t>(index)].get();
}

Observation* ObservationGroup::GetObsPtr(const char* name) {
  if (name == nullptr) return nullptr;
  for (int i = 0; i < m_NumObs; i++) {
    if (std::strcmp(m_pObs[static_cast<size_t>(i)]->GetName(), name) == 0) {
      return m_pObs[static_cast<size_t>(i)].get();
    }
  }
  return nullptr;
}

// The caller's array must hold at least GetNumObs() entries; WriteObservations takes the same
// order back.
void ObservationGroup::ReadObservations(double* values) {
  for (int i = 0; i < m_NumObs; i++) {
    values[i] = m_pObs[static_cast<size_t>(i)]->GetComputedVal(false, false);
  }
}

void ObservationGroup::WriteObservations(const double* values) {
  for (int i = 0; i < m_NumObs; i++) m_pObs[static_cast<size_t>(i)]->SetComputedVal(values[i]);
}

void ObservationGroup::Write(FILE* file, int mode, double* values) {
  if (AlgIsMultiObjective()) {
    int numGroups = GetNumGroups();
    for (int i = 0; i < numGroups; i++) {
      if (mode == 3) {
        const char* group = GetGroup(i);
        // The padded heading is 12 characters for group names of up to six, the width of a
        // non-negative "%E" value, so headings stand above their numbers. The array must hold one
        // value per group; a null array prints zeros.
        std::fprintf(file, "WSSE(%-6s)  ", (group != nullptr) ? group : "");
      } else {
        std::fprintf(file, "%E  ", (values != nullptr) ? values[i] : 0.0);
      }
    }
  }
  for (int i = 0; i < m_NumObs; i++) {
    const Observation* obs = m_pObs[static_cast<size_t>(i)].get();
    if (obs->GetOutputFlag()) obs->WriteSim(file, mode);
  }
}

void ObservationGroup::WriteList(FILE* file, int mode) {
  // Unlike Write, this ignores the output flag and lists every observation.
  for (int i = 0; i < m_NumObs; i++) m_pObs[static_cast<size_t>(i)]->Write(file, mode);
}

void ObservationGroup::ExcludeObs(const char* name) {
  if (name == nullptr) return;
  for (int i = 0; i < m_NumObs; i++) {
    if (std::strcmp(m_pObs[static_cast<size_t>(i)]->GetName(), name) != 0) continue;
    // This destroys the observation, so pointers to it from GetObsPtr become invalid. The others
    // change slots but not addresses, so pointers to them stay good.
    m_pObs[static_cast<size_t>(i)].reset();
    // Shifting down keeps the order and leaves no null among the counted slots: removing slot 1 of
    // 4 moves slot 2 to 1 and slot 3 to 2.
    for (int j = i; j < m_NumObs - 1; j++) {
      m_pObs[static_cast<size_t>(j)] = std::move(m_pObs[static_cast<size_t>(j + 1)]);
    }
    m_pObs[static_cast<size_t>(m_NumObs - 1)].reset();
    m_NumObs--;
    return;
  }
}
