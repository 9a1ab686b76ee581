/*
 * Keeps one measurement beside its computed counterpart and derives weighted, transformed and
 * residual values from the raw numbers on demand. The recipe comes from the full constructor or
 * from Reconfigure; SetComputedVal then supplies the number that the getters and writers use.
 * Nothing derived is stored, so a new computed value shows in the next call.
 */
#include "model/Observation.h"

#include "core/Exception.h"
#include "model/BoxCox.h"

namespace {
const char* GroupOrNone(const char* group) { return (group != nullptr) ? group : "none"; }
const char* OrEmpty(const char* text) { return (text != nullptr) ? text : ""; }
}  // namespace

Observation::Observation(const char* name, double measuredVal, double weight, const char* fileName,
                         const char* keyword, int line, int column, char token, bool outputFlag,
                         const char* groupName)
    : m_bNamed(true),
      m_Name(OrEmpty(name)),
      m_MeasuredVal(measuredVal),
      m_Weight(weight),
      m_Keyword(OrEmpty(keyword)),
      m_FileName(OrEmpty(fileName)),
      m_Group(GroupOrNone(groupName)),
      m_Line(line),
      m_Column(column),
      m_Token(token),
      m_bPrint(outputFlag) {
  IncCtorCount();
}

// The source must not be null. Its computed value is not taken over: the copy starts at 0.0, with
// the header's defaults for the recipe.
Observation::Observation(const Observation* source)
    : m_bNamed(true),
      m_Name(source->m_Name),
      m_MeasuredVal(source->m_MeasuredVal),
      m_Weight(source->m_Weight),
      m_Group(source->m_Group) {
  IncCtorCount();
}

Observation::Observation() { IncCtorCount(); }

Observation::~Observation() { Destroy(); }

void Observation::Destroy() {
  if (m_bNamed) {
    m_Name.clear();
    m_Keyword.clear();
    m_FileName.clear();
    m_Group.clear();
    m_bNamed = false;
  }
  // The destructor calls Destroy again after an explicit call, so this flag keeps the object from
  // being counted twice. It is separate from m_bNamed because an unnamed observation must be
  // counted too.
  if (!m_bDestroyed) {
    m_bDestroyed = true;
    IncDtorCount();
  }
}

void Observation::Reconfigure(const char* fileName, const char* keyword, int line, int column,
                              char token, bool outputFlag, const char* groupName) {
  m_FileName = OrEmpty(fileName);
  m_Keyword = OrEmpty(keyword);
  m_Line = line;
  m_Column = column;
  m_Token = token;
  m_bPrint = outputFlag;
  m_Group = GroupOrNone(groupName);
}

double Observation::GetMeasuredVal(bool transformed, bool weighted) const {
  // The transform takes precedence over the weighted flag and includes the weight itself. With
  // weight 2 and value 3 the results are BoxCox(6), 6 or 3.
  if (transformed) return BoxCox(m_Weight * m_MeasuredVal);
  if (weighted) return m_Weight * m_MeasuredVal;
  return m_MeasuredVal;
}

double Observation::GetComputedVal(bool transformed, bool weighted) const {
  if (transformed) return BoxCox(m_Weight * m_ComputedVal);
  if (weighted) return m_Weight * m_ComputedVal;
  return m_ComputedVal;
}

double Observation::CalcResidual(bool transformed, bool weighted) const {
  // This is a difference of transformed values, not the transform of a difference. Weighted, with
  // weight 2, measured 3 and computed 2.5, it is 6 - 5 = 1.
  return GetMeasuredVal(transformed, weighted) - GetComputedVal(transformed, weighted);
}

void Observation::Write(FILE* file, int mode) const {
  // Modes 1 to 3 end without a newline so that the caller can add columns to the same row; the
  // detail line ends its own row.
  if (mode == 1) {
    std::fprintf(file, "%E  %E  ", m_MeasuredVal, m_ComputedVal);
  } else if (mode == 2) {
    std::fprintf(file, "%.6lf  %.6lf  ", m_MeasuredVal, m_ComputedVal);
  } else if (mode == 3) {
    std::fprintf(file, "%-23s  measured       computed       ", m_Name.c_str());
  } else {
    std::fprintf(file, "%s  %E  %E  %s  %s  %d  %d  %c %E %s\n", m_Name.c_str(), m_MeasuredVal,
                 m_Weight, m_FileName.c_str(), m_Keyword.c_str(), m_Line, m_Column, m_Token,
                 m_ComputedVal, m_Group.c_str());
  }
}

void Observation::WriteSim(FILE* file, int mode) const {
  if (mode == 1) {
    std::fprintf(file, "%E  ", m_ComputedVal);
  } else if (mode == 2) {
    std::fprintf(file, "%.6lf  ", m_ComputedVal);
  } else if (mode == 3) {
    // Twelve characters is the width of a non-negative "%E" number with a two-digit exponent, so
    // short names line up with the columns of mode 1.
    std::fprintf(file, "%-12s  ", m_Name.c_str());
  } else {
    std::fprintf(file, "%s  %E  %E  %s  %s  %d  %d  %c %E %s\n", m_Name.c_str(), m_MeasuredVal,
                 m_Weight, m_FileName.c_str(), m_Keyword.c_str(), m_Line, m_Column, m_Token,
                 m_ComputedVal, m_Group.c_str());
  }
}

double GetObsWeight(Observation* obs) { return obs->GetWeight(); }
