// Weighted sum of squared errors, with an optional Box-Cox
// transform-both-sides; in multi-objective programs one sum per observation
// group.
#ifndef VORLANE_MODEL_WSSE_H
#define VORLANE_MODEL_WSSE_H

#include <cstdio>

#include "model/BoxCox.h"
#include "model/ObjectiveFunction.h"

class ObservationGroup;

class WSSE : public ObjectiveFunction {
 public:
  // Stores the Box-Cox option and lambda into the process-wide settings.
  WSSE(ObservationGroup* obsGroup, bool boxCoxFlag, double boxCoxVal);
  ~WSSE() override;

  void Destroy() override;
  double CalcObjFunc() override;
  // With (null, -1) the number of groups; otherwise fills one sum per group
  // (values must hold that many entries) and returns the number of groups.
  int CalcMultiObjFunc(double* values, int count) override;
  void WriteSetupToFile(FILE* file) override;
  ConstraintABC* GetConstraintPtr(const char* name) override;
  ResponseVarGroup* GetResponseVarGroup() override;

  // Sum of (w * (m - c))^2, never transformed.
  double CalcUntransformedObjFunc();

 private:
  bool m_bDestroyed = false;
};

#endif
