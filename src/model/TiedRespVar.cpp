/*
 * Derives response variables from others: a line in one source, a two-source form with a product
 * term, and a weighted sum over any number of sources. The constructors read their coefficients
 * from text through one shared helper. Values are computed from the sources at each request and
 * never stored, so they follow a source as soon as it changes. The sources are held as plain
 * pointers that are not deleted here, so they must outlive the variables built on them.
 */
#include "model/TiedRespVar.h"

#include <cstdlib>
#include <string>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/TextSize.h"
#include "parameters/ParameterABC.h"

namespace {
// Reads count numbers from text into values; every number but the last must
// be followed by another word, words after the last are ignored. A word that
// is no finite number ends the run naming the tied variable name.
void ReadCoefficients(const char* name, const char* text, double* const* values, int count,
                      const char* caller) {
  const std::string subject =
      std::string("Tied response variable ") + ((name != nullptr) ? name : "") + ", coefficient";
  char word[TEXT_SIZE];
  int pos = 0;
  for (int i = 0; i < count; i++) {
    const int next = ExtractString(text + pos, word);
    // The offset counts from where this word's search began, so it is added to pos. In "2.5 1.0"
    // the first word moves pos by 3, and the second, being the last, needs no move.
    if (i < count - 1) pos += ValidateExtraction(next, i, count, caller);
    *values[i] = WordReal(word, subject.c_str());
  }
}

// Modes 1, 2 and 6 print the value, 3 and 4 (and every mode a kind does not
// know) the padded name; false when the caller still has to write the
// detail block.
bool WriteCommonMode(FILE* file, int mode, const char* name, double value) {
  // Returning true means that the line is done. Only WRITE_DBG returns false, as its block differs
  // from kind to kind. A value of 12.5 prints as 1.250000E+01 with WRITE_SCI and as 12.500000 with
  // WRITE_DEC.
  switch (mode) {
    case WRITE_SCI:
      std::fprintf(file, "%E  ", value);
      return true;
    case WRITE_DEC:
      std::fprintf(file, "%.6lf  ", value);
      return true;
    case WRITE_OPT:
      std::fprintf(file, "%-18s : %E\n", name, value);
      return true;
    case WRITE_DBG:
      return false;
    default:
      std::fprintf(file, "%-12s  ", name);
      return true;
  }
}
}  // namespace

/******************************************************************************
TiedRespVarLin1
******************************************************************************/
TiedRespVarLin1::TiedRespVarLin1() { IncCtorCount(); }

TiedRespVarLin1::TiedRespVarLin1(const char* name, RespVarABC* x, const char* text)
    : m_Name((name != nullptr) ? name : ""), m_pX(x) {
  // The text gives the slope first and the constant second: "2 5" with a source value of 3 yields
  // 2 * 3 + 5 = 11.
  double* coefficients[] = {&m_C1, &m_C0};
  ReadCoefficients(name, (text != nullptr) ? text : "", coefficients, 2, "TiedRespVarLin1()");
  IncCtorCount();
}

// The count is kept here and not in Destroy, which has no guard flag, so an earlier explicit
// Destroy does not count twice.
TiedRespVarLin1::~TiedRespVarLin1() {
  Destroy();
  IncDtorCount();
}

// Clears just the name; the source and coefficients stay, so values can still be computed
// afterwards.
void TiedRespVarLin1::Destroy() { m_Name.clear(); }

double TiedRespVarLin1::GetInitialVal() const { return m_C1 * m_pX->GetInitialVal() + m_C0; }

double TiedRespVarLin1::GetCurrentVal() const { return m_C1 * m_pX->GetCurrentVal() + m_C0; }

// A derived value can't be set: the argument is ignored and the computed value returned. To change
// it, change the source.
double TiedRespVarLin1::SetCurrentVal(double /*value*/) { return GetCurrentVal(); }

void TiedRespVarLin1::Write(FILE* file, int mode) {
  // Computed before the mode is looked at, so even a request for the name alone needs a valid
  // source.
  const double value = GetCurrentVal();
  if (WriteCommonMode(file, mode, m_Name.c_str(), value)) return;
  std::fprintf(file, "Name = %s\n", m_Name.c_str());
  std::fprintf(file, "Tied Resp. Var. = %s\n", m_pX->GetName());
  std::fprintf(file, "C0 = %lf\n", m_C0);
  std::fprintf(file, "C1 = %lf\n", m_C1);
  std::fprintf(file, "Value = %lf\n", value);
}

/******************************************************************************
TiedRespVarLin2
******************************************************************************/
TiedRespVarLin2::TiedRespVarLin2() { IncCtorCount(); }

TiedRespVarLin2::TiedRespVarLin2(const char* name, RespVarABC* x, RespVarABC* y, const char* text)
    : m_Name((name != nullptr) ? name : ""), m_pX(x), m_pY(y) {
  // The text runs from the highest coefficient down: "0.5 2 3 1" sets C3 = 0.5, C2 = 2, C1 = 3 and
  // C0 = 1. With x = 4 and y = 10 the value is 20 + 12 + 20 + 1 = 53.
  double* coefficients[] = {&m_C3, &m_C2, &m_C1, &m_C0};
  ReadCoefficients(name, (text != nullptr) ? text : "", coefficients, 4, "TiedRespVarLin2()");
  IncCtorCount();
}

TiedRespVarLin2::~TiedRespVarLin2() {
  Destroy();
  IncDtorCount();
}

void TiedRespVarLin2::Destroy() { m_Name.clear(); }

// C1 goes with x and C2 with y.
double TiedRespVarLin2::Value(double x, double y) const {
  return m_C3 * x * y + m_C1 * x + m_C2 * y + m_C0;
}

// Initial and current values share one formula, so a change to Value reaches both.
double TiedRespVarLin2::GetInitialVal() const {
  return Value(m_pX->GetInitialVal(), m_pY->GetInitialVal());
}

double TiedRespVarLin2::GetCurrentVal() const {
  return Value(m_pX->GetCurrentVal(), m_pY->GetCurrentVal());
}

// Ignores the argument, as the value follows from the two sources.
double TiedRespVarLin2::SetCurrentVal(double /*value*/) { return GetCurrentVal(); }

void TiedRespVarLin2::Write(FILE* file, int mode) {
  const double value = GetCurrentVal();
  if (WriteCommonMode(file, mode, m_Name.c_str(), value)) return;
  std::fprintf(file, "Name = %s\n", m_Name.c_str());
  std::fprintf(file, "Tied Resp. Var. #1 = %s\n", m_pX->GetName());
  std::fprintf(file, "Tied Resp. Var. #2 = %s\n", m_pY->GetName());
  std::fprintf(file, "C0 = %lf\n", m_C0);
  std::fprintf(file, "C1 = %lf\n", m_C1);
  std::fprintf(file, "C2 = %lf\n", m_C2);
  std::fprintf(file, "C3 = %lf\n", m_C3);
  std::fprintf(file, "value = %lf\n", value);
}

/******************************************************************************
TiedRespVarWsum
******************************************************************************/
TiedRespVarWsum::TiedRespVarWsum() { IncCtorCount(); }

// A negative n counts as 0, which gives a variable without sources whose value is 0. Otherwise
// sources must hold at least n pointers, and the text n weights in the same order.
TiedRespVarWsum::TiedRespVarWsum(const char* name, RespVarABC** sources, int n, const char* text)
    : m_Name((name != nullptr) ? name : ""), m_NumSources((n > 0) ? n : 0) {
  const size_t count = static_cast<size_t>(m_NumSources);
  // Copies the pointers, so the caller's array may go away after construction, but not the
  // variables it points to.
  m_pSources.assign(sources, sources + count);
  m_Weights.assign(count, 0.0);
  std::vector<double*> weights(count);
  // The weights have their final size before their addresses are taken; growing the vector after
  // this would leave the pointers dangling.
  for (size_t i = 0; i < count; i++) weights[i] = &m_Weights[i];
  ReadCoefficients(name, (text != nullptr) ? text : "", weights.data(), m_NumSources,
                   "TiedRespVarWsum()");
  IncCtorCount();
}

TiedRespVarWsum::~TiedRespVarWsum() {
  Destroy();
  IncDtorCount();
}

// Sources and weights are cleared together because the loops below use one index for both.
// Afterwards the value is 0.
void TiedRespVarWsum::Destroy() {
  m_Name.clear();
  m_pSources.clear();
  m_Weights.clear();
  m_NumSources = 0;
}

double TiedRespVarWsum::GetInitialVal() const {
  double sum = 0.0;
  for (size_t i = 0; i < m_pSources.size(); i++)
    sum += m_Weights[i] * m_pSources[i]->GetInitialVal();
  return sum;
}

// The weights are used as read, without scaling to a total of 1. Weights 0.2, 0.3 and 0.5 with
// values 10, 20 and 30 give 2 + 6 + 15 = 23.
double TiedRespVarWsum::GetCurrentVal() const {
  double sum = 0.0;
  for (size_t i = 0; i < m_pSources.size(); i++)
    sum += m_Weights[i] * m_pSources[i]->GetCurrentVal();
  return sum;
}

double TiedRespVarWsum::SetCurrentVal(double /*value*/) { return GetCurrentVal(); }

void TiedRespVarWsum::Write(FILE* file, int mode) {
  const double value = GetCurrentVal();
  if (WriteCommonMode(file, mode, m_Name.c_str(), value)) return;
  std::fprintf(file, "Name = %s\n", m_Name.c_str());
  std::fprintf(file, "Tied Response Variable (weight)\n");
  // Prints each source beside its own weight, in the order in which they were given.
  for (size_t i = 0; i < m_pSources.size(); i++) {
    std::fprintf(file, "%s  (%lf)\n", m_pSources[i]->GetName(), m_Weights[i]);
  }
  std::fprintf(file, "Value = %lf\n", value);
}
