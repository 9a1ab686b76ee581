/*
 * Computes a constrained objective: response variables are extracted from the model output, one of
 * them or several serve as costs, and the summed constraint penalties are folded into each.
 * Construction reads the settings, then resolves the cost names, then reads the constraints, each
 * step needing the response variables set up first. CalcObjFunc uses the first cost alone, while
 * CalcMultiObjFunc fills one value per cost; both log what they compute.
 */
#include "constrained/GenConstrainedOpt.h"

#include <cstring>
#include <string>

#include "constrained/AdjustedCost.h"
#include "constrained/ConstraintsSection.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/RunSettings.h"
#include "core/StringUtility.h"
#include "core/TextSize.h"
#include "model/RespVarABC.h"
#include "model/ResponseVarGroup.h"

namespace {
// Process-wide: the first evaluation of the process truncates the logs.
bool m_bFirstCall = true;
// Kept apart from the flag above because the two evaluation paths write different files, and each
// has to start its own afresh.
bool m_bFirstMultiCall = true;

// What a penalty word that names no method leaves in the setting, for the
// reader to report and undo.
constexpr int kUnknownWord = -1;

bool BeginsWith(const char* line, const char* word) {
  return std::strncmp(line, word, std::strlen(word)) == 0;
}

// The word behind the line's first word, as written.
std::string ValueWord(const char* line) {
  char word[TEXT_SIZE];
  return FirstWordOf(TextAfterFirstWord(line), word, TEXT_SIZE);
}
}  // namespace

GCOP::GCOP(ParameterGroup* group) : m_pParamGroup(group) {
  m_pObsGroup = nullptr;
  SetObjFuncStr("GCOP");
  InitFromFile();
  IncCtorCount();
}

GCOP::~GCOP() { Destroy(); }

void GCOP::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  // The constraints go first, since they hold pointers to response variables that the group owns.
  // The cost pointers are borrowed too and are only cleared.
  m_pConstraints.reset();
  if (m_pRespVarGroup != nullptr) m_pRespVarGroup->Destroy();
  m_pRespVarGroup.reset();
  m_pCostFuncs.clear();
  m_pCost = nullptr;
  IncDtorCount();
}

void GCOP::InitResponseVars() {
  m_pRespVarGroup = std::make_unique<ResponseVarGroup>(m_pParamGroup);
}

const SectionMarkers& GCOPSettings::Sections() {
  static const SectionMarkers markers = {{"BeginGCOP", "EndGCOP"}};
  return markers;
}

KeywordTable GCOPSettings::Keywords(GCOPSettings* s) {
  KeywordTable keywords(Sections()[0].first);
  // An unlisted word is stored as kUnknownWord instead of being refused, which lets InitFromFile
  // name it in the log and restore the former method. CostFunction may be repeated; each line adds
  // a name in file order.
  keywords
      .Choice("PenaltyFunction", &s->m_PenType, PenMethWords(), WordMatch::kEquals,
              std::optional<int>(kUnknownWord))
      .Call(
          "CostFunction", [s](char* line) { s->m_CostFuncNames.push_back(ValueWord(line)); },
          "text");
  return keywords;
}

void GCOP::InitFromFile() {
  InitResponseVars();

  const char* fileName = GetInFileName();
  FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) FileOpenFailure("GCOP::InitFromFile", fileName);
  const char* begin = Sections()[0].first.c_str();
  FindToken(file, begin, fileName);
  // The lines are copied and the file is closed before parsing, as ReadConstraints opens the same
  // file again later.
  std::vector<std::string> lines;
  ForEachSectionLine(file, fileName, begin, Sections()[0].second.c_str(), SectionEnd::kBeginsWith,
                     [&lines](char* line) { lines.emplace_back(line); });
  std::fclose(file);

  for (const std::string& line : lines) {
    if (BeginsWith(line.c_str(), "CostFunction")) m_NumCostFuncs++;
  }
  // Checked before any keyword is applied, so a section without a cost ends the run before other
  // messages appear.
  if (m_NumCostFuncs == 0) FatalAllF(ERR_FILE_IO, "No Cost Function was defined");

  // Each line is told by its beginning.
  const KeywordTable keywords = Keywords(this);
  for (std::string& line : lines) {
    const bool known =
        BeginsWith(line.c_str(), "PenaltyFunction") || BeginsWith(line.c_str(), "CostFunction");
    // Remembers the method in force before this line. After "PenaltyFunction mpm", a line with an
    // unknown word sets -1 and is then undone to 1, so the multiplicative method stays; -1 must
    // never reach GetPenMethStr, which uses it as an index.
    const int method = m_PenType;
    if (!known || !keywords.Take(&line[0])) {
      LogErrorF(ERR_FILE_IO, "GCOP::InitFromFile(): unknown token |%s|", line.c_str());
      continue;
    }
    if (m_PenType == kUnknownWord) {
      LogErrorF(ERR_FILE_IO, "GCOP::InitFromFile() invalid Penalty Function: |%s|",
                KeywordTable::KeywordValue(line.c_str()).c_str());
      m_PenType = method;
    }
  }
  for (const std::string& name : m_CostFuncNames) {
    RespVarABC* rv = m_pRespVarGroup->GetRespVarPtr(name.c_str());
    if (rv == nullptr) {
      FatalAllF(ERR_FILE_IO, "GCOP::InitFromFile(): CostFunction |%s| is not a response variable",
                name.c_str());
    }
    // The first cost listed is the one the single-objective path uses.
    if (m_pCostFuncs.empty()) m_pCost = rv;
    m_pCostFuncs.push_back(rv);
  }

  InitConstraints();
}

void GCOP::InitConstraints() {
  // False limits the section to the capacity and general kinds, so no plume lookup is needed.
  ConstraintOwner owner{"GCOP", false, m_pParamGroup, m_pRespVarGroup.get(), nullptr};
  m_pConstraints = ReadConstraints(owner);
}

double GCOP::AdjustedCostOf(RespVarABC* rv, double* cost, double* penalty) {
  *cost = rv->GetCurrentVal();
  *penalty = SumPenalties(m_pConstraints.get());
  // The raw cost and penalty go back through the pointers because the log shows them beside the
  // adjusted value.
  return AdjustedCost(*cost, *penalty, m_PenType);
}

double GCOP::CalcObjFunc() {
  // Must come first: the cost and the response-based constraints read the values extracted here.
  m_pRespVarGroup->ExtractVals();
  double cost = 0.0, penalty = 0.0;
  const double adjusted = AdjustedCostOf(m_pCost, &cost, &penalty);
  AppendDesignLog(DesignLogName("VorGcopOut"), m_bFirstCall, cost, penalty, adjusted);
  m_bFirstCall = false;
  return adjusted;
}

int GCOP::CalcMultiObjFunc(double* values, int count) {
  // A null array with count -1 asks only for the number of costs; nothing is extracted or logged.
  if (values == nullptr && count == -1) return m_NumCostFuncs;
  m_pRespVarGroup->ExtractVals();
  // A shorter array gets just the first costs, yet the return value is still the full number. The
  // penalty is summed anew for each cost and covers all constraints.
  for (int i = 0; i < count && i < m_NumCostFuncs; i++) {
    RespVarABC* rv = m_pCostFuncs[static_cast<size_t>(i)];
    double cost = 0.0, penalty = 0.0;
    values[i] = AdjustedCostOf(rv, &cost, &penalty);
    // The name comes from the input file: a folder separator in it must not
    // move the log elsewhere.
    std::string stem = std::string("VorGcopOut_") + rv->GetName();
    for (char& c : stem) {
      // A variable named "a/b" logs to the stem "VorGcopOut_a_b".
      if (c == '/' || c == '\\') c = '_';
    }
    AppendDesignLog(DesignLogName(stem), m_bFirstMultiCall, cost, penalty, values[i]);
  }
  // Cleared only after the loop, so that the first call truncates the log of every cost it writes
  // and not just the first one.
  m_bFirstMultiCall = false;
  return m_NumCostFuncs;
}

void GCOP::WriteSetupToFile(FILE* file) {
  std::fprintf(file, "Number of Resp. Vars        : %d\n", m_pRespVarGroup->GetNumRespVars());
  std::fprintf(file, "Number of Tied Resp. Vars   : %d\n", m_pRespVarGroup->GetNumTiedRespVars());
  // The list is walked for its length, so constraints skipped as unknown are not counted.
  std::fprintf(file, "Number of Constraints       : %d\n", CountConstraints(m_pConstraints.get()));
  std::fprintf(file, "Penalty Method              : %s\n", GetPenMethStr(m_PenType));
}

ConstraintABC* GCOP::GetConstraintPtr(const char* name) {
  return FindConstraint(m_pConstraints.get(), name);
}

void GCOP::WriteConstraints(FILE* file, int mode) {
  WriteConstraintList(m_pConstraints.get(), file, mode);
}
