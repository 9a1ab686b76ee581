/*
 * Reads special parameters from their section and lets their values follow the progress of the
 * search. Each starts with the initial value from its line and keeps it until EnableSpecialParams
 * has run; after that, ConfigureSpecialParams overwrites it from the best cost or a constraint
 * response. The responses come from GetSpecialConstraints as an array parallel to the list, so the
 * list must keep its order and length between the two calls. Constraints are found by name through
 * one look-up function shared by all special parameters.
 */
#include "parameters/SpecialParam.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ConstraintABC.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/Precision.h"
#include "core/TextSize.h"
#include "parameters/ParameterABC.h"

namespace {

constexpr const char* READER = "InitSpecialParams()";

}  // namespace

SpecialParam::SpecialParam() { IncCtorCount(); }

SpecialParam::SpecialParam(const char* name, const char* type, const char* limit,
                           const char* constraint, double initial)
    : m_Name(name), m_Type(type), m_Limit(limit), m_Constraint(constraint), m_EstVal(initial) {
  IncCtorCount();
}

SpecialParam::~SpecialParam() { Destroy(); }

void SpecialParam::Destroy() {
  // Guards the count, since the destructor calls this again after an explicit Destroy.
  if (m_Destroyed) return;
  m_Destroyed = true;
  m_Name.clear();
  m_Type.clear();
  m_Limit.clear();
  m_Constraint.clear();
  IncDtorCount();
}

// A disabled parameter, or one whose type is neither of the two words, keeps its present value.
void SpecialParam::SetEstVal(double bestCost, double constraintValue) {
  if (!m_bEnabled) return;
  if (m_Type == "BestCost") {
    m_EstVal = bestCost;
  } else if (m_Type == "BestConstraint") {
    ConstraintABC* constraint = GetConstraint();
    if (m_Limit == "upper") {
      // Without a constraint there is no limit to hold the value to.
      if (constraint == nullptr) return;
      const double upper = constraint->GetUpperLimit();
      // Takes the larger of response and limit: with an upper limit of 5, a response of 7 gives 7
      // and a response of 3 gives 5.
      m_EstVal = (constraintValue > upper) ? constraintValue : upper;
    } else if (m_Limit == "lower") {
      if (constraint == nullptr) return;
      const double lower = constraint->GetLowerLimit();
      // Mirror case, the smaller of the two: with a lower limit of 2, a response of 1 gives 1 and
      // a response of 3 gives 2.
      m_EstVal = (constraintValue < lower) ? constraintValue : lower;
    } else {
      // Any other limit word follows the response unchanged and needs no constraint object.
      m_EstVal = constraintValue;
    }
  }
}

namespace {
// Null until SetConstraintLookup is called; up to then each GetConstraint returns null and the
// responses read as 0.
ConstraintLookup m_ConstraintLookup = nullptr;
}  // namespace

void SetConstraintLookup(ConstraintLookup lookup) { m_ConstraintLookup = lookup; }

// Looks the name up anew on each call and keeps no pointer, so the answer follows whatever look-up
// is installed at that moment.
ConstraintABC* SpecialParam::GetConstraint() const {
  if (m_Type != "BestConstraint" || m_ConstraintLookup == nullptr) return nullptr;
  return m_ConstraintLookup(m_Constraint.c_str());
}

void SpecialParam::GetValAsStr(char* text) const { GetPreciseValAsStr(text, m_EstVal); }

void SpecialParam::Write(FILE* file, int mode) const {
  switch (mode) {
    case WRITE_SCI:
      fprintf(file, "%E  ", m_EstVal);
      break;
    case WRITE_DEC:
      fprintf(file, "%.6lf  ", m_EstVal);
      break;
    case WRITE_DBG:
      fprintf(file, "Name  = %s  ", m_Name.c_str());
      fprintf(file, "Type  = %s  ", m_Type.c_str());
      fprintf(file, "Limit = %s  ", m_Limit.c_str());
      fprintf(file, "Constraint = %s  ", m_Constraint.c_str());
      fprintf(file, "Est Value = %E\n", m_EstVal);
      break;
    case WRITE_OPT:
      fprintf(file, "%-18s : %E\n", m_Name.c_str(), m_EstVal);
      break;
    default:
      fprintf(file, "%-12s  ", m_Name.c_str());
      break;
  }
}

void ReadSpecialParams(const char* fileName, SpecialParamList& list) {
  ForEachSectionLine(fileName, READER, kBeginSpecialParams, kEndSpecialParams,
                     SectionEnd::kContains, [&list](char* line) {
                       const char* p = line;
                       // name, initial value, type, limit, constraint: all five are required.
                       constexpr int NUM_WORDS = 5;
                       char words[NUM_WORDS][TEXT_SIZE];
                       for (int k = 0; k < NUM_WORDS; k++) {
                         int j = ExtractString(p, words[k]);
                         // All five words are demanded whatever the type, so a "BestCost" line
                         // still needs something in the limit and constraint places.
                         j = ValidateExtraction(j, k, NUM_WORDS, READER);
                         p += j;
                       }
                       const std::string subject =
                           std::string("Special parameter ") + words[0] + ", initial value";
                       const double initial = WordReal(words[1], subject.c_str());
                       // The number is the second word on the line but the last constructor
                       // argument; type, limit and constraint are words 2 to 4 counted from 0.
                       list.push_back(std::make_unique<SpecialParam>(words[0], words[2], words[3],
                                                                     words[4], initial));
                     });
}

// The caller provides room for list.size() values. Parameters without a constraint still fill
// their place with 0, which keeps index i the same parameter in ConfigureSpecialParams.
void GetSpecialConstraints(const SpecialParamList& list, double* values) {
  for (size_t i = 0; i < list.size(); i++) {
    ConstraintABC* constraint = list[i]->GetConstraint();
    values[i] = (constraint != nullptr) ? constraint->GetResponseVar() : 0.0;
  }
}

void ConfigureSpecialParams(const SpecialParamList& list, double bestCost, const double* values) {
  for (size_t i = 0; i < list.size(); i++) list[i]->SetEstVal(bestCost, values[i]);
}

void EnableSpecialParams(const SpecialParamList& list) {
  for (const auto& sp : list) sp->Enable();
}
