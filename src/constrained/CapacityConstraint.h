// The sum of named parameters (the pumping rates of a well field, say) kept
// inside an interval.
#ifndef VORLANE_CONSTRAINED_CAPACITYCONSTRAINT_H
#define VORLANE_CONSTRAINED_CAPACITYCONSTRAINT_H

#include <string>
#include <vector>

#include "constrained/ConstraintABC.h"
#include "constrained/ConstraintCommon.h"

class ParameterABC;
class ParameterGroup;

class CapacityConstraint : public ConstraintABC {
 public:
  // Every name must be a parameter of group; an unknown one ends the run.
  CapacityConstraint(const char* name, const char* const* paramNames, int numParams,
                     ParameterGroup* group, double lower, double upper, double conversion);
  ~CapacityConstraint() override;
  CapacityConstraint(const CapacityConstraint&) = delete;
  CapacityConstraint& operator=(const CapacityConstraint&) = delete;

  void Destroy() override;
  double CalcPenalty() override;
  ConstraintABC* GetNext() override { return m_Next.Get(); }
  void AddConstraint(ConstraintABC* constraint) override { m_Next.Add(constraint); }
  void Write(FILE* file, int mode) override;
  double GetLowerLimit() override { return m_Lwr; }
  double GetUpperLimit() override { return m_Upr; }
  // A sum of parameters has no response value of its own.
  double GetResponseVar() override { return 0.0; }
  const char* GetName() override { return m_Name.c_str(); }

 private:
  ConstraintLink m_Next;
  std::string m_Name;
  std::string m_TypeStr;
  std::vector<ParameterABC*> m_pParams;  // owned by the parameter group
  int m_NumVars = 0;
  double m_Lwr;
  double m_Upr;
  double m_Conv;
  double m_Viol = 0.0;
  bool m_bDestroyed = false;
};

#endif
