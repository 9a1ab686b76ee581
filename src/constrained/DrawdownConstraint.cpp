/*
 * Penalises a response variable whose fall from its initial value leaves the interval.
 */
#include "constrained/DrawdownConstraint.h"

#include "model/RespVarABC.h"

DrawdownConstraint::DrawdownConstraint(const char* name, RespVarABC* rv, double lower, double upper,
                                       double conversion)
    : IntervalConstraint(name, "Drawdown", lower, upper, conversion), m_pLoc(rv) {}

double DrawdownConstraint::CalcPenalty() {
  // A fall from 100 to 92 counts as 8, a rise as negative; with limits 0 and 5 the violation is 3.
  return PenaltyFor(m_pLoc->GetInitialVal() - m_pLoc->GetCurrentVal());
}

double DrawdownConstraint::GetResponseVar() { return m_pLoc->GetCurrentVal(); }

void DrawdownConstraint::Write(FILE* file, int mode) {
  if (WriteRowOrHead(file, mode)) return;
  m_pLoc->Write(file, mode);
}
