/*
 * Builds a choice parameter from one line of text and then treats it as an index into a list of
 * ints, reals or strings. Each constructor lets SplitComboText cut the line, converts the pieces
 * where needed, and sets both the current and the initial index with FindInitialIndex. From then
 * on only SetEstVal moves the current index, while the getters and Write look the value up through
 * it. The list stays fixed until Destroy, which empties it and marks the object by a count of -1.
 */
#include "parameters/ComboParam.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/Precision.h"
#include "core/TextSize.h"

namespace {
// The texts of one combinatorial line: the initial value and the n values.
struct ComboTexts {
  std::string initial;
  std::vector<std::string> values;
};

// Splits "initial TAB n TAB v1 TAB ... TAB vn"; a malformed text ends the run.
// caller is "ComboIntParam()" and the like.
ComboTexts SplitComboText(const char* text, const char* caller) {
  if (text == nullptr) text = "";
  // Every field is part of the text, so a buffer of its length always fits.
  std::vector<char> field(std::strlen(text) + 1, '\0');
  ComboTexts result;

  // TABs in front of the initial value are skipped, so a leading TAB does not stand for an empty
  // initial value.
  int pos = 0;
  while (text[pos] == '\t') pos++;
  int next = ExtractColString(text + pos, field.data(), '\t', field.size());
  pos += ValidateExtraction(next, 0, 2, caller);
  result.initial = field.data();

  next = ExtractString(text + pos, field.data(), field.size());
  pos += ValidateExtraction(next, 0, 2, caller);
  double number = 0.0;
  // The count must be a whole number of at least 1: 2.5 fails the trunc test and 0 the last one.
  // NaN differs from itself, so the trunc test refuses it too.
  if ((ParseNumberWord(field.data(), &number) != WordStatus::kOk) ||
      (number != std::trunc(number)) || (number < 1.0)) {
    FatalAllF(ERR_FILE_IO, "%s: Invalid number of combinations |%s|", caller, field.data());
  }
  // More values than the line holds end the run below.
  const long count = (number > INT_MAX) ? INT_MAX : static_cast<long>(number);

  while (text[pos] == '\t') pos++;
  // With a count of 3 and "4 TAB 5 TAB 6", the first two calls return the step to the next column
  // and the third returns -1 at j = 2, which is allowed. With a count of 2 the loop stops after 5
  // and the 6 is ignored.
  for (long j = 0; j < count; j++) {
    next = ExtractColString(text + pos, field.data(), '\t', field.size());
    result.values.emplace_back(field.data());
    if (next == -1) {
      // Only the last value may end the line.
      if (j < count - 1) ValidateExtraction(-1, 0, 2, caller);
      break;
    }
    pos += next;
  }
  return result;
}

// A value of the parameter's list (what: "value" or "initial value"). An
// empty one (two TABs in a row) is 0; one that is no finite number, or no
// whole number for an integer list, ends the run naming the parameter.
std::string Subject(const std::string& name, const char* what) {
  return "Combinatorial parameter " + name + ", " + what;
}

// Blanks and line ends count as empty too, so a column of spaces gives 0 instead of a conversion
// error.
bool IsEmpty(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

int ToInt(const std::string& text, const std::string& name, const char* what) {
  if (IsEmpty(text)) return 0;
  return WordInt(text.c_str(), Subject(name, what).c_str());
}

double ToDbl(const std::string& text, const std::string& name, const char* what) {
  if (IsEmpty(text)) return 0.0;
  return WordReal(text.c_str(), Subject(name, what).c_str());
}

// Index for an estimate (x + 0.5 truncated toward zero), or -1 when it lies
// outside 0 .. n - 1 (or is not a number).
int IndexFor(double x, int n) {
  // For n = 3, 1.5 becomes 2.0 and gives index 2, 2.5 becomes 3.0 and is refused, and -1.2 becomes
  // -0.7 and gives 0.
  double shifted = x + 0.5;
  // Written as a negated range test so that NaN, for which both comparisons are false, is refused
  // before the cast, which would be undefined for it.
  if (!(shifted > -1.0 && shifted < static_cast<double>(n))) return -1;
  return static_cast<int>(shifted);
}

// Finds the index of the initial value (the last equal entry wins).
template <typename T>
int FindInitialIndex(const std::vector<T>& values, const T& initial, const char* caller) {
  // In the list 5, 7, 5 an initial value of 5 gives index 2. Reals are compared exactly, so the
  // initial value must parse to the same double as its list entry.
  int index = -1;
  for (size_t j = 0; j < values.size(); j++) {
    if (values[j] == initial) index = static_cast<int>(j);
  }
  if (index < 0) FatalAllF(ERR_FILE_IO, "%s: Invalid initial parameter value", caller);
  return index;
}
}  // namespace

// ---------------------------------------------------------------- integers

ComboIntParam::ComboIntParam() { IncCtorCount(); }

ComboIntParam::ComboIntParam(const char* name, const char* text)
    : m_Name((name != nullptr) ? name : "") {
  const char* caller = "ComboIntParam()";
  ComboTexts texts = SplitComboText(text, caller);
  for (const std::string& value : texts.values) m_Vals.push_back(ToInt(value, m_Name, "value"));
  m_NumVals = static_cast<int>(m_Vals.size());
  m_CurIdx = m_InitIdx =
      FindInitialIndex(m_Vals, ToInt(texts.initial, m_Name, "initial value"), caller);
  IncCtorCount();
}

ComboIntParam::~ComboIntParam() { Destroy(); }

void ComboIntParam::Destroy() {
  // A count of -1 marks a destroyed object, so an explicit Destroy followed by the destructor is
  // counted once. A default-constructed object has a count of 0 and is still counted.
  if (m_NumVals < 0) return;
  m_Name.clear();
  m_Vals.clear();
  m_NumVals = -1;
  IncDtorCount();
}

void ComboIntParam::GetValAsStr(char* text) const {
  std::snprintf(text, TEXT_SIZE, "%d", static_cast<int>(GetTransformedVal()));
}

double ComboIntParam::GetTransformedVal() const {
  // Covers the default-constructed object, whose index is -1, and the destroyed one, whose index
  // is kept while the list is empty.
  if (m_CurIdx < 0 || m_CurIdx >= static_cast<int>(m_Vals.size())) return 0.0;
  return m_Vals[static_cast<size_t>(m_CurIdx)];
}

double ComboIntParam::SetEstVal(double value) {
  // A refused estimate leaves the current index as it was; the return value does not tell the
  // caller.
  int index = IndexFor(value, m_NumVals);
  if (index >= 0) m_CurIdx = index;
  return 0.0;
}

void ComboIntParam::Write(FILE* file, int mode) const {
  int v = static_cast<int>(GetTransformedVal());
  if (mode == WRITE_SCI || mode == WRITE_DEC) {
    std::fprintf(file, "%-12d  ", v);
  } else if (mode == WRITE_OPT) {
    std::fprintf(file, "%-18s : %d\n", m_Name.c_str(), v);
  } else if (mode == WRITE_DBG) {
    int v0 = (m_InitIdx >= 0 && m_InitIdx < static_cast<int>(m_Vals.size()))
                 ? m_Vals[static_cast<size_t>(m_InitIdx)]
                 : 0;
    std::fprintf(file, "Name = %s\n", m_Name.c_str());
    std::fprintf(file, "Initial Value   (%d) %d\n", m_InitIdx, v0);
    std::fprintf(file, "Estimated Value (%d) %d\n", m_CurIdx, v);
    std::fprintf(file, "Lower Bound 0\n");
    std::fprintf(file, "Upper Bound %d\n", m_NumVals - 1);
    std::fprintf(file, "Possible Values\n");
    for (size_t j = 0; j < m_Vals.size(); j++) {
      std::fprintf(file, "(%d) %d\n", static_cast<int>(j), m_Vals[j]);
    }
  } else {
    // Any other mode prints the name, padded to the same 12 columns as the values above, so that
    // it can head their column.
    std::fprintf(file, "%-12s  ", m_Name.c_str());
  }
}

// ------------------------------------------------------------------- reals

ComboDblParam::ComboDblParam() { IncCtorCount(); }

ComboDblParam::ComboDblParam(const char* name, const char* text)
    : m_Name((name != nullptr) ? name : "") {
  const char* caller = "ComboDblParam()";
  ComboTexts texts = SplitComboText(text, caller);
  for (const std::string& value : texts.values) m_Vals.push_back(ToDbl(value, m_Name, "value"));
  m_NumVals = static_cast<int>(m_Vals.size());
  m_CurIdx = m_InitIdx =
      FindInitialIndex(m_Vals, ToDbl(texts.initial, m_Name, "initial value"), caller);
  IncCtorCount();
}

ComboDblParam::~ComboDblParam() { Destroy(); }

void ComboDblParam::Destroy() {
  if (m_NumVals < 0) return;
  m_Name.clear();
  m_Vals.clear();
  m_NumVals = -1;
  IncDtorCount();
}

void ComboDblParam::GetValAsStr(char* text) const { GetPreciseValAsStr(text, GetTransformedVal()); }

double ComboDblParam::GetTransformedVal() const {
  if (m_CurIdx < 0 || m_CurIdx >= static_cast<int>(m_Vals.size())) return 0.0;
  return m_Vals[static_cast<size_t>(m_CurIdx)];
}

double ComboDblParam::SetEstVal(double value) {
  int index = IndexFor(value, m_NumVals);
  if (index >= 0) m_CurIdx = index;
  return 0.0;
}

void ComboDblParam::Write(FILE* file, int mode) const {
  double v = GetTransformedVal();
  if (mode == WRITE_SCI) {
    std::fprintf(file, "%E  ", v);
  } else if (mode == WRITE_DEC) {
    std::fprintf(file, "%.6lf  ", v);
  } else if (mode == WRITE_OPT) {
    std::fprintf(file, "%-18s : %E\n", m_Name.c_str(), v);
  } else if (mode == WRITE_DBG) {
    double v0 = (m_InitIdx >= 0 && m_InitIdx < static_cast<int>(m_Vals.size()))
                    ? m_Vals[static_cast<size_t>(m_InitIdx)]
                    : 0.0;
    std::fprintf(file, "Name %s\n", m_Name.c_str());
    std::fprintf(file, "Initial Value   (%d) %E\n", m_InitIdx, v0);
    std::fprintf(file, "Estimated Value (%d) %E\n", m_CurIdx, v);
    std::fprintf(file, "Lower Bound 0\n");
    std::fprintf(file, "Upper Bound %d\n", m_NumVals - 1);
    std::fprintf(file, "Possible Values\n");
    for (size_t j = 0; j < m_Vals.size(); j++) {
      std::fprintf(file, "(%d) %E\n", static_cast<int>(j), m_Vals[j]);
    }
  } else {
    std::fprintf(file, "%-12s  ", m_Name.c_str());
  }
}

// ------------------------------------------------------------------- texts

ComboStrParam::ComboStrParam() { IncCtorCount(); }

ComboStrParam::ComboStrParam(const char* name, const char* text)
    : m_Name((name != nullptr) ? name : "") {
  const char* caller = "ComboStrParam()";
  ComboTexts texts = SplitComboText(text, caller);
  // Texts are kept as cut, without conversion, so an initial "1" does not match an entry "1.0",
  // and an empty column stays an empty text.
  m_Vals = texts.values;
  m_NumVals = static_cast<int>(m_Vals.size());
  m_CurIdx = m_InitIdx = FindInitialIndex(m_Vals, texts.initial, caller);
  IncCtorCount();
}

ComboStrParam::~ComboStrParam() { Destroy(); }

void ComboStrParam::Destroy() {
  if (m_NumVals < 0) return;
  m_Name.clear();
  m_Vals.clear();
  m_NumVals = -1;
  IncDtorCount();
}

namespace {
// Returns a pointer into the list, valid only until the list changes; an index outside the list
// gives an empty text rather than a failure.
const char* StrValue(const std::vector<std::string>& values, int index) {
  if (index < 0 || index >= static_cast<int>(values.size())) return "";
  return values[static_cast<size_t>(index)].c_str();
}
}  // namespace

void ComboStrParam::GetValAsStr(char* text) const {
  const char* v = StrValue(m_Vals, m_CurIdx);
  // The placeholder is swapped for an empty text here only; GetTransformedVal and Write use the
  // entry as it stands.
  if (std::strcmp(v, COMBO_NULL_VALUE) == 0) v = "";
  std::snprintf(text, TEXT_SIZE, "%s", v);
}

double ComboStrParam::GetTransformedVal() const {
  // strtod reads a leading number and ignores what follows: "12in" gives 12, and a text that
  // starts with no number gives 0.
  return std::strtod(StrValue(m_Vals, m_CurIdx), nullptr);
}

double ComboStrParam::SetEstVal(double value) {
  int index = IndexFor(value, m_NumVals);
  if (index >= 0) m_CurIdx = index;
  return 0.0;
}

void ComboStrParam::Write(FILE* file, int mode) const {
  const char* v = StrValue(m_Vals, m_CurIdx);
  if (mode == WRITE_SCI || mode == WRITE_DEC) {
    std::fprintf(file, "%-12s  ", v);
  } else if (mode == WRITE_OPT) {
    std::fprintf(file, "%-18s : %s\n", m_Name.c_str(), v);
  } else if (mode == WRITE_DBG) {
    std::fprintf(file, "Name %s\n", m_Name.c_str());
    std::fprintf(file, "Initial Value   (%d) %s\n", m_InitIdx, StrValue(m_Vals, m_InitIdx));
    std::fprintf(file, "Estimated Value (%d) %s\n", m_CurIdx, v);
    std::fprintf(file, "Lower Bound 0\n");
    std::fprintf(file, "Upper Bound %d\n", m_NumVals - 1);
    std::fprintf(file, "Possible Values\n");
    for (size_t j = 0; j < m_Vals.size(); j++) {
      std::fprintf(file, "(%d) %s\n", static_cast<int>(j), m_Vals[j].c_str());
    }
  } else {
    std::fprintf(file, "%-12s  ", m_Name.c_str());
  }
}
