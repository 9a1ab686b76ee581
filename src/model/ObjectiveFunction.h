// The objective that reduces one model evaluation to the number (or, for
// multi-objective programs, the vector) that the algorithms minimise.
#ifndef VORLANE_MODEL_OBJECTIVEFUNCTION_H
#define VORLANE_MODEL_OBJECTIVEFUNCTION_H

#include <cstdio>

class ObservationGroup;
class ConstraintABC;
class ResponseVarGroup;

// Size of the short name text ("WSSE", "SAWE", "USER", "GCOP", "PATO").
constexpr int OBJ_FUNC_STR_SIZE = 8;

class ObjectiveFunction {
 public:
  virtual ~ObjectiveFunction() {}
  virtual void Destroy() = 0;
  virtual double CalcObjFunc() = 0;
  // With (nullptr, -1) returns the number of objective values produced (-1
  // when the kind has no per-group form); otherwise fills values.
  virtual int CalcMultiObjFunc(double* values, int count) = 0;
  virtual void WriteSetupToFile(FILE* file) = 0;
  virtual ConstraintABC* GetConstraintPtr(const char* name) = 0;
  virtual ResponseVarGroup* GetResponseVarGroup() = 0;

  const char* GetObjFuncStr() const { return m_ObjFuncStr; }
  ObservationGroup* GetObsGroupPtr() { return m_pObsGroup; }

 protected:
  // Copies name (at most OBJ_FUNC_STR_SIZE - 1 characters).
  void SetObjFuncStr(const char* name);

  // Not owned; null for objectives without observations.
  ObservationGroup* m_pObsGroup = nullptr;
  char m_ObjFuncStr[OBJ_FUNC_STR_SIZE] = {0};
};

#endif
