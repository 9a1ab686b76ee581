// The drawdown of a response variable (initial minus current value) kept
// inside an interval.
#ifndef VORLANE_CONSTRAINED_DRAWDOWNCONSTRAINT_H
#define VORLANE_CONSTRAINED_DRAWDOWNCONSTRAINT_H

#include "constrained/ConstraintCommon.h"

class RespVarABC;

class DrawdownConstraint : public IntervalConstraint {
 public:
  DrawdownConstraint(const char* name, RespVarABC* rv, double lower, double upper,
                     double conversion);

  double CalcPenalty() override;
  void Write(FILE* file, int mode) override;
  double GetResponseVar() override;

 private:
  RespVarABC* m_pLoc;  // owned by the response-variable group
};

#endif
