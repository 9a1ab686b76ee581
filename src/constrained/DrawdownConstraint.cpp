#include "constrained/DrawdownConstraint.h"

#include "core/Exception.h"
#include "model/RespVarABC.h"

DrawdownConstraint::DrawdownConstraint(const char* name, RespVarABC* rv, double lower, double upper,
                                       double conversion)
    : m_Name(name),
      m_TypeStr("Drawdown"),
      m_pLoc(rv),
      m_Lwr(lower),
      m_Upr(upper),
      m_Conv(conversion) {
  IncCtorCount();
}

DrawdownConstraint::~DrawdownConstraint() { Destroy(); }

void DrawdownConstraint::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Next.Reset();
  IncDtorCount();
}

double DrawdownConstraint::CalcPenalty() {
  m_Viol = IntervalViolation(m_pLoc->GetInitialVal() - m_pLoc->GetCurrentVal(), m_Lwr, m_Upr);
  return PenaltyOf(m_Viol, m_Conv);
}

double DrawdownConstraint::GetResponseVar() { return m_pLoc->GetCurrentVal(); }

void DrawdownConstraint::Write(FILE* file, int mode) {
  if (WriteConstraintRow(file, mode, m_Name.c_str(), m_Viol, m_Conv)) return;
  WriteConstraintHead(file, m_Name.c_str(), m_TypeStr.c_str(), true, m_Lwr, m_Upr, m_Conv, m_Viol);
  m_pLoc->Write(file, mode);
}
