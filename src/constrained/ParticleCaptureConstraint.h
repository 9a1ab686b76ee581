// A point given by two response variables (the end of a particle track, say)
// that must lie inside a plume polygon; the penalty grows with the squared
// distance outside it.
#ifndef VORLANE_CONSTRAINED_PARTICLECAPTURECONSTRAINT_H
#define VORLANE_CONSTRAINED_PARTICLECAPTURECONSTRAINT_H

#include <string>

#include "constrained/ConstraintCommon.h"
#include "core/ConstraintABC.h"
#include "parameters/Geometry.h"

class RespVarABC;

class ParticleCaptureConstraint : public ConstraintABC {
 public:
  // vertices stay the caller's (the plume's); they are shared, not copied.
  ParticleCaptureConstraint(const char* name, RespVarABC* x, RespVarABC* y,
                            POINT_2D_STRUCT* vertices, int numVertices, double conversion);
  ~ParticleCaptureConstraint() override;
  ParticleCaptureConstraint(const ParticleCaptureConstraint&) = delete;
  ParticleCaptureConstraint& operator=(const ParticleCaptureConstraint&) = delete;

  void Destroy() override;
  double CalcPenalty() override;
  ConstraintABC* GetNext() override { return m_Next.Get(); }
  void AddConstraint(ConstraintABC* constraint) override { m_Next.Add(constraint); }
  void Write(FILE* file, int mode) override;
  double GetLowerLimit() override { return 1e-10; }
  double GetUpperLimit() override;
  double GetResponseVar() override { return 0.0; }
  const char* GetName() override { return m_Name.c_str(); }

 private:
  ConstraintLink m_Next;
  std::string m_Name;
  std::string m_TypeStr;
  RespVarABC* m_pXcoord;  // both owned by the response-variable group
  RespVarABC* m_pYcoord;
  POINT_2D_STRUCT* m_pPlume;  // owned by the pump-and-treat objective
  int m_NumVert;
  double m_Conv;
  double m_Viol = 0.0;
  bool m_bDestroyed = false;
};

#endif
