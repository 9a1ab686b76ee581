/*
 * Keeps the place of one number in an output file together with its initial and current value. The
 * place is partly live: GetLine and GetColumn recompute the stored numbers from linked parameters,
 * so callers go through them to get the place that fits the present parameter values. The two
 * values are put in through the setters; nothing here reads an output file. WriteSim prints the
 * current value alone, while Write adds the initial one.
 */
#include "model/ResponseVar.h"

#include <climits>
#include <cmath>

#include "core/Exception.h"
#include "parameters/ParameterABC.h"
#include "parameters/TiedParam.h"

namespace {
// Truncation toward zero, kept inside the range of a line or column number
// (a value outside it, or not a number, cannot name a place in a file).
int TruncToInt(double value) {
  // Not-a-number fails both comparisons below, so without this test it would reach the cast, which
  // is undefined for it.
  if (std::isnan(value)) return 0;
  // The limits are tested before the cast because converting a double outside the int range is
  // undefined. So 3e9 gives INT_MAX, while 12.9 gives 12 and -2.7 gives -2.
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}
}  // namespace

ResponseVar::ResponseVar() { IncCtorCount(); }

ResponseVar::ResponseVar(const char* name, const char* fileName, const char* keyword, int line,
                         int column, char token, bool outputFlag)
    : m_bNamed(true),
      m_Name((name != nullptr) ? name : ""),
      m_FileName((fileName != nullptr) ? fileName : ""),
      m_Keyword((keyword != nullptr) ? keyword : ""),
      m_Line(line),
      m_Column(column),
      m_Token(token),
      m_bPrint(outputFlag) {
  IncCtorCount();
}

ResponseVar::~ResponseVar() {
  Destroy();
  IncDtorCount();
}

void ResponseVar::Destroy() {
  // The destructor calls this again after an explicit Destroy; the flag turns the second call into
  // a no-op.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  if (!m_bNamed) return;
  m_Name.clear();
  m_FileName.clear();
  m_Keyword.clear();
}

int ResponseVar::GetLine() {
  // Without a linked parameter the number given at construction stays in force.
  if (m_pLineParam != nullptr) m_Line = TruncToInt(m_pLineParam->GetTransformedVal());
  if (m_pLineTiedParam != nullptr) m_Line = TruncToInt(m_pLineTiedParam->GetEstVal());
  return m_Line;
}

int ResponseVar::GetColumn() {
  if (m_pColParam != nullptr) m_Column = TruncToInt(m_pColParam->GetTransformedVal());
  if (m_pColTiedParam != nullptr) m_Column = TruncToInt(m_pColTiedParam->GetEstVal());
  return m_Column;
}

double ResponseVar::SetCurrentVal(double value) {
  m_CurrentVal = value;
  return m_CurrentVal;
}

void ResponseVar::WriteSim(FILE* file, int mode) {
  switch (mode) {
    case 1:
      std::fprintf(file, "%E  ", m_CurrentVal);
      break;
    case 2:
      std::fprintf(file, "%.6lf  ", m_CurrentVal);
      break;
    case 3:
      std::fprintf(file, "%-12s  ", m_Name.c_str());
      break;
    default:
      std::fprintf(file, "%-12s = %.6lf\n", m_Name.c_str(), m_CurrentVal);
      break;
  }
}

void ResponseVar::Write(FILE* file, int mode) {
  switch (mode) {
    case 1:
      std::fprintf(file, "%E  %E  ", m_InitialVal, m_CurrentVal);
      return;
    case 2:
      std::fprintf(file, "%.6lf  %.6lf  ", m_InitialVal, m_CurrentVal);
      return;
    case 3:
      std::fprintf(file, "%-12s  initial       current       ", m_Name.c_str());
      return;
    default:
      break;
  }
  // Called for their side effect: the block below prints m_Line and m_Column directly, and they
  // may date from earlier parameter values.
  GetLine();
  GetColumn();
  std::fprintf(file, "------Response Variable------\n");
  std::fprintf(file, "Name     : %s\n", m_Name.c_str());
  std::fprintf(file, "Filename : %s\n", m_FileName.c_str());
  std::fprintf(file, "Keyword  : %s\n", m_Keyword.c_str());
  std::fprintf(file, "Line     : %4d    Column : %4d\n", m_Line, m_Column);
  std::fprintf(file, "Token    : %c\n", m_Token);
  std::fprintf(file, "Initial  : %.6lf  Current : %.6lf\n", m_InitialVal, m_CurrentVal);
  if (m_pLineParam != nullptr)
    std::fprintf(file, "Line derived from paramter: %s\n", m_pLineParam->GetName());
  if (m_pColParam != nullptr)
    std::fprintf(file, "Column derived from paramter: %s\n", m_pColParam->GetName());
  if (m_pLineTiedParam != nullptr)
    std::fprintf(file, "Line derived from tied paramter: %s\n", m_pLineTiedParam->GetName());
  if (m_pColTiedParam != nullptr)
    std::fprintf(file, "Column derived from tied paramter: %s\n", m_pColTiedParam->GetName());
}
