/*
 * Prices the first response variable minus the second against an interval, so the order of the two
 * sets the sign.
 */
#include "constrained/HydGradConstraint.h"

#include "model/RespVarABC.h"

HydGradConstraint::HydGradConstraint(const char* name, RespVarABC* first, RespVarABC* second,
                                     double lower, double upper, double conversion)
    : IntervalConstraint(name, "Hydraulic Gradient", lower, upper, conversion),
      m_pHead1(first),
      m_pHead2(second) {}

double HydGradConstraint::GetResponseVar() {
  // Values 12 and 15 give -3, not 3.
  return m_pHead1->GetCurrentVal() - m_pHead2->GetCurrentVal();
}

double HydGradConstraint::CalcPenalty() { return PenaltyFor(GetResponseVar()); }

void HydGradConstraint::Write(FILE* file, int mode) {
  // True means the output is already complete.
  if (WriteRowOrHead(file, mode)) return;
  m_pHead1->Write(file, mode);
  m_pHead2->Write(file, mode);
}
