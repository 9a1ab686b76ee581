/*
 * Holds an integer decision variable behind an interface that passes doubles. Values coming in are
 * rounded or truncated to int with saturation, and the estimate is then clamped to the bounds and
 * passed through the threshold before it is stored. Search, input and output space are the same
 * here, so the stored estimate is also what the model receives.
 */
#include "parameters/IntParam.h"

#include <mpi.h>

#include <climits>
#include <cmath>

#include "core/Exception.h"
#include "core/TextSize.h"

namespace {

// Truncation toward zero that cannot overflow.
int TruncToInt(double value) {
  if (std::isnan(value)) return INT_MIN;
  // Casting a double outside the int range is undefined behaviour, so both ends are caught before
  // the cast.
  if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

int RoundToInt(double value) {
  if (std::isnan(value)) return INT_MIN;
  return TruncToInt(std::round(value));
}

IntParam::IntParam() { IncCtorCount(); }

// All three thresholds start at the lower bound, which leaves the open interval tested in
// SetEstVal empty, so no value is switched off until SetThreshVal is called.
IntParam::IntParam(const char* name, int initialValue, int lwrBnd, int uprBnd)
    : m_Name(name),
      m_InitVal(initialValue),
      m_LwrBnd(lwrBnd),
      m_UprBnd(uprBnd),
      m_EstVal(initialValue),
      m_ThreshLwr(lwrBnd),
      m_ThreshUpr(lwrBnd),
      m_ThreshOff(lwrBnd) {
  IncCtorCount();
}

IntParam::~IntParam() { Destroy(); }

void IntParam::Destroy() {
  if (m_Destroyed) return;
  m_Destroyed = true;
  m_Name.clear();
  IncDtorCount();
}

void IntParam::SetLwrBnd(double value) { m_LwrBnd = TruncToInt(value); }

void IntParam::SetUprBnd(double value) { m_UprBnd = TruncToInt(value); }

void IntParam::SetThreshVal(double lower, double upper, double off) {
  m_ThreshLwr = TruncToInt(lower);
  m_ThreshUpr = TruncToInt(upper);
  m_ThreshOff = TruncToInt(off);
}

// With bounds 1 and 10, 12.6 rounds to 13, is stored as 10 and returns 3. The violation is
// measured from the rounded value.
double IntParam::SetEstVal(double value) {
  int n = RoundToInt(value);
  double violation = 0.0;
  if (n < m_LwrBnd) {
    LogErrorF(ERR_PRM_BNDS, "%d < lower bound (%d)%s", n, m_LwrBnd,
              BoundWarningNote(m_Name).c_str());
    // The bound is widened to double first, so the difference of two distant ints cannot overflow.
    violation = static_cast<double>(m_LwrBnd) - n;
    n = m_LwrBnd;
  }
  if (n > m_UprBnd) {
    LogErrorF(ERR_PRM_BNDS, "%d > upper bound (%d)%s", n, m_UprBnd,
              BoundWarningNote(m_Name).c_str());
    violation = static_cast<double>(n) - m_UprBnd;
    n = m_UprBnd;
  }
  // Both ends are exclusive and the test sees the clamped value: with thresholds 0 and 5 and off
  // value 0, 3 becomes 0 while 5 stays 5. The switch adds nothing to the returned violation.
  if (m_ThreshLwr < n && n < m_ThreshUpr) n = m_ThreshOff;
  m_EstVal = n;
  return violation;
}

void IntParam::GetValAsStr(char* text) const { snprintf(text, TEXT_SIZE, "%d", m_EstVal); }

void IntParam::Write(FILE* file, int mode) const {
  switch (mode) {
    case WRITE_SCI:
    case WRITE_DEC:
      fprintf(file, "%-13d  ", m_EstVal);
      break;
    case WRITE_DBG:
      fprintf(file, "Name = %s  ", m_Name.c_str());
      fprintf(file, "Initial Value %d\n", m_InitVal);
      fprintf(file, "Lower Bound  %d\n", m_LwrBnd);
      fprintf(file, "Upper Bound  %d\n", m_UprBnd);
      fprintf(file, "Lower Threshold %d\n", m_ThreshLwr);
      fprintf(file, "Upper Threshold %d\n", m_ThreshUpr);
      fprintf(file, "Threshold Off %d\n", m_ThreshOff);
      fprintf(file, "Est Value =  %d\n", m_EstVal);
      break;
    case WRITE_OPT:
      fprintf(file, "%-18s : %d\n", m_Name.c_str(), m_EstVal);
      break;
    default:
      fprintf(file, "%-12s  ", m_Name.c_str());
      break;
  }
}
