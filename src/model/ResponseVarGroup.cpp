/*
 * Builds response variables from sections of the input file and fills them with numbers taken from
 * output files. Each data line becomes a ResponseVar, and its file name is registered with the one
 * ValueExtractor the group shares. ExtractVals and InitializeVals then have that extractor read
 * the files and store one number per variable. Tied variables are parsed after the plain ones,
 * because their sources are looked up by name in this group and handed over as pointers.
 */
#include "model/ResponseVarGroup.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "model/TiedRespVar.h"
#include "parameters/ParameterGroup.h"

namespace {
constexpr const char* kMainBegin = "BeginResponseVars";
constexpr const char* kMainEnd = "EndResponseVars";
constexpr const char* kTiedBegin = "BeginTiedRespVars";
constexpr const char* kTiedEnd = "EndTiedRespVars";
constexpr const char* kTiedOpener = "ResponseVarGroup::InitTiedRespVars";
constexpr const char* kTiedCaller = "ResponseVarGroup::InitTiedRespVars()";
constexpr const char* kOpener = "ResponseVarGroup::InitFromFile";
constexpr const char* kCaller = "ResponseVarGroup::InitFromFile()";
// Name, file name, keyword and line must each be followed by more text; the
// column may end the line.
constexpr int kRequiredItems = 5;

// The data lines of the section; its end is the first line that begins
// with the end marker.
std::vector<std::string> SectionLines(FILE* file, const char* path, const char* begin,
                                      const char* end) {
  // The lines are copied so that the callers can close the file before they parse anything.
  std::vector<std::string> lines;
  ForEachSectionLine(file, path, begin, end, SectionEnd::kBeginsWith,
                     [&lines](char* line) { lines.emplace_back(line); });
  return lines;
}

// GetLine and GetColumn refresh from linked parameters, so the message names the place that fits
// the current parameter values.
void LogRespVarFailure(ResponseVar* rv) {
  LogRecipeFailure("response variable", rv->GetName(), rv->GetFileName(), rv->GetLine(),
                   rv->GetColumn(), rv->GetKeyword(), rv->GetToken());
}
}  // namespace

const SectionMarkers& ResponseVarGroup::Sections() {
  static const SectionMarkers markers = {{kMainBegin, kMainEnd}};
  return markers;
}

const SectionMarkers& ResponseVarGroup::TiedSections() {
  static const SectionMarkers markers = {{kTiedBegin, kTiedEnd}};
  return markers;
}

// The name "Corrections" gives BeginCorrections and EndCorrections; a null name gives plain Begin
// and End.
SectionMarkers ResponseVarGroup::NamedSections(const char* name) {
  const std::string base = (name != nullptr) ? name : "";
  return {{"Begin" + base, "End" + base}};
}

ResponseVarGroup::ResponseVarGroup(ParameterGroup* params) : m_pParamGroup(params) {
  IncCtorCount();
  InitFromFile(GetInFileName());
}

ResponseVarGroup::ResponseVarGroup(const char* name, ParameterGroup* params, bool modelOutput)
    : m_pParamGroup(params), m_bModelOutput(modelOutput) {
  IncCtorCount();
  // The markers must stay in a local variable: InitFromFile receives pointers into these strings
  // and uses them until it returns.
  const SectionMarkers markers = NamedSections(name);
  InitFromFile(GetInFileName(), markers[0].first.c_str(), markers[0].second.c_str());
}

ResponseVarGroup::~ResponseVarGroup() {
  Destroy();
  IncDtorCount();
}

// May run twice, once by an explicit call and again from the destructor. The counts are zeroed
// with the lists because the loops and lookups index by the counts.
void ResponseVarGroup::Destroy() {
  m_pRespVarList.clear();
  m_NumRespVars = 0;
  m_pTiedRespVarList.clear();
  m_NumTiedRespVars = 0;
  m_pExtractor.reset();
}

// Starts over from nothing. Dropping the extractor matters because ParseLine creates a new one
// with the first line's file and only adds files to one that exists.
void ResponseVarGroup::ReadLines(const std::vector<std::string>& lines) {
  m_pRespVarList.clear();
  m_pRespVarList.reserve(lines.size());
  m_NumRespVars = 0;
  m_pExtractor.reset();
  for (const std::string& line : lines) ParseLine(line.c_str());
}

void ResponseVarGroup::ParseLine(const char* text) {
  char name[TEXT_SIZE];
  char file[TEXT_SIZE];
  char keyword[TEXT_SIZE];
  char lineWord[TEXT_SIZE];
  char colWord[TEXT_SIZE];
  char word[TEXT_SIZE];
  int pos = 0;
  int next;

  next = ExtractString(text + pos, name, sizeof(name));
  pos += ValidateExtraction(next, 0, kRequiredItems, kCaller);

  // The position returned here counts from the start of text and so replaces pos below, whereas
  // the one from ExtractString counts from the text it was given and is added. It is -1 when the
  // column ends the line.
  next = ExtractRecipe(text, pos, 1, kRequiredItems, kCaller, file, keyword, lineWord, colWord,
                       sizeof(file));

  // These defaults stand when nothing follows the column: fields separated by blanks, and no
  // output.
  char token = ' ';
  bool print = false;
  if (next != -1) {
    pos = next;
    const char* rest = text + pos;
    // A quoted tab is a blank too.
    const char* quotedBlank = std::strstr(rest, "' '");
    // A blank between quotes is searched for before the text is split into words, since the blank
    // itself separates words.
    if (quotedBlank == nullptr) quotedBlank = std::strstr(rest, "'\t'");
    bool more = true;
    if (quotedBlank != nullptr) {
      token = ' ';
      // Skips the three characters quote, blank, quote, so that the output flag is read next.
      pos = static_cast<int>(quotedBlank - text) + 3;
    } else {
      next = ExtractString(rest, word, sizeof(word));
      // The separator may be quoted or bare: ';' in quotes gives the character between them, and a
      // bare ; gives the first character of the word.
      if ((word[0] == '\'') && (word[1] != '\0') && (word[2] == '\'')) {
        token = word[1];
      } else if (word[0] != '\0') {
        token = word[0];
      }
      if (next == -1)
        more = false;
      else
        pos += next;
    }
    if (more) {
      ExtractString(text + pos, word, sizeof(word));
      // Just the exact word yes turns output on; a missing word or another spelling leaves it off.
      print = (std::strcmp(word, "yes") == 0);
    }
  }

  // A line or column word may name a parameter, whose value then gives the
  // number at each extraction.
  auto recipeNumber = [this, name](const char* word, const char* what, int atLeast) {
    // For a parameter name the number returned here is only a starting value, because GetLine or
    // GetColumn replaces it with the parameter's value. Other words go through RecipeNumber with
    // the smallest number allowed and a subject for its messages.
    if ((m_pParamGroup != nullptr) && ((m_pParamGroup->GetParamPtr(word) != nullptr) ||
                                       (m_pParamGroup->GetTiedParamPtr(word) != nullptr))) {
      return RecipeWordToInt(word);
    }
    const std::string subject = std::string("Response variable ") + name + ", " + what;
    return RecipeNumber(word, subject.c_str(), atLeast);
  };
  // A line offset may be 0, but columns count from 1.
  const int lineNumber = recipeNumber(lineWord, "line", 0);
  const int columnNumber = recipeNumber(colWord, "column", 1);
  auto rv =
      std::make_unique<ResponseVar>(name, file, keyword, lineNumber, columnNumber, token, print);
  if (m_pParamGroup != nullptr) {
    // Each word is looked up both as a parameter and as a tied parameter. A plain number such as 4
    // normally matches neither, the links stay null and the number parsed above remains in force.
    rv->SetLineParam(m_pParamGroup->GetParamPtr(lineWord));
    rv->SetLineTiedParam(m_pParamGroup->GetTiedParamPtr(lineWord));
    rv->SetColumnParam(m_pParamGroup->GetParamPtr(colWord));
    rv->SetColumnTiedParam(m_pParamGroup->GetTiedParamPtr(colWord));
  }

  const std::string user = std::string("response variable ") + name;
  // The first variable's file creates the extractor and later ones are added to it. A group
  // without variables therefore has none, which Extract tests for.
  if (m_pExtractor == nullptr) {
    m_pExtractor = std::make_unique<ValueExtractor>(file, true, 0.0, user.c_str(), m_bModelOutput);
  } else {
    m_pExtractor->Insert(file, user.c_str());
  }
  m_pRespVarList.push_back(std::move(rv));
  m_NumRespVars++;
}

void ResponseVarGroup::InitFromFile(const char* path) {
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) FileOpenFailure(kOpener, path);

  FindToken(file, kMainBegin, path);
  FindToken(file, kMainEnd, path);

  const std::vector<std::string> lines = SectionLines(file, path, kMainBegin, kMainEnd);
  std::fclose(file);
  // An empty section is logged and leaves the group as it was; the tied section is then not read
  // either, as its variables would have no sources.
  if (lines.empty()) {
    LogError(ERR_FILE_IO, "No response variables specified");
    return;
  }
  ReadLines(lines);

  InitTiedRespVars(path);
}

void ResponseVarGroup::InitFromFile(const char* path, const char* beginMarker,
                                    const char* endMarker) {
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) FileOpenFailure(kOpener, path);

  // A named section is optional: without its begin marker the group stays empty, no message is
  // logged, and extraction does nothing. Tied variables are not read for such a group.
  if (!CheckToken(file, beginMarker)) {
    std::fclose(file);
    return;
  }
  const std::vector<std::string> lines = SectionLines(file, path, beginMarker, endMarker);
  std::fclose(file);
  if (lines.empty()) {
    LogError(ERR_FILE_IO, "No response variables specified");
    return;
  }
  ReadLines(lines);
}

void ResponseVarGroup::InitTiedRespVars(const char* path) {
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) FileOpenFailure(kTiedOpener, path);
  if (!CheckToken(file, kTiedBegin)) {
    std::fclose(file);
    return;
  }
  const std::vector<std::string> lines = SectionLines(file, path, kTiedBegin, kTiedEnd);
  std::fclose(file);
  if (lines.empty()) {
    LogError(ERR_FILE_IO, "No tied response variables specified");
    return;
  }
  m_pTiedRespVarList.clear();
  m_pTiedRespVarList.reserve(lines.size());
  m_NumTiedRespVars = 0;
  for (const std::string& line : lines) {
    // Each tied variable joins the list before the next line is parsed, so a later line may use an
    // earlier tied variable as a source. A line cannot name itself or a later one.
    m_pTiedRespVarList.push_back(ParseTiedLine(line.c_str()));
    m_NumTiedRespVars++;
  }
}

// name, n, n source names, type word, coefficients.
std::unique_ptr<RespVarABC> ResponseVarGroup::ParseTiedLine(const char* text) {
  // For example, "total 2 qa qb wsum 0.5 0.5" gives the name total, n = 2, the sources qa and qb
  // and the type wsum; the remaining "0.5 0.5" goes unparsed to the constructor of that type.
  char name[TEXT_SIZE];
  char word[TEXT_SIZE];
  int pos = 0;

  pos += ValidateExtraction(ExtractString(text, name, sizeof(name)), 0, 3, kTiedCaller);
  pos += ValidateExtraction(ExtractString(text + pos, word, sizeof(word)), 0, 3, kTiedCaller);
  const std::string subject = std::string("Tied response variable ") + name + ", count";
  const int n = WordInt(word, subject.c_str());
  // Zero passes this test: linear rejects it below, while wsum receives an empty list.
  if (n < 0) {
    FatalAllF(ERR_FILE_IO, "InitTiedRespVars(): invalid # of response variables (%d) for |%s|", n,
              name);
  }

  std::vector<RespVarABC*> sources;
  for (int i = 0; i < n; i++) {
    const int next = ExtractString(text + pos, word, sizeof(word));
    RespVarABC* source = GetRespVarPtr(word);
    if (source == nullptr) {
      FatalAllF(ERR_FILE_IO, "InitTiedRespVars(): unknown response variable |%s|", word);
    }
    sources.push_back(source);
    // Only the last source may end the line; the missing type then ends
    // the run below.
    pos += ValidateExtraction(next, i, n, kTiedCaller);
    if (next == -1) {
      ValidateExtraction(-1, 0, 2, kTiedCaller);
    }
  }

  const int next = ExtractString(text + pos, word, sizeof(word));
  pos += ValidateExtraction(next, 0, 2, kTiedCaller);
  const char* rest = text + pos;

  std::unique_ptr<RespVarABC> tied;
  if (std::strcmp(word, "linear") == 0) {
    // Linear exists for one or two sources; three or more have to use wsum.
    if (n == 1) {
      tied = std::make_unique<TiedRespVarLin1>(name, sources[0], rest);
    } else if (n == 2) {
      tied = std::make_unique<TiedRespVarLin2>(name, sources[0], sources[1], rest);
    } else {
      FatalAllF(ERR_FILE_IO,
                "InitTiedRespVars(): invalid # of response variables (%d) for type (%s)", n, word);
    }
  } else if (std::strcmp(word, "wsum") == 0) {
    // The array belongs to the local vector and is gone when this function returns; the variables
    // it points to belong to the group and live on.
    tied = std::make_unique<TiedRespVarWsum>(name, sources.data(), n, rest);
  } else {
    FatalAllF(ERR_FILE_IO, "InitTiedRespVars(): unknown relationship type |%s|", word);
  }
  return tied;
}

// Shared body of ExtractVals and InitializeVals; initial chooses which of the two values is
// stored, and the other keeps what it held.
void ResponseVarGroup::Extract(bool initial) {
  if (m_pExtractor == nullptr) return;
  // The files are read once ahead of the loop, so that the variables are all taken from the output
  // of the same run.
  m_pExtractor->ReadOutputFiles();
  for (int i = 0; i < m_NumRespVars; i++) {
    ResponseVar* rv = m_pRespVarList[static_cast<size_t>(i)].get();
    double value = 0.0;
    // Line and column are asked for at every extraction, so a place tied to a parameter moves with
    // it from run to run.
    if (!m_pExtractor->ExtractValue(rv->GetFileName(), rv->GetKeyword(), rv->GetLine(),
                                    rv->GetColumn(), rv->GetToken(), &value)) {
      // A value that cannot be found ends the run with status 1, so the 0.0 set above is not
      // stored in its place.
      LogRespVarFailure(rv);
      ExitProgram(1);
    }
    if (initial)
      rv->SetInitialVal(value);
    else
      rv->SetCurrentVal(value);
  }
}

void ResponseVarGroup::ExtractVals() { Extract(false); }

void ResponseVarGroup::InitializeVals() { Extract(true); }

// Names must match exactly, including case. Plain variables are searched first, so one of them
// hides a tied variable of the same name, and among duplicates the first in the list wins. An
// unknown or null name gives null, which callers must test for.
RespVarABC* ResponseVarGroup::GetRespVarPtr(const char* name) {
  if (name == nullptr) return nullptr;
  for (int i = 0; i < m_NumRespVars; i++) {
    if (std::strcmp(m_pRespVarList[static_cast<size_t>(i)]->GetName(), name) == 0)
      return m_pRespVarList[static_cast<size_t>(i)].get();
  }
  for (int i = 0; i < m_NumTiedRespVars; i++) {
    RespVarABC* tied = m_pTiedRespVarList[static_cast<size_t>(i)].get();
    if ((tied != nullptr) && (std::strcmp(tied->GetName(), name) == 0)) return tied;
  }
  return nullptr;
}

// The index covers plain variables alone, from 0 to the count less one; tied variables are reached
// by name.
RespVarABC* ResponseVarGroup::GetRespVarPtr(int index) {
  if ((index < 0) || (index >= m_NumRespVars)) return nullptr;
  return m_pRespVarList[static_cast<size_t>(index)].get();
}

// Prints current values of the plain variables flagged for output. The same flag test applies in
// every mode, so a header row from mode 3 lines up with the value rows.
void ResponseVarGroup::Write(FILE* file, int mode) {
  for (int i = 0; i < m_NumRespVars; i++) {
    ResponseVar* rv = m_pRespVarList[static_cast<size_t>(i)].get();
    if (rv->GetOutputFlag()) rv->WriteSim(file, mode);
  }
}

// Unlike Write, this ignores the output flag and includes the tied variables, after the plain
// ones.
void ResponseVarGroup::WriteList(FILE* file, int mode) {
  for (int i = 0; i < m_NumRespVars; i++) m_pRespVarList[static_cast<size_t>(i)]->Write(file, mode);
  for (int i = 0; i < m_NumTiedRespVars; i++) {
    RespVarABC* tied = m_pTiedRespVarList[static_cast<size_t>(i)].get();
    if (tied != nullptr) tied->Write(file, mode);
  }
}
