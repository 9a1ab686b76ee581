// The sum of named parameters (the pumping rates of a well field, say) kept
// inside an interval.
#ifndef VORLANE_CONSTRAINED_CAPACITYCONSTRAINT_H
#define VORLANE_CONSTRAINED_CAPACITYCONSTRAINT_H

#include <vector>

#include "constrained/ConstraintCommon.h"

class ParameterABC;
class ParameterGroup;

class CapacityConstraint : public IntervalConstraint {
 public:
  // Every name must be a parameter of group; an unknown one ends the run.
  CapacityConstraint(const char* name, const char* const* paramNames, int numParams,
                     ParameterGroup* group, double lower, double upper, double conversion);

  void Destroy() override;
  double CalcPenalty() override;
  void Write(FILE* file, int mode) override;
  // A sum of parameters has no response value of its own.
  double GetResponseVar() override { return 0.0; }

 private:
  std::vector<ParameterABC*> m_pParams;  // owned by the parameter group
  int m_NumVars = 0;
};

#endif
