/*
 * Derives parameter values from other parameters by fixed formulas and builds those objects from
 * the lines of the tied section. ReadTiedParams parses each line into a name, references, a
 * relationship word, coefficients and an optional value format, then picks the matching class.
 * Nothing computed is stored: GetEstVal reads the referenced parameters at each call, so a change
 * in the decision vector shows at once, also through tied parameters that refer to other tied
 * ones. The objects hold plain pointers to what they reference, which must therefore outlive their
 * use.
 */
#include "parameters/TiedParam.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/Precision.h"
#include "core/TextSize.h"
#include "parameters/FixedFormat.h"
#include "parameters/ParameterABC.h"

namespace {

// The base words "exp" and "ln" stand for this number; a base equal to it
// selects the natural exponential and logarithm.
constexpr double NATURAL_BASE = 2.718;

// "free" unless the trimmed text is a fixed format the formatter applies.
std::string ParseFormat(const char* text) {
  // Null arrives when nothing follows the last coefficient, which means no format was given.
  if (text == nullptr) return "free";
  std::string format(text);
  const char* blanks = " \t\r\n";
  const size_t first = format.find_first_not_of(blanks);
  if (first == std::string::npos) return "free";
  format = format.substr(first, format.find_last_not_of(blanks) - first + 1);
  char probe[TEXT_SIZE];
  // Formatting a zero is the test of the format: one the formatter refuses is replaced by "free"
  // instead of ending the run.
  if (GetFixedFormatValAsStr(probe, format.c_str(), 0.0)) return format;
  return "free";
}

// The n coefficient words of text, each required; what follows them is the
// value format.
std::vector<std::string> ReadWords(const char* text, int n, const char* context,
                                   std::string* format) {
  std::vector<std::string> words;
  const char* p = (text != nullptr) ? text : "";
  const char* rest = nullptr;
  for (int i = 0; i < n; i++) {
    char word[TEXT_SIZE];
    int j = ExtractString(p, word);
    // Tested before ValidateExtraction so that an empty word ends the run even in the last place,
    // where no further text is demanded.
    if (word[0] == '\0') FatalAllF(ERR_FILE_IO, "%s : Unexpected end of input", context);
    words.emplace_back(word);
    j = ValidateExtraction(j, i, n, context);
    if (i < n - 1) {
      p += j;
    } else if (j > 0) {
      rest = p + j;
    }
  }
  *format = ParseFormat(rest);
  return words;
}

// A coefficient of the tied parameter name; one that is no finite number ends
// the run.
double Coefficient(const std::string& word, const char* name) {
  const std::string subject = std::string("Tied parameter ") + name + ", coefficient";
  return WordReal(word.c_str(), subject.c_str());
}

// The base of an exponential or logarithm: the natural word, or a number
// above 0 (and for a logarithm not 1, which has no logarithms).
double Base(const std::string& word, const char* naturalWord, const char* name, bool logarithm) {
  // The word is compared before any number is read, because it would not pass as a number.
  if (word == naturalWord) return NATURAL_BASE;
  const std::string subject = std::string("Tied parameter ") + name + ", base";
  const double base = WordReal(word.c_str(), subject.c_str());
  // The negated comparison also refuses NaN, which fails every ordering test.
  if (!(base > 0.0)) RefuseWord(word.c_str(), subject.c_str(), "must be greater than 0");
  // A base of 1 would make log10(m_Base) zero, the divisor in TiedParamLog::GetEstVal. For an
  // exponential it is harmless, the power just stays 1.
  if (logarithm && base == 1.0) RefuseWord(word.c_str(), subject.c_str(), "must not be 1");
  return base;
}

// Returns the numbers in the order of the line, which the constructors rely on when they assign by
// index, and stores the format found behind them in *format.
std::vector<double> ReadCoefficients(const char* name, const char* text, int n, const char* context,
                                     std::string* format) {
  std::vector<double> values;
  for (const std::string& w : ReadWords(text, n, context, format)) {
    values.push_back(Coefficient(w, name));
  }
  return values;
}

void ValueText(const TiedTexts& texts, double value, char* text) {
  // The fixed format may still refuse this particular value; the precise text then takes its
  // place.
  if (texts.format != "free" && GetFixedFormatValAsStr(text, texts.format.c_str(), value)) return;
  GetPreciseValAsStr(text, value);
}

// The modes every kind writes alike; false for the detail block.
bool WriteCommon(FILE* file, int mode, const TiedTexts& texts, double value) {
  switch (mode) {
    case WRITE_SCI:
      fprintf(file, "%E  ", value);
      return true;
    case WRITE_DEC:
      fprintf(file, "%.6lf  ", value);
      return true;
    // False tells the caller to print its own block with references and coefficients.
    case WRITE_DBG:
      return false;
    case WRITE_OPT:
      fprintf(file, "%-18s : %E\n", texts.name.c_str(), value);
      return true;
    default:
      fprintf(file, "%-12s  ", texts.name.c_str());
      return true;
  }
}

const char* RefName(const META_PARAMETER& meta) {
  const char* name = GetMetaName(&meta);
  // The name goes to a %s conversion, where a null pointer is undefined behaviour, so a missing
  // reference prints as nothing.
  return (name != nullptr) ? name : "";
}

// Shared start of the constructors that take a name; its count is matched by the one in
// DestroyTexts.
void Construct(TiedTexts* texts, const char* name) {
  texts->name = (name != nullptr) ? name : "";
  texts->format = "free";
  IncCtorCount();
}

void DestroyTexts(TiedTexts* texts) {
  // Destroy may be called by hand and then again by the destructor; the flag lets only the first
  // call count.
  if (texts->destroyed) return;
  texts->destroyed = true;
  texts->name.clear();
  texts->format.clear();
  IncDtorCount();
}

}  // namespace

// The type code decides the cast, and a void pointer carries no check of its own, so type and
// pointer must always be set together. A regular parameter yields its untransformed value, not the
// search-space one, so the formulas work in real units. A tied parameter computes its own value in
// turn. An empty reference counts as 0.
double GetMetaVal(const META_PARAMETER* meta) {
  if (meta == nullptr || meta->pParam == nullptr) return 0.0;
  if (meta->type == 1) return static_cast<const ParameterABC*>(meta->pParam)->GetTransformedVal();
  if (meta->type == 2) return static_cast<const TiedParamABC*>(meta->pParam)->GetEstVal();
  return 0.0;
}

const char* GetMetaName(const META_PARAMETER* meta) {
  if (meta == nullptr || meta->pParam == nullptr) return nullptr;
  if (meta->type == 1) return static_cast<const ParameterABC*>(meta->pParam)->GetName();
  if (meta->type == 2) return static_cast<const TiedParamABC*>(meta->pParam)->GetName();
  return nullptr;
}

/* ---------------- linear in one parameter ---------------- */

TiedParamLin1::TiedParamLin1() { IncCtorCount(); }

// The slope comes first on the line: "2 5" gives 2x + 5, which is 11 for x = 3. The reference is
// copied, so the caller's META_PARAMETER may go away, but not the parameter it points to.
TiedParamLin1::TiedParamLin1(const char* name, const META_PARAMETER* x, const char* text) {
  Construct(&m_Texts, name);
  m_X = *x;
  const std::vector<double> c = ReadCoefficients(name, text, 2, "TiedParamLin1()", &m_Texts.format);
  m_C1 = c[0];
  m_C0 = c[1];
}

TiedParamLin1::~TiedParamLin1() { Destroy(); }

void TiedParamLin1::Destroy() { DestroyTexts(&m_Texts); }

double TiedParamLin1::GetEstVal() const { return m_C1 * GetMetaVal(&m_X) + m_C0; }

void TiedParamLin1::GetValAsStr(char* text) const { ValueText(m_Texts, GetEstVal(), text); }

void TiedParamLin1::Write(FILE* file, int mode) const {
  const double value = GetEstVal();
  if (WriteCommon(file, mode, m_Texts, value)) return;
  fprintf(file, "Name = %s\n", GetName());
  fprintf(file, "Tied Param = %s\n", RefName(m_X));
  fprintf(file, "C0 = %lf\n", m_C0);
  fprintf(file, "C1 = %lf\n", m_C1);
  fprintf(file, "Value = %lf\n", value);
}

/* ---------------- bilinear in two parameters ---------------- */

TiedParamLin2::TiedParamLin2() { IncCtorCount(); }

// Coefficients run from the product term down to the constant, and the second belongs to x2, the
// third to x1. With "1 2 3 4", x1 = 10 and x2 = 20 the value is 200 + 30 + 40 + 4 = 274.
TiedParamLin2::TiedParamLin2(const char* name, const META_PARAMETER* x1, const META_PARAMETER* x2,
                             const char* text) {
  Construct(&m_Texts, name);
  m_X1 = *x1;
  m_X2 = *x2;
  const std::vector<double> c = ReadCoefficients(name, text, 4, "TiedParamLin2()", &m_Texts.format);
  m_C3 = c[0];
  m_C2 = c[1];
  m_C1 = c[2];
  m_C0 = c[3];
}

TiedParamLin2::~TiedParamLin2() { Destroy(); }

void TiedParamLin2::Destroy() { DestroyTexts(&m_Texts); }

double TiedParamLin2::GetEstVal() const {
  const double x1 = GetMetaVal(&m_X1);
  const double x2 = GetMetaVal(&m_X2);
  return m_C3 * x1 * x2 + m_C1 * x1 + m_C2 * x2 + m_C0;
}

void TiedParamLin2::GetValAsStr(char* text) const { ValueText(m_Texts, GetEstVal(), text); }

void TiedParamLin2::Write(FILE* file, int mode) const {
  const double value = GetEstVal();
  if (WriteCommon(file, mode, m_Texts, value)) return;
  fprintf(file, "Name = %s\n", GetName());
  fprintf(file, "Tied Param #1 = %s\n", RefName(m_X1));
  fprintf(file, "Tied Param #2 = %s\n", RefName(m_X2));
  fprintf(file, "C0 = %lf\n", m_C0);
  fprintf(file, "C1 = %lf\n", m_C1);
  fprintf(file, "C2 = %lf\n", m_C2);
  fprintf(file, "C3 = %lf\n", m_C3);
  fprintf(file, "value = %lf\n", value);
}

/* ---------------- exponential ---------------- */

TiedParamExp::TiedParamExp() { IncCtorCount(); }

// Reads raw words rather than numbers because the first one may be "exp"; after the base come the
// factor, the multiplier in the exponent and the added constant.
TiedParamExp::TiedParamExp(const char* name, const META_PARAMETER* x, const char* text) {
  Construct(&m_Texts, name);
  m_X = *x;
  const std::vector<std::string> w = ReadWords(text, 4, "TiedParamExp()", &m_Texts.format);
  m_Base = Base(w[0], "exp", name, false);
  m_C2 = Coefficient(w[1], name);
  m_C1 = Coefficient(w[2], name);
  m_C0 = Coefficient(w[3], name);
}

TiedParamExp::~TiedParamExp() { Destroy(); }

void TiedParamExp::Destroy() { DestroyTexts(&m_Texts); }

double TiedParamExp::GetEstVal() const {
  const double x = GetMetaVal(&m_X);
  // The marker base is only compared, never raised to a power: exp() uses the true constant e.
  // Other bases go through pow, so base 2 with C2 = 3, C1 = 1, C0 = 1 and x = 2 gives 1 + 3 * 4 =
  // 13.
  if (m_Base == NATURAL_BASE) return m_C0 + m_C2 * exp(m_C1 * x);
  return m_C0 + m_C2 * pow(m_Base, m_C1 * x);
}

void TiedParamExp::GetValAsStr(char* text) const { ValueText(m_Texts, GetEstVal(), text); }

void TiedParamExp::Write(FILE* file, int mode) const {
  const double value = GetEstVal();
  if (WriteCommon(file, mode, m_Texts, value)) return;
  fprintf(file, "Name = %s\n", GetName());
  fprintf(file, "Tied Param = %s\n", RefName(m_X));
  fprintf(file, "Exponent Base = %lf\n", m_Base);
  fprintf(file, "C0 = %lf\n", m_C0);
  fprintf(file, "C1 = %lf\n", m_C1);
  fprintf(file, "C2 = %lf\n", m_C2);
  fprintf(file, "value = %lf\n", value);
}

/* ---------------- logarithmic ---------------- */

TiedParamLog::TiedParamLog() { IncCtorCount(); }

// The line holds the base, the factor of the logarithm, the slope and offset of its argument, then
// the added constant.
TiedParamLog::TiedParamLog(const char* name, const META_PARAMETER* x, const char* text) {
  Construct(&m_Texts, name);
  m_X = *x;
  const std::vector<std::string> w = ReadWords(text, 5, "TiedParamLog()", &m_Texts.format);
  m_Base = Base(w[0], "ln", name, true);
  m_C3 = Coefficient(w[1], name);
  m_C2 = Coefficient(w[2], name);
  m_C1 = Coefficient(w[3], name);
  m_C0 = Coefficient(w[4], name);
}

TiedParamLog::~TiedParamLog() { Destroy(); }

void TiedParamLog::Destroy() { DestroyTexts(&m_Texts); }

double TiedParamLog::GetEstVal() const {
  // The argument must be above 0: the logarithm of 0 is minus infinity and that of a negative
  // number is NaN, and either would pass into the value text.
  const double d = m_C2 * GetMetaVal(&m_X) + m_C1;
  if (m_Base == NATURAL_BASE) return m_C0 + m_C3 * log(d);
  if (m_Base == 10.0) return m_C0 + m_C3 * log10(d);
  // Change of base: for d = 8 and base 2, log10(8) / log10(2) gives 3.
  return m_C0 + m_C3 * log10(d) / log10(m_Base);
}

void TiedParamLog::GetValAsStr(char* text) const { ValueText(m_Texts, GetEstVal(), text); }

void TiedParamLog::Write(FILE* file, int mode) const {
  const double value = GetEstVal();
  if (WriteCommon(file, mode, m_Texts, value)) return;
  fprintf(file, "Name = %s\n", GetName());
  fprintf(file, "Tied Param = %s\n", RefName(m_X));
  // For a natural logarithm this prints the marker value 2.718, not e.
  fprintf(file, "Log Base = %lf\n", m_Base);
  fprintf(file, "C0 = %lf\n", m_C0);
  fprintf(file, "C1 = %lf\n", m_C1);
  fprintf(file, "C2 = %lf\n", m_C2);
  fprintf(file, "C3 = %lf\n", m_C3);
  fprintf(file, "value = %lf\n", value);
}

/* ---------------- planar distance ---------------- */

TiedDistXY::TiedDistXY() { IncCtorCount(); }

// A distance has no coefficients, so the whole remaining text is taken as the value format. The
// references come as two points, x before y in each.
TiedDistXY::TiedDistXY(const char* name, const META_PARAMETER* x1, const META_PARAMETER* y1,
                       const META_PARAMETER* x2, const META_PARAMETER* y2, const char* text) {
  Construct(&m_Texts, name);
  m_X1 = *x1;
  m_Y1 = *y1;
  m_X2 = *x2;
  m_Y2 = *y2;
  m_Texts.format = ParseFormat(text);
}

TiedDistXY::~TiedDistXY() { Destroy(); }

void TiedDistXY::Destroy() { DestroyTexts(&m_Texts); }

double TiedDistXY::GetEstVal() const {
  const double dx = GetMetaVal(&m_X1) - GetMetaVal(&m_X2);
  const double dy = GetMetaVal(&m_Y1) - GetMetaVal(&m_Y2);
  // Points (0, 0) and (3, 4) give 5; swapping the points changes nothing, since the differences
  // are squared.
  return sqrt(dx * dx + dy * dy);
}

void TiedDistXY::GetValAsStr(char* text) const { ValueText(m_Texts, GetEstVal(), text); }

void TiedDistXY::Write(FILE* file, int mode) const {
  const double value = GetEstVal();
  if (WriteCommon(file, mode, m_Texts, value)) return;
  fprintf(file, "Name = %s\n", GetName());
  fprintf(file, "Tied X1 = %s\n", RefName(m_X1));
  fprintf(file, "Tied Y1 = %s\n", RefName(m_Y1));
  fprintf(file, "Tied X2 = %s\n", RefName(m_X2));
  fprintf(file, "Tied Y2 = %s\n", RefName(m_Y2));
  fprintf(file, "value = %lf\n", value);
}

/* ---------------- simple ratio ---------------- */

TiedParamSimpleRatio::TiedParamSimpleRatio() { IncCtorCount(); }

// The first two coefficients form the numerator with p1, the last two the denominator with p2,
// each pair as slope then offset.
TiedParamSimpleRatio::TiedParamSimpleRatio(const char* name, const META_PARAMETER* p1,
                                           const META_PARAMETER* p2, const char* text) {
  Construct(&m_Texts, name);
  m_P1 = *p1;
  m_P2 = *p2;
  const std::vector<double> c =
      ReadCoefficients(name, text, 4, "TiedParamSimpleRatio()", &m_Texts.format);
  m_C3 = c[0];
  m_C2 = c[1];
  m_C1 = c[2];
  m_C0 = c[3];
}

TiedParamSimpleRatio::~TiedParamSimpleRatio() { Destroy(); }

void TiedParamSimpleRatio::Destroy() { DestroyTexts(&m_Texts); }

double TiedParamSimpleRatio::GetEstVal() const {
  // With coefficients "2 1 1 1", p1 = 3 and p2 = 1 this is 7 / 2 = 3.5. The denominator is not
  // tested, so coefficients and bounds have to keep it away from 0.
  return (m_C3 * GetMetaVal(&m_P1) + m_C2) / (m_C1 * GetMetaVal(&m_P2) + m_C0);
}

void TiedParamSimpleRatio::GetValAsStr(char* text) const { ValueText(m_Texts, GetEstVal(), text); }

void TiedParamSimpleRatio::Write(FILE* file, int mode) const {
  const double value = GetEstVal();
  if (WriteCommon(file, mode, m_Texts, value)) return;
  fprintf(file, "Name = %s\n", GetName());
  fprintf(file, "Tied Param #1 = %s\n", RefName(m_P1));
  fprintf(file, "Tied Param #2 = %s\n", RefName(m_P2));
  fprintf(file, "C0 = %lf\n", m_C0);
  fprintf(file, "C1 = %lf\n", m_C1);
  fprintf(file, "C2 = %lf\n", m_C2);
  fprintf(file, "C3 = %lf\n", m_C3);
  fprintf(file, "value = %lf\n", value);
}

/* ---------------- ratio of trilinear polynomials ---------------- */

TiedParamComplexRatio::TiedParamComplexRatio() { IncCtorCount(); }

// Takes the numerator's eight coefficients first, then the denominator's eight, both in the order
// of the terms array in GetEstVal.
TiedParamComplexRatio::TiedParamComplexRatio(const char* name, const META_PARAMETER* x,
                                             const META_PARAMETER* y, const META_PARAMETER* z,
                                             const char* text) {
  Construct(&m_Texts, name);
  m_X = *x;
  m_Y = *y;
  m_Z = *z;
  const std::vector<double> c =
      ReadCoefficients(name, text, NUM_COEFFS, "TiedParamComplexRatio()", &m_Texts.format);
  for (int i = 0; i < NUM_COEFFS; i++) m_Coeffs[i] = c[i];
}

TiedParamComplexRatio::~TiedParamComplexRatio() { Destroy(); }

void TiedParamComplexRatio::Destroy() { DestroyTexts(&m_Texts); }

double TiedParamComplexRatio::GetEstVal() const {
  const double x = GetMetaVal(&m_X);
  const double y = GetMetaVal(&m_Y);
  const double z = GetMetaVal(&m_Z);
  // The same eight monomials above and below the line.
  const double terms[8] = {x * y * z, x * y, x * z, y * z, x, y, z, 1.0};
  double top = 0.0;
  double bottom = 0.0;
  for (int i = 0; i < 8; i++) {
    top += m_Coeffs[i] * terms[i];
    // The offset 8 picks the denominator's coefficient for the same monomial. If only coefficients
    // 7 and 15 are nonzero, say 6 and 2, the value is the constant 3.
    bottom += m_Coeffs[8 + i] * terms[i];
  }
  return top / bottom;
}

void TiedParamComplexRatio::GetValAsStr(char* text) const { ValueText(m_Texts, GetEstVal(), text); }

void TiedParamComplexRatio::Write(FILE* file, int mode) const {
  const double value = GetEstVal();
  if (WriteCommon(file, mode, m_Texts, value)) return;
  fprintf(file, "Name = %s\n", GetName());
  fprintf(file, "Tied Param #1 (X) = %s\n", RefName(m_X));
  fprintf(file, "Tied Param #2 (Y) = %s\n", RefName(m_Y));
  fprintf(file, "Tied Param #3 (Z) = %s\n", RefName(m_Z));
  // The letters follow the coefficient index, A for 0 and H for 7, so they match the function text
  // printed below; reordering the coefficients would break that match.
  for (int i = 0; i < NUM_COEFFS; i++) fprintf(file, "%c = %lf\n", 'A' + i, m_Coeffs[i]);
  fprintf(file, "value = %lf\n", value);
  fprintf(file, "function = (Axyz + Bxy + Cxz + Dyz + Ex + Fy + Gz + H) /");
  fprintf(file, "           (Ixyz + Jxy + Kxz + Lyz + Mx + Ny + Oz + P)\n");
}

/* ---------------- constant ---------------- */

TiedParamConstant::TiedParamConstant() { IncCtorCount(); }

// References no other parameter: the text holds one number and, optionally, a format.
TiedParamConstant::TiedParamConstant(const char* name, const char* text) {
  Construct(&m_Texts, name);
  m_Value = ReadCoefficients(name, text, 1, "TiedParamConstant()", &m_Texts.format)[0];
}

TiedParamConstant::~TiedParamConstant() { Destroy(); }

void TiedParamConstant::Destroy() { DestroyTexts(&m_Texts); }

void TiedParamConstant::GetValAsStr(char* text) const { ValueText(m_Texts, m_Value, text); }

void TiedParamConstant::Write(FILE* file, int mode) const {
  if (WriteCommon(file, mode, m_Texts, m_Value)) return;
  fprintf(file, "Name = %s\n", GetName());
  fprintf(file, "Value = %lf\n", m_Value);
}

/* ---------------- weighted sum ---------------- */

TiedParamWsum::TiedParamWsum() { IncCtorCount(); }

// Weights and references are parallel arrays of length n, the k-th weight belonging to the k-th
// reference. There is no added constant, and text behind the n-th weight is the format.
TiedParamWsum::TiedParamWsum(const char* name, const META_PARAMETER* refs, int n,
                             const char* text) {
  Construct(&m_Texts, name);
  m_Refs.assign(refs, refs + n);
  m_Weights = ReadCoefficients(name, text, n, "TiedParamWsum()", &m_Texts.format);
}

TiedParamWsum::~TiedParamWsum() { Destroy(); }

void TiedParamWsum::Destroy() {
  // Both lists are emptied together, so the loops over m_Refs never index a cleared m_Weights.
  // This must come before DestroyTexts, which sets the flag tested here.
  if (!m_Texts.destroyed) {
    m_Refs.clear();
    m_Weights.clear();
  }
  DestroyTexts(&m_Texts);
}

double TiedParamWsum::GetEstVal() const {
  double sum = 0.0;
  // Weights 0.25 and 0.75 on values 4 and 8 give 1 + 6 = 7.
  for (size_t i = 0; i < m_Refs.size(); i++) sum += m_Weights[i] * GetMetaVal(&m_Refs[i]);
  return sum;
}

void TiedParamWsum::GetValAsStr(char* text) const { ValueText(m_Texts, GetEstVal(), text); }

void TiedParamWsum::Write(FILE* file, int mode) const {
  if (WriteCommon(file, mode, m_Texts, GetEstVal())) return;
  fprintf(file, "Name = %s\n", GetName());
  for (size_t i = 0; i < m_Refs.size(); i++) {
    fprintf(file, "Tied Param #%d = %s\n", static_cast<int>(i + 1), RefName(m_Refs[i]));
    fprintf(file, "Weight #%d = %E\n", static_cast<int>(i + 1), m_Weights[i]);
  }
}

/* ---------------- the section reader ---------------- */

namespace {

constexpr const char* READER = "InitTiedParams()";

// The next word of *p, which must be followed by more text when required;
// *p moves behind the word (to the end of the text when it ended the line).
std::string NextWord(const char** p, bool mustContinue) {
  char word[TEXT_SIZE];
  int j = ExtractString(*p, word);
  // The arguments 0 and 2 present the word as the first of two, so a line that ends here is
  // treated as an input error.
  if (mustContinue) ValidateExtraction(j, 0, 2, READER);
  *p = (j >= 0) ? *p + j : *p + std::strlen(*p);
  return word;
}

// Reads name, count, that many references, relationship word, coefficients and format. For example
// "T 2 A B linear 0 1 1 0" makes T the sum of A and B: no product term, factor 1 on each, constant
// 0.
std::unique_ptr<TiedParamABC> ParseTiedLine(const char* line, const ParameterGroup* group) {
  const char* p = line;
  const std::string name = NextWord(&p, true);
  const std::string countWord = NextWord(&p, true);
  const std::string subject = "Tied parameter " + name + ", count";
  const int np = WordInt(countWord.c_str(), subject.c_str());
  if (np < 0) {
    FatalAllF(ERR_FILE_IO, "InitTiedParams(): negative # of params (%d) for |%s|", np,
              name.c_str());
  }
  // A constant has no relationship word, so what follows the count is already the number: "T 0
  // 9.5" is complete.
  if (np == 0) return std::make_unique<TiedParamConstant>(name.c_str(), p);

  std::vector<META_PARAMETER> refs;
  for (int k = 0; k < np; k++) {
    // The last reference is not required to have text behind it at this point; the relationship
    // word is checked on its own after the loop.
    const std::string ref = NextWord(&p, k < np - 1);
    const META_PARAMETER meta = group->GetMetaParam(ref.c_str());
    // Stops the run here because GetMetaVal would otherwise turn an unknown name into a silent 0.
    if (meta.type == 0 || meta.pParam == nullptr) {
      FatalAllF(ERR_FILE_IO, "InitTiedParams(): unknown parameter |%s|", ref.c_str());
    }
    refs.push_back(meta);
  }

  char word[TEXT_SIZE];
  int j = ExtractString(p, word);
  const std::string kind = word;
  // Only "dist" may end the line, as it needs no coefficients; the other kinds must be followed by
  // at least one.
  if (kind != "dist") ValidateExtraction(j, 0, 2, READER);
  // Null means that the line ended with the relationship word; for "dist" ParseFormat turns it
  // into "free".
  const char* rest = (j >= 0) ? p + j : nullptr;
  const char* n = name.c_str();

  if (kind == "linear") {
    // A known kind with a count that fits no class leaves the chain without returning and reaches
    // the fatal error at the end, which names both.
    if (np == 1) return std::make_unique<TiedParamLin1>(n, &refs[0], rest);
    if (np == 2) return std::make_unique<TiedParamLin2>(n, &refs[0], &refs[1], rest);
  } else if (kind == "wsum") {
    // Accepts any count from 1 up; each reference then needs its own weight.
    return std::make_unique<TiedParamWsum>(n, refs.data(), np, rest);
  } else if (kind == "ratio") {
    if (np == 2) return std::make_unique<TiedParamSimpleRatio>(n, &refs[0], &refs[1], rest);
    if (np == 3) {
      return std::make_unique<TiedParamComplexRatio>(n, &refs[0], &refs[1], &refs[2], rest);
    }
  } else if (kind == "exp") {
    if (np == 1) return std::make_unique<TiedParamExp>(n, &refs[0], rest);
  } else if (kind == "log") {
    if (np == 1) return std::make_unique<TiedParamLog>(n, &refs[0], rest);
  } else if (kind == "dist") {
    if (np == 4) {
      return std::make_unique<TiedDistXY>(n, &refs[0], &refs[1], &refs[2], &refs[3], rest);
    }
  } else {
    // Reports an unknown word separately, so that the message below is left for a wrong count.
    FatalAllF(ERR_FILE_IO, "InitTiedParams(): unknown relationship type |%s|", kind.c_str());
  }
  FatalAllF(ERR_FILE_IO, "InitTiedParams(): invalid # of params (%d) for type (%s)", np,
            kind.c_str());
}

}  // namespace

// Appends each parameter as soon as its line is parsed. When tied is the list that the group
// searches, a line can refer to tied parameters above it but not to itself or to later ones, which
// rules out circular references. Growth of the vector moves only the owning pointers, not the
// objects, so references already taken stay valid.
void ReadTiedParams(const char* fileName, const ParameterGroup* group,
                    std::vector<std::unique_ptr<TiedParamABC>>& tied) {
  ForEachSectionLine(fileName, READER, kBeginTiedParams, kEndTiedParams, SectionEnd::kContains,
                     [&](char* line) { tied.push_back(ParseTiedLine(line, group)); });
}
