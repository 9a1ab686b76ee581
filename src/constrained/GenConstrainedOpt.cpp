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
bool m_bFirstMultiCall = true;

bool BeginsWith(const char* line, const char* word) {
  return std::strncmp(line, word, std::strlen(word)) == 0;
}
}  // namespace

GCOP::GCOP(ParameterGroup* group) : m_PenType(PEN_METH_MPM), m_pParamGroup(group) {
  m_pObsGroup = nullptr;
  SetObjFuncStr("GCOP");
  InitFromFile();
  IncCtorCount();
}

GCOP::~GCOP() { Destroy(); }

void GCOP::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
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

void GCOP::InitFromFile() {
  InitResponseVars();

  const char* fileName = GetInFileName();
  FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) FileOpenFailure("GCOP::InitFromFile", fileName);
  FindToken(file, "BeginGCOP", fileName);
  FindToken(file, "EndGCOP", fileName);

  std::vector<std::string> lines;
  std::rewind(file);
  FindToken(file, "BeginGCOP", fileName);
  for (;;) {
    const char* line = GetNxtDataLine(file, fileName);
    if (BeginsWith(line, "EndGCOP")) break;
    lines.emplace_back(line);
  }
  std::fclose(file);

  for (const std::string& line : lines) {
    if (BeginsWith(line.c_str(), "CostFunction")) m_NumCostFuncs++;
  }
  if (m_NumCostFuncs == 0) FatalAllF(ERR_FILE_IO, "No Cost Function was defined");

  for (const std::string& line : lines) {
    char first[TEXT_SIZE];
    char value[TEXT_SIZE] = {0};
    const int next = ExtractString(line.c_str(), first);
    if (next != -1) ExtractString(line.c_str() + next, value);
    if (BeginsWith(line.c_str(), "PenaltyFunction")) {
      MyStrLwr(value);
      if (!ParsePenMeth(value, &m_PenType)) {
        LogErrorF(ERR_FILE_IO, "GCOP::InitFromFile() invalid Penalty Function: |%s|", value);
      }
    } else if (BeginsWith(line.c_str(), "CostFunction")) {
      RespVarABC* rv = m_pRespVarGroup->GetRespVarPtr(value);
      if (rv == nullptr) {
        FatalAllF(ERR_FILE_IO, "GCOP::InitFromFile(): CostFunction |%s| is not a response variable",
                  value);
      }
      if (m_pCostFuncs.empty()) m_pCost = rv;
      m_pCostFuncs.push_back(rv);
    } else {
      LogErrorF(ERR_FILE_IO, "GCOP::InitFromFile(): unknown token |%s|", line.c_str());
    }
  }

  InitConstraints();
}

void GCOP::InitConstraints() {
  ConstraintOwner owner{"GCOP", false, m_pParamGroup, m_pRespVarGroup.get(), nullptr};
  m_pConstraints = ReadConstraints(owner);
}

double GCOP::AdjustedCostOf(RespVarABC* rv, double* cost, double* penalty) {
  *cost = rv->GetCurrentVal();
  *penalty = SumPenalties(m_pConstraints.get());
  return AdjustedCost(*cost, *penalty, m_PenType);
}

double GCOP::CalcObjFunc() {
  m_pRespVarGroup->ExtractVals();
  double cost = 0.0, penalty = 0.0;
  const double adjusted = AdjustedCostOf(m_pCost, &cost, &penalty);
  AppendDesignLog(DesignLogName("VorGcopOut"), m_bFirstCall, cost, penalty, adjusted);
  m_bFirstCall = false;
  return adjusted;
}

int GCOP::CalcMultiObjFunc(double* values, int count) {
  if (values == nullptr && count == -1) return m_NumCostFuncs;
  m_pRespVarGroup->ExtractVals();
  for (int i = 0; i < count && i < m_NumCostFuncs; i++) {
    RespVarABC* rv = m_pCostFuncs[static_cast<size_t>(i)];
    double cost = 0.0, penalty = 0.0;
    values[i] = AdjustedCostOf(rv, &cost, &penalty);
    // The name comes from the input file: a folder separator in it must not
    // move the log elsewhere.
    std::string stem = std::string("VorGcopOut_") + rv->GetName();
    for (char& c : stem) {
      if (c == '/' || c == '\\') c = '_';
    }
    AppendDesignLog(DesignLogName(stem), m_bFirstMultiCall, cost, penalty, values[i]);
  }
  m_bFirstMultiCall = false;
  return m_NumCostFuncs;
}

void GCOP::WriteSetupToFile(FILE* file) {
  std::fprintf(file, "Number of Resp. Vars        : %d\n", m_pRespVarGroup->GetNumRespVars());
  std::fprintf(file, "Number of Tied Resp. Vars   : %d\n", m_pRespVarGroup->GetNumTiedRespVars());
  std::fprintf(file, "Number of Constraints       : %d\n", CountConstraints(m_pConstraints.get()));
  std::fprintf(file, "Penalty Method              : %s\n", GetPenMethStr(m_PenType));
}

ConstraintABC* GCOP::GetConstraintPtr(const char* name) {
  return FindConstraint(m_pConstraints.get(), name);
}

void GCOP::WriteConstraints(FILE* file, int mode) {
  WriteConstraintList(m_pConstraints.get(), file, mode);
}
