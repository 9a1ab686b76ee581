#include "constrained/HydGradConstraint.h"

#include "core/Exception.h"
#include "model/RespVarABC.h"

HydGradConstraint::HydGradConstraint(const char* name, RespVarABC* first, RespVarABC* second,
                                     double lower, double upper, double conversion)
    : m_Name(name),
      m_TypeStr("Hydraulic Gradient"),
      m_pHead1(first),
      m_pHead2(second),
      m_Lwr(lower),
      m_Upr(upper),
      m_Conv(conversion) {
  IncCtorCount();
}

HydGradConstraint::~HydGradConstraint() { Destroy(); }

void HydGradConstraint::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Next.Reset();
  IncDtorCount();
}

double HydGradConstraint::GetResponseVar() {
  return m_pHead1->GetCurrentVal() - m_pHead2->GetCurrentVal();
}

double HydGradConstraint::CalcPenalty() {
  m_Viol = IntervalViolation(GetResponseVar(), m_Lwr, m_Upr);
  return PenaltyOf(m_Viol, m_Conv);
}

void HydGradConstraint::Write(FILE* file, int mode) {
  if (WriteConstraintRow(file, mode, m_Name.c_str(), m_Viol, m_Conv)) return;
  WriteConstraintHead(file, m_Name.c_str(), m_TypeStr.c_str(), true, m_Lwr, m_Upr, m_Conv, m_Viol);
  m_pHead1->Write(file, mode);
  m_pHead2->Write(file, mode);
}
