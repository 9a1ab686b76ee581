// The difference of two response variables (a head difference, say) kept
// inside an interval.
#ifndef VORLANE_CONSTRAINED_HYDGRADCONSTRAINT_H
#define VORLANE_CONSTRAINED_HYDGRADCONSTRAINT_H

#include "constrained/ConstraintCommon.h"

class RespVarABC;

class HydGradConstraint : public IntervalConstraint {
 public:
  HydGradConstraint(const char* name, RespVarABC* first, RespVarABC* second, double lower,
                    double upper, double conversion);

  double CalcPenalty() override;
  void Write(FILE* file, int mode) override;
  double GetResponseVar() override;

 private:
  RespVarABC* m_pHead1;  // both owned by the response-variable group
  RespVarABC* m_pHead2;
};

#endif
