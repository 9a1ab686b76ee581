// A response variable kept inside an interval.
#ifndef VORLANE_CONSTRAINED_GENERALCONSTRAINT_H
#define VORLANE_CONSTRAINED_GENERALCONSTRAINT_H

#include "constrained/ConstraintCommon.h"

class RespVarABC;

class GeneralConstraint : public IntervalConstraint {
 public:
  GeneralConstraint(const char* name, RespVarABC* rv, double lower, double upper,
                    double conversion);

  double CalcPenalty() override;
  void Write(FILE* file, int mode) override;
  double GetResponseVar() override;

 private:
  RespVarABC* m_pLoc;  // owned by the response-variable group
};

#endif
