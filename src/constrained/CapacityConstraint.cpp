#include "constrained/CapacityConstraint.h"

#include "core/Exception.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"

CapacityConstraint::CapacityConstraint(const char* name, const char* const* paramNames,
                                       int numParams, ParameterGroup* group, double lower,
                                       double upper, double conversion)
    : m_Name(name), m_TypeStr("Capacity"), m_Lwr(lower), m_Upr(upper), m_Conv(conversion) {
  IncCtorCount();
  for (int i = 0; i < numParams; i++) {
    ParameterABC* param = (group != nullptr) ? group->GetParamPtr(paramNames[i]) : nullptr;
    if (param == nullptr) {
      FatalAllF(ERR_FILE_IO, "CapacityConstraint, unknown parameter : |%s|", paramNames[i]);
    }
    m_pParams.push_back(param);
  }
  m_NumVars = numParams;
}

CapacityConstraint::~CapacityConstraint() { Destroy(); }

void CapacityConstraint::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_pParams.clear();
  m_Next.Reset();
  IncDtorCount();
}

double CapacityConstraint::CalcPenalty() {
  double sum = 0.0;
  for (ParameterABC* param : m_pParams) sum += param->GetEstVal();
  m_Viol = IntervalViolation(sum, m_Lwr, m_Upr);
  return PenaltyOf(m_Viol, m_Conv);
}

void CapacityConstraint::Write(FILE* file, int mode) {
  if (WriteConstraintRow(file, mode, m_Name.c_str(), m_Viol, m_Conv)) return;
  WriteConstraintHead(file, m_Name.c_str(), m_TypeStr.c_str(), true, m_Lwr, m_Upr, m_Conv, m_Viol);
  for (ParameterABC* param : m_pParams) param->Write(file, mode);
}
