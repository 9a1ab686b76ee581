// A response variable kept inside an interval.
#ifndef VORLANE_CONSTRAINED_GENERALCONSTRAINT_H
#define VORLANE_CONSTRAINED_GENERALCONSTRAINT_H

#include <string>

#include "constrained/ConstraintABC.h"
#include "constrained/ConstraintCommon.h"

class RespVarABC;

class GeneralConstraint : public ConstraintABC {
 public:
  GeneralConstraint(const char* name, RespVarABC* rv, double lower, double upper,
                    double conversion);
  ~GeneralConstraint() override;
  GeneralConstraint(const GeneralConstraint&) = delete;
  GeneralConstraint& operator=(const GeneralConstraint&) = delete;

  void Destroy() override;
  double CalcPenalty() override;
  ConstraintABC* GetNext() override { return m_Next.Get(); }
  void AddConstraint(ConstraintABC* constraint) override { m_Next.Add(constraint); }
  void Write(FILE* file, int mode) override;
  double GetLowerLimit() override { return m_Lwr; }
  double GetUpperLimit() override { return m_Upr; }
  double GetResponseVar() override;
  const char* GetName() override { return m_Name.c_str(); }

 private:
  ConstraintLink m_Next;
  std::string m_Name;
  std::string m_TypeStr;
  RespVarABC* m_pLoc;  // owned by the response-variable group
  double m_Lwr;
  double m_Upr;
  double m_Conv;
  double m_Viol = 0.0;
  bool m_bDestroyed = false;
};

#endif
