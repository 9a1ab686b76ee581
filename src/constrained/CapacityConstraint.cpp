/*
 * Penalises a sum of parameter values that leaves its interval: the names are resolved to
 * parameters once, and each CalcPenalty adds up their present values and leaves the interval test
 * to the base class.
 */
#include "constrained/CapacityConstraint.h"

#include "core/Exception.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"

CapacityConstraint::CapacityConstraint(const char* name, const char* const* paramNames,
                                       int numParams, ParameterGroup* group, double lower,
                                       double upper, double conversion)
    : IntervalConstraint(name, "Capacity", lower, upper, conversion) {
  for (int i = 0; i < numParams; i++) {
    // A missing group is treated like an unknown name, so no null pointer gets into the list.
    ParameterABC* param = (group != nullptr) ? group->GetParamPtr(paramNames[i]) : nullptr;
    if (param == nullptr) {
      FatalAllF(ERR_FILE_IO, "CapacityConstraint, unknown parameter : |%s|", paramNames[i]);
    }
    m_pParams.push_back(param);
  }
  m_NumVars = numParams;
}

void CapacityConstraint::Destroy() {
  // Drops only the borrowed pointers; the base call then deletes the constraints linked behind
  // this one.
  m_pParams.clear();
  IntervalConstraint::Destroy();
}

double CapacityConstraint::CalcPenalty() {
  double sum = 0.0;
  for (ParameterABC* param : m_pParams) sum += param->GetEstVal();
  return PenaltyFor(sum);
}

void CapacityConstraint::Write(FILE* file, int mode) {
  // Row modes end here; only the detail block goes on to list the parameters.
  if (WriteRowOrHead(file, mode)) return;
  for (ParameterABC* param : m_pParams) param->Write(file, mode);
}
