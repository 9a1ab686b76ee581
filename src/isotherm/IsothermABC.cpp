#include "isotherm/IsothermABC.h"

#include <cstring>

#include "core/Exception.h"
#include "isotherm/IsothermText.h"
#include "model/Observation.h"
#include "model/ObservationGroup.h"
#include "parameters/ParameterGroup.h"

namespace {
constexpr const char* kOutFile = "IsothermOut.txt";

// The second blank-separated word of line as a number; false when the line
// has none or it is not a number.
bool SecondNumber(const char* line, double* value) {
  char first[ISO_WORD_SIZE];
  double v = 0.0;
  if (std::sscanf(line, "%319s %lf", first, &v) != 2) return false;
  *value = v;
  return true;
}
}  // namespace

void IsothermABC::Destroy() {
  std::vector<double>().swap(m_C);
  std::vector<double>().swap(m_Q);
}

double* IsothermABC::GetPtrToC(int* n) {
  *n = m_NumC;
  return m_C.data();
}

const char* IsothermABC::GetPtrToOutFile() { return m_OutFile.c_str(); }

bool IsothermABC::ReadInput(const char* text, const std::vector<IsoKey>& keys, bool everyKey,
                            double* lumped, bool* seen) {
  m_OutFile = kOutFile;
  m_NumC = 0;
  m_C.clear();
  m_Q.clear();
  for (const IsoKey& k : keys) {
    if (k.target != nullptr) *k.target = 0.0;
  }
  lumped[0] = lumped[1] = 0.0;
  *seen = false;

  const std::string begin = std::string("Begin") + TypeWord();
  const std::string end = std::string("End") + TypeWord();
  const std::string missing =
      ISO_MissingMarkers(text, {begin, end, "BeginConcentrations", "EndConcentrations"});
  if (!missing.empty()) {
    std::printf("The following tokens are missing:\n%s", missing.c_str());
    return false;
  }

  const char* pos = ISO_AfterMarkerLine(text, begin.c_str());
  while (*pos != '\0') {
    char* line = nullptr;
    pos = ISO_GetLine(pos, &line);
    for (const IsoKey& k : keys) {
      if (std::strstr(line, k.key) == nullptr) continue;
      if (k.target == nullptr) {
        *seen = true;
        SecondNumber(line, &lumped[k.lumped - 1]);
      } else {
        SecondNumber(line, k.target);
      }
      if (!everyKey) break;
    }
    if (end == line) break;
  }

  const char* rows = ISO_AfterMarkerLine(text, "BeginConcentrations");
  const int n = ISO_CountLines(rows, "EndConcentrations");
  m_C.assign(static_cast<size_t>(n), 0.0);
  m_Q.assign(static_cast<size_t>(n), 0.0);
  m_NumC = n;
  for (int i = 0; i < n; i++) {
    char* line = nullptr;
    rows = ISO_GetLine(rows, &line);
    if (!SecondNumber(line, &m_C[static_cast<size_t>(i)])) {
      // A row without a concentration would give the model a value that was never read.
      LogErrorF(ERR_PARSE, "%s() : concentration row %d (|%s|) has no number as its second word",
                ISO_GetEntry(), i, line);
      return false;
    }
  }
  return true;
}

bool IsothermABC::SetFromGroup(ParameterGroup* params,
                               const std::vector<std::pair<const char*, double*>>& tokens) {
  if (params == nullptr) return false;
  std::vector<double> values;
  values.reserve(tokens.size());
  for (const auto& t : tokens) {
    const ParameterABC* p = params->GetParamPtr(t.first);
    if (p == nullptr) return false;
    values.push_back(p->GetTransformedVal());
  }
  for (size_t i = 0; i < tokens.size(); i++) *tokens[i].second = values[i];
  return true;
}

void IsothermABC::Compute() {
  for (int i = 0; i < m_NumC; i++) {
    const size_t k = static_cast<size_t>(i);
    m_Q[k] = q(m_C[k]);
  }
  FILE* file = std::fopen(m_OutFile.c_str(), "w");
  if (file == nullptr) FileOpenFailure(ISO_GetEntry(), m_OutFile.c_str());
  std::fprintf(file, "Isotherm Output File\n\n");
  WriteParams(file);
  std::fprintf(file, "NumObs %d\n\n", m_NumC);
  std::fprintf(file, "i     Concentration  q\n");
  for (int i = 0; i < m_NumC; i++) {
    const size_t k = static_cast<size_t>(i);
    std::fprintf(file, "%-4d  %.16E  %.16E\n", i, m_C[k], m_Q[k]);
  }
  std::fclose(file);
}

void IsothermABC::Compute(ObservationGroup* obs) {
  for (int i = 0; i < m_NumC; i++) {
    const size_t k = static_cast<size_t>(i);
    m_Q[k] = q(m_C[k]);
    Observation* o = (obs != nullptr) ? obs->GetObsPtr(i) : nullptr;
    if (o != nullptr) o->SetComputedVal(m_Q[k]);
  }
}
