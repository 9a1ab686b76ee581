/*
 * Reads an isotherm's values and concentrations from text, evaluates q at each concentration, and
 * sends the results to a file or into observations. The derived kinds supply Keys(), Tokens(), q()
 * and WriteParams(); the code here drives them. ReadInput() must succeed before Compute(), and
 * solvers may change the concentrations in between through GetPtrToC().
 */
#include "isotherm/IsothermABC.h"

#include <cstring>

#include "core/Exception.h"
#include "isotherm/IsothermRows.h"
#include "isotherm/IsothermText.h"
#include "model/Observation.h"
#include "model/ObservationGroup.h"
#include "parameters/ParameterGroup.h"

namespace {
constexpr const char* kOutFile = "IsothermOut.txt";

void AddKey(KeywordTable* table, const IsoKey& key) {
  table->Real(key.key, key.target);
  if (key.kind == IsoKey::kSolubility) {
    table->Above(0.0);
  } else {
    // The values come from the search, within the bounds the user gave.
    table->AnyValue();
  }
}

// Applies the line through table unless it refuses the value; false, with
// the table's message in *why, when it does.
bool TakeValue(const KeywordTable& table, char* line, std::string* why) {
  const KeywordVerdict verdict = table.Check(line);
  // A line without a key of this table is passed over, which is the usual case when each key has
  // its own table.
  if (verdict.kind == KeywordVerdict::kUnknown) return true;
  if (verdict.kind == KeywordVerdict::kRefused) {
    *why = verdict.message;
    return false;
  }
  table.Take(line);
  return true;
}
}  // namespace

// Built from the type word: BET_Isotherm reads between BeginBET_Isotherm and EndBET_Isotherm.
SectionMarkers IsothermABC::Sections() const {
  return {{std::string("Begin") + TypeWord(), std::string("End") + TypeWord()}};
}

KeywordTable IsothermABC::Keywords() {
  KeywordTable table(Sections()[0].first);
  for (const IsoKey& key : Keys()) AddKey(&table, key);
  return table;
}

// Swapping with an empty vector gives the memory back, which clear() need not do.
void IsothermABC::Destroy() {
  std::vector<double>().swap(m_C);
  std::vector<double>().swap(m_Q);
}

// The pointer is writable and lasts only until ReadInput() or Destroy() changes the vector.
double* IsothermABC::GetPtrToC(int* n) {
  *n = m_NumC;
  return m_C.data();
}

const char* IsothermABC::GetPtrToOutFile() { return m_OutFile.c_str(); }

bool IsothermABC::ReadInput(const char* text) {
  m_OutFile = kOutFile;
  m_NumC = 0;
  m_C.clear();
  m_Q.clear();
  const std::vector<IsoKey> keys = Keys();
  // A key that the text does not give therefore leaves its value at 0, also when the object is
  // read a second time.
  for (const IsoKey& k : keys) *k.target = 0.0;
  m_Lumped[0] = m_Lumped[1] = 0.0;
  m_LumpedSeen = false;

  const std::string begin = Sections()[0].first;
  const std::string end = Sections()[0].second;
  const std::string missing =
      ISO_MissingMarkers(text, {begin, end, ISO_BEGIN_CONCENTRATIONS, ISO_END_CONCENTRATIONS});
  if (!missing.empty()) {
    std::printf("The following tokens are missing:\n%s", missing.c_str());
    return false;
  }

  // One table takes each line by its first key; the kinds that try every
  // key get one table per key.
  std::vector<KeywordTable> tables;
  if (EveryKey()) {
    for (const IsoKey& k : keys) {
      tables.emplace_back(begin);
      AddKey(&tables.back(), k);
    }
  } else {
    tables.push_back(Keywords());
  }
  const char* pos = ISO_AfterMarkerLine(text, begin.c_str());
  while (*pos != '\0') {
    char* line = nullptr;
    pos = ISO_GetLine(pos, &line);
    // The end line holds no value; it only ends the section.
    if (end == line) break;
    std::string why;
    for (const KeywordTable& table : tables) {
      if (!TakeValue(table, line, &why)) {
        LogErrorF(ERR_PARSE, "%s() : %s (in %s of IsothermIn.txt)", ISO_GetEntry(), why.c_str(),
                  begin.c_str());
        return false;
      }
    }
    if (!EveryKey()) {
      for (const IsoKey& k : keys) {
        // The first key found in the line decides, in the order of Keys(). "b*Q0 6" also contains
        // "b", so the lumped key has to be listed ahead of it to be noticed.
        if (std::strstr(line, k.key) == nullptr) continue;
        if (k.kind == IsoKey::kLumped) m_LumpedSeen = true;
        break;
      }
    }
  }

  const char* rows = ISO_AfterMarkerLine(text, ISO_BEGIN_CONCENTRATIONS);
  const int n = ISO_CountLines(rows, ISO_END_CONCENTRATIONS);
  // Sized before the loop, which hands out the address of each element.
  m_C.assign(static_cast<size_t>(n), 0.0);
  m_Q.assign(static_cast<size_t>(n), 0.0);
  m_NumC = n;
  for (int i = 0; i < n; i++) {
    char* line = nullptr;
    rows = ISO_GetLine(rows, &line);
    // The first word labels the row; the solvers read the words after the
    // concentration.
    const IsoRowRead read =
        ISO_ReadRow(TextAfterFirstWord(line),
                    {{"concentration", IsoRange::kAtLeastZero, &m_C[static_cast<size_t>(i)]}}, 1);
    if (!read.refusal.empty()) {
      LogErrorF(ERR_PARSE, "%s() : concentration row %d (|%s|): %s", ISO_GetEntry(), i, line,
                read.refusal.c_str());
      return false;
    }
    if (read.numbers < 1) {
      // A row without a concentration would give the model a value that was never read.
      LogErrorF(ERR_PARSE, "%s() : concentration row %d (|%s|) has no number as its second word",
                ISO_GetEntry(), i, line);
      return false;
    }
  }
  return true;
}

// Collects all the values before storing any, so a missing parameter returns false and leaves the
// isotherm unchanged.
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
  // "w" discards an earlier result; solvers add their section after this call.
  FILE* file = std::fopen(m_OutFile.c_str(), "w");
  if (file == nullptr) FileOpenFailure(ISO_GetEntry(), m_OutFile.c_str());
  std::fprintf(file, "Isotherm Output File\n\n");
  WriteParams(file);
  std::fprintf(file, "NumObs %d\n\n", m_NumC);
  std::fprintf(file, "i     Concentration  q\n");
  for (int i = 0; i < m_NumC; i++) {
    const size_t k = static_cast<size_t>(i);
    // 17 significant digits are enough to read the same double back.
    std::fprintf(file, "%-4d  %.16E  %.16E\n", i, m_C[k], m_Q[k]);
  }
  std::fclose(file);
}

// Row i goes to observation i. Without an observation to receive it, q is still computed and kept
// in m_Q.
void IsothermABC::Compute(ObservationGroup* obs) {
  for (int i = 0; i < m_NumC; i++) {
    const size_t k = static_cast<size_t>(i);
    m_Q[k] = q(m_C[k]);
    Observation* o = (obs != nullptr) ? obs->GetObsPtr(i) : nullptr;
    if (o != nullptr) o->SetComputedVal(m_Q[k]);
  }
}
