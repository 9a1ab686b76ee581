/*
 * Turns the distance of a quantity outside its limits into a penalty, prints it, and links
 * constraints into a list that owns its members. A kind passes its quantity to PenaltyFor, which
 * stores the violation; the write functions print that stored value, so a penalty has to be
 * calculated before the output is current.
 */
#include "constrained/ConstraintCommon.h"

#include <cmath>

#include "core/Exception.h"
#include "parameters/ParameterABC.h"

double IntervalViolation(double q, double lower, double upper) {
  double violation = 0.0;
  // With limits 2 and 5, q = 1.5 violates by 0.5, q = 7 by 2, and a value on a limit by 0.
  if (lower > q) violation = std::fabs(q - lower);
  if (q > upper) violation = std::fabs(q - upper);
  return violation;
}

double PenaltyOf(double violation, double conversion) { return std::fabs(violation) * conversion; }

bool WriteConstraintRow(FILE* file, int mode, const char* name, double violation,
                        double conversion) {
  switch (mode) {
    case WRITE_SCI:
      std::fprintf(file, "%-12s  %E  %E  ", name, violation, PenaltyOf(violation, conversion));
      return true;
    case WRITE_DEC:
      std::fprintf(file, "%-12s  %.6lf  %.6lf  ", name, violation,
                   PenaltyOf(violation, conversion));
      return true;
    // The header needs no constraint data. No row mode ends its line; WriteConstraintList does
    // that.
    case WRITE_BNR:
      std::fprintf(file, "Name           Violation      Penalty        ");
      return true;
    default:
      return false;
  }
}

void WriteConstraintHead(FILE* file, const char* name, const char* label, bool limits, double lower,
                         double upper, double conversion, double violation) {
  std::fprintf(file, "******Constraint******\n");
  std::fprintf(file, "Name       : %s\n", name);
  std::fprintf(file, "Type       : %s\n", label);
  if (limits) std::fprintf(file, "Lower      : %.6lf     Upper     : %.6lf\n", lower, upper);
  std::fprintf(file, "Conversion : %.6lf     Violation : %.6lf\n", conversion, violation);
  std::fprintf(file, "Penalty    : %.6lf\n", PenaltyOf(violation, conversion));
}

// Takes ownership of the constraint. An occupied link passes it on to the next constraint, so it
// ends up at the tail and insertion order is kept.
void ConstraintLink::Add(ConstraintABC* constraint) {
  if (m_pNext == nullptr)
    m_pNext.reset(constraint);
  else
    m_pNext->AddConstraint(constraint);
}

IntervalConstraint::IntervalConstraint(const char* name, const char* label, double lower,
                                       double upper, double conversion)
    : m_Name(name), m_TypeStr(label), m_Lwr(lower), m_Upr(upper), m_Conv(conversion) {
  IncCtorCount();
}

// The qualified name states that only this class's part runs here, as the derived part is already
// gone.
IntervalConstraint::~IntervalConstraint() { IntervalConstraint::Destroy(); }

void IntervalConstraint::Destroy() {
  // An explicit Destroy is followed by the destructor's own call; the flag keeps the destructor
  // count at one per object.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Next.Reset();
  IncDtorCount();
}

double IntervalConstraint::PenaltyFor(double q) {
  m_Viol = IntervalViolation(q, m_Lwr, m_Upr);
  return PenaltyOf(m_Viol, m_Conv);
}

bool IntervalConstraint::WriteRowOrHead(FILE* file, int mode) {
  if (WriteConstraintRow(file, mode, m_Name.c_str(), m_Viol, m_Conv)) return true;
  WriteConstraintHead(file, m_Name.c_str(), m_TypeStr.c_str(), true, m_Lwr, m_Upr, m_Conv, m_Viol);
  return false;
}
