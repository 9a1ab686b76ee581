/*
 * Builds the set of decision variables from the input file and carries their values to the model's
 * input files, databases and task arguments. InitFromFile counts and names the parameters, sizes
 * the lists, then fills them section by section; tied and geometry parameters come last because
 * their readers are given the group. Algorithms exchange estimates through ReadParams and
 * WriteParams, and GetSubstitutions turns the current state into name and text pairs that the
 * output methods share. Active parameters fill the front of m_pList without gaps, and the index
 * loops depend on that. Special parameters are loaded by a separate call.
 */
#include "parameters/ParameterGroup.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/DatabaseABC.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/RandomNumbers.h"
#include "core/RunSettings.h"
#include "core/StringUtility.h"
#include "core/TextSize.h"
#include "parameters/ComboParam.h"
#include "parameters/FilePair.h"
#include "parameters/GeomParam.h"
#include "parameters/IntParam.h"
#include "parameters/RealParam.h"
#include "parameters/SpecialParam.h"
#include "parameters/TiedParam.h"

namespace {

// Text written for every name found by the template check.
constexpr const char* CHECK_VALUE_TEXT = "0.00";

// Splits a parameter line into at most maxFields words; a line that ends
// before the required number of fields ends the run with the caller's
// unexpected-end message.
std::vector<std::string> SplitFields(const std::string& line, int required, int maxFields,
                                     const char* caller) {
  std::vector<std::string> fields;
  std::vector<char> word(line.size() + 1);
  const char* p = line.c_str();
  for (int i = 0; i < maxFields; i++) {
    // The buffer is as long as the line, so even a line made of one word fits; the limit on word
    // length is applied afterwards.
    int j = ExtractString(p, word.data(), word.size());
    // Words keep the 320-character limit of the input buffers.
    std::string w(word.data());
    if (w.size() > TEXT_SIZE - 1) w.resize(TEXT_SIZE - 1);
    fields.push_back(w);
    if (j == -1) {
      // The index is that of the last word read: with four required fields, a line ending at index
      // 2 has only three words and is refused, while one ending at index 3 passes.
      if (i < required - 1) ValidateExtraction(-1, i, required, caller);
      break;
    }
    p += j;
  }
  return fields;
}

// A number of parameter name's line; one that is no finite number, or for an
// integer parameter no whole number within the range of an int, ends the run
// naming the parameter and what is read.
double ParamReal(const std::string& word, const std::string& name, const char* what) {
  const std::string subject = "Parameter " + name + ", " + what;
  return WordReal(word.c_str(), subject.c_str());
}

int ParamInt(const std::string& word, const std::string& name, const char* what) {
  const std::string subject = "Parameter " + name + ", " + what;
  return WordInt(word.c_str(), subject.c_str());
}

// Truncation toward zero that cannot overflow.
int TruncToInt(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it.
  if (value != value) return 0;
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

// Reads one line, line feed included; false at the end of the file.
bool ReadLine(FILE* file, std::string* line) {
  line->clear();
  int c;
  while ((c = fgetc(file)) != EOF) {
    line->push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  // A last line without a line feed still counts as a line; only a read that meets the end of the
  // file at once gives false.
  return !line->empty();
}

// Puts an underscore on both sides of each occurrence of the name, so "a K1 b" becomes "a _K1_ b".
void FrameAll(std::string* text, const std::string& name) {
  if (name.empty()) return;
  const std::string framed = "_" + name + "_";
  size_t at = 0;
  while ((at = text->find(name, at)) != std::string::npos) {
    text->replace(at, name.size(), framed);
    // The search resumes behind the framed text. Resuming at the same place would find the name
    // inside its own frame and never finish.
    at += framed.size();
  }
}

bool StartsWith(const char* text, const char* prefix) {
  return strncmp(text, prefix, strlen(prefix)) == 0;
}

}  // namespace

// Replaces names in one pass from left to right, and inserted text is not searched again. With a
// -> b and b -> 2, "ab" gives "b2", where one replacement after the other would give "22". If
// several names match at one position, the earliest in the list wins.
std::string SubstituteNames(const std::string& text,
                            const std::vector<std::pair<std::string, std::string>>& subs) {
  // Candidates by first character, in list order, so each position tests only
  // the names that can start there.
  std::vector<std::vector<size_t>> byFirst(256);
  for (size_t k = 0; k < subs.size(); k++) {
    // Empty names are left out because they would match everywhere without advancing. The cast
    // keeps characters above 127 from becoming negative indices.
    if (!subs[k].first.empty()) byFirst[static_cast<unsigned char>(subs[k].first[0])].push_back(k);
  }
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    bool replaced = false;
    for (size_t k : byFirst[static_cast<unsigned char>(text[i])]) {
      const std::string& name = subs[k].first;
      // Near the end of the text compare sees only what is left, so a longer name is unequal and
      // nothing is read past the end.
      if (text.compare(i, name.size(), name) == 0) {
        out += subs[k].second;
        i += name.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

ParameterGroup::ParameterGroup(FilePair* filePairs) : m_pFilePairs(filePairs) {
  InitFromFile(GetInFileName());
  IncCtorCount();
}

ParameterGroup::~ParameterGroup() { Destroy(); }

// Runs its body once, so an explicit call followed by the destructor counts a single destruction.
// The counts are zeroed with the lists, which leaves the index loops nothing to visit.
void ParameterGroup::Destroy() {
  if (m_Destroyed) return;
  m_Destroyed = true;
  m_pSpecial.clear();
  m_pGeom.clear();
  m_pTied.clear();
  m_pList.clear();
  m_pExcl.clear();
  m_ParamNameList.clear();
  m_NumParams = m_NumTied = m_NumGeom = m_NumSpecial = m_NumExcluded = 0;
  IncDtorCount();
}

// The order of the steps matters. The count sizes the lists, and the names must be known before
// InitRealParams, since extracting an initial value needs the whole name list. The ordinary
// parameters must exist before the tied and geometry readers receive the group.
void ParameterGroup::InitFromFile(const char* fileName) {
  m_NumParams = 0;
  m_bExtracted = false;
  const int count = CountParams(fileName);
  if (count == 0) FatalAllF(ERR_FILE_IO, "No parameters specified");
  m_ParamNameList.assign(count, std::string());
  GetParameterNames(fileName);
  m_pList.clear();
  m_pList.resize(count);
  m_pExcl.clear();
  // One slot per parameter, so ExcludeParam can move every one of them without growing the list.
  m_pExcl.resize(count);
  InitRealParams(fileName);
  InitIntParams(fileName);
  InitComboParams(fileName);
  InitTiedParams(fileName);
  InitGeomParams(fileName);
}

// Counts one parameter per data line over the real, integer and combinatorial sections. These are
// the sections whose Init methods fill m_pList, so a new kind stored there has to be counted here
// too.
int ParameterGroup::CountParams(const char* fileName) const {
  int count = 0;
  auto add = [&count](const std::string&) { count++; };
  ForEachSectionLine(fileName, "CountParams()", kBeginParams, kEndParams, SectionEnd::kContains,
                     add);
  ForEachSectionLine(fileName, "CountParams()", kBeginIntegerParams, kEndIntegerParams,
                     SectionEnd::kContains, add);
  ForEachSectionLine(fileName, "CountParams()", kBeginCombinatorialParams, kEndCombinatorialParams,
                     SectionEnd::kContains, add);
  return count;
}

// Visits the sections in the same order as CountParams and the Init methods, so a name has the
// index its parameter gets in m_pList. The index i runs on across the three sections.
void ParameterGroup::GetParameterNames(const char* fileName) {
  size_t i = 0;
  auto take = [this, &i](const std::string& line) {
    if (i >= m_ParamNameList.size()) return;
    char word[TEXT_SIZE];
    ExtractString(line.c_str(), word, sizeof(word));
    m_ParamNameList[i++] = word;
  };
  ForEachSectionLine(fileName, "GetParameterNames()", kBeginParams, kEndParams,
                     SectionEnd::kContains, take);
  ForEachSectionLine(fileName, "GetParameterNames()", kBeginIntegerParams, kEndIntegerParams,
                     SectionEnd::kContains, take);
  ForEachSectionLine(fileName, "GetParameterNames()", kBeginCombinatorialParams,
                     kEndCombinatorialParams, SectionEnd::kContains, take);
}

// Taking the first free slot keeps the parameters in the order they are read and packed from index
// 0, as the loops up to m_NumParams require.
int ParameterGroup::GetNextEmptyParamIdx() {
  for (size_t i = 0; i < m_pList.size(); i++) {
    if (!m_pList[i]) return static_cast<int>(i);
  }
  LogError(ERR_ARR_BNDS, "GetNextEmptyParamIdx() : array is filled!");
  if (m_pList.empty()) m_pList.resize(1);
  return 0;
}

void ParameterGroup::InitRealParams(const char* fileName) {
  m_bExtracted = false;
  ForEachSectionLine(
      fileName, "InitRealParams()", kBeginParams, kEndParams, SectionEnd::kContains,
      [this](const std::string& line) {
        std::vector<std::string> f = SplitFields(line, 4, 8, "InitRealParams()");
        // The default is chosen by position: a line with only the four required fields gets "none"
        // for fields 4 to 6 and "free" for field 7.
        const char* defaults[8] = {"", "", "", "", "none", "none", "none", "free"};
        while (f.size() < 8) f.push_back(defaults[f.size()]);
        const std::string& name = f[0];
        const std::string& init = f[1];
        const double lwr = ParamReal(f[2], name, "lower bound");
        const double upr = ParamReal(f[3], name, "upper bound");
        const bool isRandom = (init == "random");
        const bool isExtract = (init == "extract");
        const bool fixed = (f[7] != "free");

        double v = 0.0;
        bool extracted = false;
        if (isRandom) {
          // The draw is scaled with the bounds as written in the input file, because the
          // constructor takes its initial value in those units.
          v = lwr + (upr - lwr) * SignedUniformRandom();
        } else if (isExtract) {
          extracted = ExtractInitialValue(name.c_str(), fixed, &v);
          if (!extracted) {
            LogError(ERR_FILE_IO,
                     "Coundn't extract parameter value. Dafaulting to random assignment.");
            v = lwr + (upr - lwr) * SignedUniformRandom();
          }
        } else {
          v = ParamReal(init, name, "initial value");
        }

        const int idx = GetNextEmptyParamIdx();
        auto param = std::make_unique<RealParam>(name.c_str(), v, lwr, upr, f[4].c_str(),
                                                 f[5].c_str(), f[6].c_str(), f[7].c_str());
        if (isRandom) {
          const double L = param->GetLwrBnd();
          const double U = param->GetUprBnd();
          // A random parameter draws a second time, now between the bounds in the search space,
          // and this draw becomes the estimate. The first one only served as the constructor's
          // initial value.
          param->SetEstVal(L + (U - L) * SignedUniformRandom());
        } else if (isExtract) {
          // The extracted number is the value the model reads; a random fallback is
          // an input-file value. Either is brought into the search space first.
          param->SetEstVal(extracted ? param->ConvertModelVal(v) : param->ConvertInVal(v));
          m_bExtracted = true;
        }
        m_pList[idx] = std::move(param);
        m_NumParams++;
      });
}

void ParameterGroup::InitIntParams(const char* fileName) {
  ForEachSectionLine(fileName, "InitIntParams()", kBeginIntegerParams, kEndIntegerParams,
                     SectionEnd::kContains, [this](const std::string& line) {
                       std::vector<std::string> f = SplitFields(line, 4, 4, "InitIntParams()");
                       const int lwr = ParamInt(f[2], f[0], "lower bound");
                       const int upr = ParamInt(f[3], f[0], "upper bound");
                       int v = 0;
                       if (f[1] == "random") {
                         const double u = SignedUniformRandom();
                         // The difference is taken in double, since the span between two int
                         // bounds can exceed the int range. Bounds 2 and 10 with u = 0.7 give 7.6,
                         // which is truncated to 7.
                         v = TruncToInt(lwr + (static_cast<double>(upr) - lwr) * u);
                       } else {
                         // Only "random" is a keyword for integer parameters; any other word has
                         // to be a whole number.
                         v = ParamInt(f[1], f[0], "initial value");
                       }
                       const int idx = GetNextEmptyParamIdx();
                       m_pList[idx] = std::make_unique<IntParam>(f[0].c_str(), v, lwr, upr);
                       m_NumParams++;
                     });
}

void ParameterGroup::InitComboParams(const char* fileName) {
  ForEachSectionLine(
      fileName, "InitComboParams()", kBeginCombinatorialParams, kEndCombinatorialParams,
      SectionEnd::kContains, [this](const std::string& line) {
        const char* caller = "InitComboParams()";
        std::vector<char> name(line.size() + 1);
        std::vector<char> type(line.size() + 1);
        const char* p = line.c_str();
        int j = ExtractString(p, name.data(), name.size());
        j = ValidateExtraction(j, 0, 3, caller);
        p += j;
        j = ExtractString(p, type.data(), type.size());
        j = ValidateExtraction(j, 1, 3, caller);
        // Everything after the type word goes to the constructor unparsed, so the layout of the
        // remaining fields is up to each combinatorial class.
        const char* rest = p + j;
        std::string nm(name.data());
        if (nm.size() > TEXT_SIZE - 1) nm.resize(TEXT_SIZE - 1);

        std::unique_ptr<ParameterABC> param;
        if (strcmp(type.data(), "real") == 0) {
          param = std::make_unique<ComboDblParam>(nm.c_str(), rest);
        } else if (strcmp(type.data(), "integer") == 0) {
          param = std::make_unique<ComboIntParam>(nm.c_str(), rest);
        } else if (strcmp(type.data(), "string") == 0) {
          param = std::make_unique<ComboStrParam>(nm.c_str(), rest);
        } else {
          // This call has to end the run: param is still null here, and the code below would store
          // it and count it as a parameter.
          FatalAllF(ERR_FILE_IO, "InitComboParams(): unknown combinatorial type |%s|", type.data());
        }
        const int idx = GetNextEmptyParamIdx();
        m_pList[idx] = std::move(param);
        m_NumParams++;
      });
}

// Runs after the ordinary parameters are in place because the reader receives this group. The
// count is taken from the list afterwards, so the two agree.
void ParameterGroup::InitTiedParams(const char* fileName) {
  ReadTiedParams(fileName, this, m_pTied);
  m_NumTied = static_cast<int>(m_pTied.size());
}

void ParameterGroup::InitGeomParams(const char* fileName) {
  ReadGeomParams(fileName, this, m_pGeom);
  m_NumGeom = static_cast<int>(m_pGeom.size());
}

// InitFromFile does not call this, so the special list stays empty until a caller asks for it with
// a file name.
void ParameterGroup::InitSpecialParams(const char* fileName) {
  ReadSpecialParams(fileName, m_pSpecial);
  m_NumSpecial = static_cast<int>(m_pSpecial.size());
}

void ParameterGroup::GetSpecialConstraints(double* values) const {
  ::GetSpecialConstraints(m_pSpecial, values);
}
void ParameterGroup::ConfigureSpecialParams(double bestCost, const double* values) {
  ::ConfigureSpecialParams(m_pSpecial, bestCost, values);
}
// The leading :: in this wrapper and its neighbours selects the free function. Without it the name
// would resolve to the member itself, whose parameters do not fit the call.
void ParameterGroup::EnableSpecialParams() { ::EnableSpecialParams(m_pSpecial); }

bool ParameterGroup::FixGeometry() { return ::FixGeometry(m_pGeom); }

// Tries the file pairs in list order and stops at the first one that yields a number. When none
// does, *value is left as it was and the caller falls back to a random value.
bool ParameterGroup::ExtractInitialValue(const char* name, bool fixed, double* value) const {
  std::vector<const char*> names;
  // The pointers refer to strings owned by m_ParamNameList, which must not change while they are
  // in use.
  for (const std::string& n : m_ParamNameList) names.push_back(n.c_str());
  for (FilePair* pair = m_pFilePairs; pair != nullptr; pair = pair->GetNext()) {
    FilePipe* pipe = pair->GetPipe();
    if (ExtractParameter(name, pipe->GetTemplateFileName(), pipe->GetModelInputFileName(), fixed,
                         value, names.data(), static_cast<int>(names.size())))
      return true;
  }
  return false;
}

// The array needs room for m_NumParams values. They are search-space estimates in list order, the
// layout WriteParams takes back.
void ParameterGroup::ReadParams(double* values) const {
  for (int i = 0; i < m_NumParams; i++) values[i] = m_pList[i]->GetEstVal();
}

double ParameterGroup::WriteParams(const double* values) {
  double violation = 0.0;
  for (int i = 0; i < m_NumParams; i++) violation += m_pList[i]->SetEstVal(values[i]);
  return violation;
}

// Searches the active parameters only; one moved away by ExcludeParam gives nullptr.
ParameterABC* ParameterGroup::GetParamPtr(const char* name) const {
  for (int i = 0; i < m_NumParams; i++) {
    if (strcmp(m_pList[i]->GetName(), name) == 0) return m_pList[i].get();
  }
  return nullptr;
}

TiedParamABC* ParameterGroup::GetTiedParamPtr(const char* name) const {
  for (const auto& tied : m_pTied) {
    if (tied != nullptr && strcmp(tied->GetName(), name) == 0) return tied.get();
  }
  return nullptr;
}

// The number tells the caller what kind of object the pointer refers to: 1 for an ordinary
// parameter, 2 for a tied one, 0 with a null pointer when neither list has the name. An ordinary
// parameter takes precedence over a tied one of the same name.
META_PARAMETER ParameterGroup::GetMetaParam(const char* name) const {
  ParameterABC* param = GetParamPtr(name);
  if (param != nullptr) return META_PARAMETER{param, 1};
  TiedParamABC* tied = GetTiedParamPtr(name);
  if (tied != nullptr) return META_PARAMETER{tied, 2};
  return META_PARAMETER{nullptr, 0};
}

void ParameterGroup::CheckBounds() const {
  for (int i = 0; i < m_NumParams; i++) {
    const ParameterABC* p = m_pList[i].get();
    // Equal bounds pass, which allows a parameter with a single possible value.
    if (p->GetUprBnd() < p->GetLwrBnd()) {
      FatalAllF(ERR_FILE_IO,
                "Parameter (%s) has incorrect bounds (upper bound less than lower bound)\n",
                p->GetName());
    }
  }
}

// Takes a parameter out of the search but keeps it alive in m_pExcl, because GetSubstitutions must
// still supply its value to the model. An unknown name changes nothing.
void ParameterGroup::ExcludeParam(const char* name) {
  for (int i = 0; i < m_NumParams; i++) {
    if (strcmp(m_pList[i]->GetName(), name) != 0) continue;
    ParameterABC* p = m_pList[i].get();
    // The estimate is frozen at the middle of the search-space bounds. It passes through
    // SetEstVal, so an integer parameter with bounds 1 and 4 gets 2.5 rounded to 3.
    p->SetEstVal((p->GetLwrBnd() + p->GetUprBnd()) / 2.0);
    m_pExcl[m_NumExcluded++] = std::move(m_pList[i]);
    // Closes the gap: removing B from A, B, C leaves A, C and an empty last slot. Later parameters
    // move down by one, so indices and value arrays obtained before the call no longer match.
    for (int j = i; j + 1 < m_NumParams; j++) m_pList[j] = std::move(m_pList[j + 1]);
    m_pList[m_NumParams - 1].reset();
    m_NumParams--;
    return;
  }
}

void ParameterGroup::Write(FILE* file, int mode) const {
  for (int i = 0; i < m_NumParams; i++) m_pList[i]->Write(file, mode);
  // The other modes print ordinary parameters only, so headers and value columns line up with the
  // array handled by ReadParams.
  if (mode == WRITE_DBG || mode == WRITE_OPT) {
    for (const auto& tied : m_pTied) tied->Write(file, mode);
  }
  if (mode == WRITE_DBG) {
    for (const auto& shape : m_pGeom) shape->Write(file, mode);
  }
}

// Collects the current text of every name to be replaced, excluded parameters included, since
// their names still stand in the model files. The order of the list matters to SubstituteNames,
// which prefers earlier entries.
std::vector<std::pair<std::string, std::string>> ParameterGroup::GetSubstitutions(
    bool withSpecial) const {
  std::vector<std::pair<std::string, std::string>> subs;
  char text[TEXT_SIZE];
  auto add = [&subs, &text](const ParameterABC* p) {
    // The buffer is shared by all entries, so it is emptied first; otherwise a parameter that
    // writes nothing would inherit the text of the one before.
    text[0] = '\0';
    p->GetValAsStr(text);
    subs.emplace_back(p->GetName(), text);
  };
  for (int i = 0; i < m_NumParams; i++) add(m_pList[i].get());
  for (int i = 0; i < m_NumExcluded; i++) add(m_pExcl[i].get());
  for (const auto& tied : m_pTied) {
    text[0] = '\0';
    tied->GetValAsStr(text);
    subs.emplace_back(tied->GetName(), text);
  }
  for (const auto& shape : m_pGeom) {
    // A shape's text grows with its vertices.
    std::vector<char> shapeText(static_cast<size_t>(shape->GetValStrSize()) + 10, '\0');
    shape->GetValAsStr(shapeText.data());
    subs.emplace_back(shape->GetName(), shapeText.data());
  }
  if (withSpecial) {
    for (const auto& special : m_pSpecial) {
      text[0] = '\0';
      special->GetValAsStr(text);
      subs.emplace_back(special->GetName(), text);
    }
  }
  return subs;
}

// Lists active, tied and geometry names for the two checks below. Excluded and special parameters
// are not part of it.
std::vector<std::string> ParameterGroup::GetCheckedNames() const {
  std::vector<std::string> names;
  for (int i = 0; i < m_NumParams; i++) names.emplace_back(m_pList[i]->GetName());
  for (const auto& tied : m_pTied) names.emplace_back(tied->GetName());
  for (const auto& shape : m_pGeom) names.emplace_back(shape->GetName());
  return names;
}

void ParameterGroup::SubIntoFile(FilePipe* pipe) const {
  pipe->SetWorkingText(SubstituteNames(pipe->GetWorkingText(), GetSubstitutions(true)).c_str());
  pipe->StringToFile();
}

void ParameterGroup::SubIntoDbase(DatabaseABC* chain) const {
  for (const auto& sub : GetSubstitutions(true))
    WriteDatabaseParameter(chain, sub.first.c_str(), sub.second.c_str());
}

void ParameterGroup::WriteDatabaseParameter(DatabaseABC* chain, const char* name,
                                            const char* text) const {
  // Every converter is offered the value, also after one has taken it.
  bool taken = false;
  for (DatabaseABC* db = chain; db != nullptr; db = db->GetNext()) {
    // WriteParameter is called before the flag is considered; testing taken first would skip the
    // remaining converters.
    if (db->WriteParameter(name, text)) taken = true;
  }
  if (taken) return;
  LogErrorF(ERR_PRM_MISMATCH, "Parameter |%s| not found in list of database entries!", name);
}

// Writes one line of alternating names and values, for example "K1 2.5 K2 7" followed by blanks
// and a line feed.
void ParameterGroup::WriteSuperMuseArgs(FILE* file) const {
  // Special parameters are not task arguments.
  for (const auto& sub : GetSubstitutions(false))
    fprintf(file, "%s %s ", sub.first.c_str(), sub.second.c_str());
  fprintf(file, " \n");
}

void ParameterGroup::CheckTemplateFiles(FilePair* list) const {
  // Each name goes to the first template that holds it; every template is
  // then written in one pass, so no "0.00" is searched for names again.
  std::vector<FilePipe*> pipes;
  for (FilePair* pair = list; pair != nullptr; pair = pair->GetNext())
    pipes.push_back(pair->GetPipe());
  // Entry k holds the replacements for pipes[k], so the two vectors must keep the same length and
  // order.
  std::vector<std::vector<std::pair<std::string, std::string>>> perPipe(pipes.size());
  for (const std::string& name : GetCheckedNames()) {
    bool found = false;
    for (size_t k = 0; k < pipes.size() && !found; k++) {
      // This is a plain substring search: K1 would also be found inside K10. CheckMnemonics is the
      // method that rejects such pairs of names.
      if (strstr(pipes[k]->GetWorkingText(), name.c_str()) != nullptr) {
        perPipe[k].emplace_back(name, CHECK_VALUE_TEXT);
        found = true;
      }
    }
    if (!found) {
      LogErrorF(ERR_FILE_IO, "Parameter |%s| not found in any template file", name.c_str());
    }
  }
  for (size_t k = 0; k < pipes.size(); k++) {
    pipes[k]->SetWorkingText(SubstituteNames(pipes[k]->GetWorkingText(), perPipe[k]).c_str());
    pipes[k]->StringToFile();
  }
}

// Substitution does not look at word boundaries, so no name may be part of another: with K1 = 5, a
// K10 in a template could become 50. All clashes are logged before the run ends, which shows the
// user the full list at once.
void ParameterGroup::CheckMnemonics() const {
  const std::vector<std::string> names = GetCheckedNames();
  bool failed = false;
  for (size_t p = 0; p < names.size(); p++) {
    // Both orders of a pair are tested because containment works in one direction only. Two
    // identical names are reported twice.
    for (size_t q = 0; q < names.size(); q++) {
      if (p == q) continue;
      if (names[q].find(names[p]) != std::string::npos) {
        LogErrorF(ERR_PRM_NAME, "|%s| is a substring of |%s|", names[p].c_str(), names[q].c_str());
        failed = true;
      }
    }
  }
  // Every process builds the same group and meets the same names.
  if (failed) ExitProgramAll(1);
}

// The length includes the line feed but no terminator, so a buffer for fgets needs one more
// character: "ab" plus a line feed gives 3. The file is left at its start, whatever its position
// was before.
int GetMaxLineSize(FILE* file) {
  int longest = 0;
  int length = 0;
  int c;
  rewind(file);
  while ((c = fgetc(file)) != EOF) {
    length++;
    if (c == '\n') {
      if (length > longest) longest = length;
      length = 0;
    }
  }
  // Covers a last line that ends without a line feed.
  if (length > longest) longest = length;
  rewind(file);
  return longest;
}

// Recovers a parameter's number by comparing a template with the model input file made from it,
// line by line. The first line that yields a readable number ends the search. If a file cannot be
// opened or no line fits, the result is false and *value is untouched.
bool ExtractParameter(const char* name, const char* templateFile, const char* modelInputFile,
                      bool /*fixed*/, double* value, const char* const* names, int numNames) {
  FILE* tpl = fopen(templateFile, "r");
  if (tpl == nullptr) return false;
  FILE* mdl = fopen(modelInputFile, "r");
  if (mdl == nullptr) {
    fclose(tpl);
    return false;
  }

  // Names framed in the template line: the whole list, or the wanted name alone.
  std::vector<std::string> framedNames;
  if (numNames > 0) {
    // Empty names are dropped because one would match at any position in the loop below without
    // moving T forward, and the loop would not end.
    for (int i = 0; i < numNames; i++)
      if (names[i] != nullptr && names[i][0] != '\0') framedNames.emplace_back(names[i]);
  } else {
    framedNames.emplace_back(name);
  }

  bool found = false;
  std::string tLine;
  std::string mLine;
  // Lines are paired by position, so both files need the same line structure up to the parameter.
  // Reading stops with the shorter file.
  while (!found && ReadLine(tpl, &tLine) && ReadLine(mdl, &mLine)) {
    // Equal lines hold no replaced name, so there is no number to recover.
    if (tLine == mLine) continue;
    // The frame makes a name and the number in its place differ from the first character on, even
    // where they begin alike, as with a name 1K and a number 12.
    for (const std::string& n : framedNames) FrameAll(&tLine, n);
    if (tLine.find(name) == std::string::npos) continue;

    std::vector<char> tBuf(tLine.begin(), tLine.end());
    tBuf.push_back('\0');
    std::vector<char> mBuf(mLine.begin(), mLine.end());
    mBuf.push_back('\0');
    MyStrDiff(tBuf.data(), mBuf.data());
    // The names must stand bare again, because the tests below compare the start of the buffer
    // with the plain name.
    for (const std::string& n : framedNames) MyStrUnProtect(tBuf.data(), n.c_str());

    char* T = tBuf.data();
    char* M = mBuf.data();
    bool match = StartsWith(T, name);
    // Steps over other parameters that stand before the wanted one. With T = "K1 K2", M = "1.5
    // 2.5" and K2 wanted, K1 and 1.5 are skipped, then the blank they share, and T now starts with
    // K2 and M with 2.5. Each round removes a name from T, so the loop ends.
    while (!match && numNames > 0) {
      const std::string* lead = nullptr;
      for (const std::string& n : framedNames) {
        if (StartsWith(T, n.c_str())) {
          lead = &n;
          break;
        }
      }
      if (lead == nullptr) break;
      while (*M != '\0' && IsNumeric(*M)) M++;
      T += lead->size();
      while (*T != '\0' && *M != '\0' && *T == *M) {
        T++;
        M++;
      }
      MyTrim(T);
      MyTrim(M);
      match = StartsWith(T, name);
    }
    // The name can still turn up on a later line, so a line that does not fit is passed over.
    if (!match) continue;

    char number[TEXT_SIZE];
    int k = 0;
    // Stops one short of the buffer size to leave room for the terminator.
    while (k < TEXT_SIZE - 1 && M[k] != '\0' && IsNumeric(M[k])) {
      number[k] = M[k];
      k++;
    }
    number[k] = '\0';
    // Signs and letters that make no number ("e", "-") extract nothing.
    double v = 0.0;
    if (ParseReal(number, &v) != NumberStatus::kOk) continue;
    *value = v;
    found = true;
  }
  // The loop has no return inside it, so both files are closed here whether or not a number was
  // found.
  fclose(tpl);
  fclose(mdl);
  return found;
}
