// Sum of absolute weighted errors.
#ifndef VORLANE_MODEL_SAWE_H
#define VORLANE_MODEL_SAWE_H

#include <cstdio>

#include "model/ObjectiveFunction.h"

class ObservationGroup;

class SAWE : public ObjectiveFunction {
 public:
  // The group is kept as a plain pointer and read at evaluation, so it must outlive this object;
  // null gives an objective of 0.
  explicit SAWE(ObservationGroup* obsGroup);
  ~SAWE() override;

  void Destroy() override;
  double CalcObjFunc() override;
  // No per-group form: always -1.
  int CalcMultiObjFunc(double* values, int count) override;
  void WriteSetupToFile(FILE* file) override;
  ConstraintABC* GetConstraintPtr(const char* name) override;
  ResponseVarGroup* GetResponseVarGroup() override;

 private:
  // Keeps an explicit Destroy() followed by the destructor from counting twice.
  bool m_bDestroyed = false;
};

#endif
