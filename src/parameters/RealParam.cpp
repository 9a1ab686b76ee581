/*
 * Keeps one continuous parameter in the search space and converts at its edges: input numbers come
 * in through ConvertInVal, the model gets the untransformed value through GetValAsStr, and reports
 * get the output space through ConvertOutVal. Bounds, thresholds and estimate are all stored in
 * the search space, so SetEstVal compares them directly without converting. The transformation
 * stages must be set before any number is converted, because every conversion reads them.
 */
#include "parameters/RealParam.h"

#include <mpi.h>

#include <cmath>
#include <cstring>

#include "core/Exception.h"
#include "core/Precision.h"
#include "parameters/FixedFormat.h"

namespace {

// log10 and ln of the input-file value are taken of at least this much.
constexpr double TX_FLOOR = 1e-10;

// Only zero and negative values are replaced; a positive value passes as it is, however small.
double Floor(double x) { return (x > 0.0) ? x : TX_FLOOR; }

// Real value of x in a space of the given code.
double Untransform(int code, double x) {
  switch (code) {
    case TX_LOG10:
      return pow(10.0, x);
    case TX_LN:
      return exp(x);
    default:
      return x;
  }
}

}  // namespace

RealParam::RealParam() { IncCtorCount(); }

RealParam::RealParam(const char* name, double initialValue, double lwrBnd, double uprBnd,
                     const char* txIn, const char* txVor, const char* txOut, const char* format)
    : m_Name(name) {
  // The stages come first because ConvertInVal reads them: with input "none" and search "log10", a
  // bound of 100 is stored as 2.
  SetTransformation(TX_IN, txIn);
  SetTransformation(TX_VOR, txVor);
  SetTransformation(TX_OUT, txOut);
  m_InitVal = ConvertInVal(initialValue);
  m_LwrBnd = ConvertInVal(lwrBnd);
  // Equal thresholds leave the strict test in SetEstVal with an empty interval, so no value is
  // switched off until SetThreshVal is called.
  m_ThreshLwr = m_ThreshUpr = m_ThreshOff = m_LwrBnd;
  m_UprBnd = ConvertInVal(uprBnd);
  m_EstVal = ConvertInVal(initialValue);
  m_Format = format;
  IncCtorCount();
}

RealParam::~RealParam() { Destroy(); }

void RealParam::Destroy() {
  // The destructor calls this again after an explicit Destroy; the flag keeps the destructor count
  // at one per object.
  if (m_Destroyed) return;
  m_Destroyed = true;
  m_Name.clear();
  m_Format.clear();
  IncDtorCount();
}

void RealParam::SetTransformation(TRANSFORM_STAGE stage, const char* keyword) {
  if (std::strcmp(keyword, "none") == 0) {
    m_Transformation[stage] = TX_NONE;
  } else if (std::strcmp(keyword, "log10") == 0) {
    m_Transformation[stage] = TX_LOG10;
  } else if (std::strcmp(keyword, "ln") == 0) {
    m_Transformation[stage] = TX_LN;
  } else {
    LogErrorF(ERR_FILE_IO, "Unknown transformation: %s", keyword);
    m_Transformation[stage] = TX_NONE;
  }
}

// Goes through the real value when the two spaces differ: log10 input 2 with an ln search space
// becomes 100, then about 4.605.
double RealParam::ConvertInVal(double x) const {
  const int in = m_Transformation[TX_IN];
  const int vor = m_Transformation[TX_VOR];
  if (in == vor) return x;
  // Only an untransformed input value can be non-positive in its own space.
  const double real = (in == TX_NONE) ? Floor(x) : Untransform(in, x);
  switch (vor) {
    case TX_LOG10:
      return log10(real);
    case TX_LN:
      return log(real);
    default:
      return real;
  }
}

double RealParam::ConvertModelVal(double x) const {
  switch (m_Transformation[TX_VOR]) {
    case TX_LOG10:
      return log10(Floor(x));
    case TX_LN:
      return log(Floor(x));
    default:
      return x;
  }
}

double RealParam::ConvertOutVal(double x) const {
  const int vor = m_Transformation[TX_VOR];
  const int out = m_Transformation[TX_OUT];
  if (vor == out) return x;
  const double real = Untransform(vor, x);
  switch (out) {
    case TX_LOG10:
      return log10(real);
    case TX_LN:
      return log(real);
    default:
      return real;
  }
}

// Undoes the output transformation first, then enters the search space as a model value would,
// floor included.
double RealParam::ConvertOutValBack(double x) const {
  const int vor = m_Transformation[TX_VOR];
  const int out = m_Transformation[TX_OUT];
  if (vor == out) return x;
  return ConvertModelVal(Untransform(out, x));
}

double RealParam::GetTransformedVal() const {
  return Untransform(m_Transformation[TX_VOR], m_EstVal);
}

// Clamps to the bounds, then applies the threshold, and returns the distance clamped off in
// search-space units. With bounds 0 and 10, x = 12 stores 10 and returns 2. A value moved to the
// off value adds no violation, and the off value itself is not checked against the bounds.
double RealParam::SetEstVal(double x) {
  double violation = 0.0;
  if (x < m_LwrBnd) {
    LogErrorF(ERR_PRM_BNDS, "%E < lower bound (%E)%s", x, m_LwrBnd,
              BoundWarningNote(m_Name).c_str());
    violation = m_LwrBnd - x;
    x = m_LwrBnd;
  }
  if (x > m_UprBnd) {
    LogErrorF(ERR_PRM_BNDS, "%E > upper bound (%E)%s", x, m_UprBnd,
              BoundWarningNote(m_Name).c_str());
    violation = x - m_UprBnd;
    x = m_UprBnd;
  }
  if (m_ThreshLwr < x && x < m_ThreshUpr) x = m_ThreshOff;
  m_EstVal = x;
  return violation;
}

void RealParam::SetThreshVal(double lower, double upper, double off) {
  m_ThreshLwr = lower;
  m_ThreshUpr = upper;
  m_ThreshOff = off;
}

void RealParam::GetValAsStr(char* text) const {
  const double v = GetTransformedVal();
  // A format the formatter refuses falls through to the precise text, so the buffer is filled
  // either way.
  if (m_Format != "free" && GetFixedFormatValAsStr(text, m_Format.c_str(), v)) return;
  GetPreciseValAsStr(text, v);
}

void RealParam::Write(FILE* file, int mode) const {
  const double w = ConvertOutVal(m_EstVal);
  switch (mode) {
    case WRITE_SCI:
      fprintf(file, "%E  ", w);
      break;
    case WRITE_DEC:
      fprintf(file, "%.6lf  ", w);
      break;
    // The detail block prints the stored search-space numbers, unlike the other numeric modes,
    // which print the output-space value.
    case WRITE_DBG:
      fprintf(file, "Name = %s  ", m_Name.c_str());
      fprintf(file, "Transformation= %d\n", m_Transformation[TX_VOR]);
      fprintf(file, "Initial Value %E\n", m_InitVal);
      fprintf(file, "Lower Bound %E\n", m_LwrBnd);
      fprintf(file, "Upper Bound %E\n", m_UprBnd);
      fprintf(file, "Lower Threshold %E\n", m_ThreshLwr);
      fprintf(file, "Upper Threshold %E\n", m_ThreshUpr);
      fprintf(file, "Off Threshold %E\n", m_ThreshOff);
      fprintf(file, "Est Value = %E\n", m_EstVal);
      break;
    case WRITE_OPT:
      fprintf(file, "%-18s : %E\n", m_Name.c_str(), w);
      break;
    default:
      fprintf(file, "%-12s  ", m_Name.c_str());
      break;
  }
}
