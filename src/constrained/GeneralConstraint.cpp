#include "constrained/GeneralConstraint.h"

#include "core/Exception.h"
#include "model/RespVarABC.h"

GeneralConstraint::GeneralConstraint(const char* name, RespVarABC* rv, double lower, double upper,
                                     double conversion)
    : m_Name(name),
      m_TypeStr("General"),
      m_pLoc(rv),
      m_Lwr(lower),
      m_Upr(upper),
      m_Conv(conversion) {
  IncCtorCount();
}

GeneralConstraint::~GeneralConstraint() { Destroy(); }

void GeneralConstraint::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Next.Reset();
  IncDtorCount();
}

double GeneralConstraint::CalcPenalty() {
  m_Viol = IntervalViolation(m_pLoc->GetCurrentVal(), m_Lwr, m_Upr);
  return PenaltyOf(m_Viol, m_Conv);
}

double GeneralConstraint::GetResponseVar() { return m_pLoc->GetCurrentVal(); }

void GeneralConstraint::Write(FILE* file, int mode) {
  if (WriteConstraintRow(file, mode, m_Name.c_str(), m_Viol, m_Conv)) return;
  WriteConstraintHead(file, m_Name.c_str(), m_TypeStr.c_str(), true, m_Lwr, m_Upr, m_Conv, m_Viol);
  m_pLoc->Write(file, mode);
}
