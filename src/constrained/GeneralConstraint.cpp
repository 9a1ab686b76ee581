/*
 * Prices the latest value of one response variable through the interval base class, and prints
 * that variable under the constraint's own heading.
 */
#include "constrained/GeneralConstraint.h"

#include "model/RespVarABC.h"

GeneralConstraint::GeneralConstraint(const char* name, RespVarABC* rv, double lower, double upper,
                                     double conversion)
    : IntervalConstraint(name, "General", lower, upper, conversion), m_pLoc(rv) {}

double GeneralConstraint::CalcPenalty() { return PenaltyFor(m_pLoc->GetCurrentVal()); }

double GeneralConstraint::GetResponseVar() { return m_pLoc->GetCurrentVal(); }

void GeneralConstraint::Write(FILE* file, int mode) {
  // True means the row is complete, without variable details.
  if (WriteRowOrHead(file, mode)) return;
  m_pLoc->Write(file, mode);
}
