/*
 * Computes the objective as the sum of the absolute values of the observations' residuals; the
 * setup, constraint and response variable methods are empty or return null.
 */
#include "model/SAWE.h"

#include <cmath>

#include "core/Exception.h"
#include "model/ObservationGroup.h"

SAWE::SAWE(ObservationGroup* obsGroup) {
  m_pObsGroup = obsGroup;
  SetObjFuncStr("SAWE");
  IncCtorCount();
}

SAWE::~SAWE() { Destroy(); }

void SAWE::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  IncDtorCount();
}

double SAWE::CalcObjFunc() {
  double sum = 0.0;
  // Without an observation group the objective is 0.
  if (m_pObsGroup == nullptr) return sum;
  int numObs = m_pObsGroup->GetNumObs();
  for (int i = 0; i < numObs; i++) {
    // The absolute value keeps opposite signs from cancelling: residuals of -3 and 2 add up to 5.
    sum += std::fabs(m_pObsGroup->GetObsPtr(i)->CalcResidual(true, true));
  }
  return sum;
}

int SAWE::CalcMultiObjFunc(double* /*values*/, int /*count*/) { return -1; }

void SAWE::WriteSetupToFile(FILE* /*file*/) {}

ConstraintABC* SAWE::GetConstraintPtr(const char* /*name*/) { return nullptr; }

ResponseVarGroup* SAWE::GetResponseVarGroup() { return nullptr; }
