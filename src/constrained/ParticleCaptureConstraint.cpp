/*
 * Turns the distance of a point from a plume polygon into a penalty, with the coordinates read
 * afresh by CalcPenalty. The squared distance stays in m_Viol, which Write prints, so a report
 * shows the latest CalcPenalty, or 0 before the first one.
 */
#include "constrained/ParticleCaptureConstraint.h"

#include <cfloat>

#include "core/Exception.h"
#include "model/RespVarABC.h"

ParticleCaptureConstraint::ParticleCaptureConstraint(const char* name, RespVarABC* x, RespVarABC* y,
                                                     POINT_2D_STRUCT* vertices, int numVertices,
                                                     double conversion)
    : m_Name(name),
      m_TypeStr("Particle Capture"),
      m_pXcoord(x),
      m_pYcoord(y),
      m_pPlume(vertices),
      m_NumVert(numVertices),
      m_Conv(conversion) {
  IncCtorCount();
}

ParticleCaptureConstraint::~ParticleCaptureConstraint() { Destroy(); }

void ParticleCaptureConstraint::Destroy() {
  if (m_bDestroyed) return;
  // The flag lets Destroy run by hand and again from the destructor while the destruction is
  // counted once.
  m_bDestroyed = true;
  m_Next.Reset();
  IncDtorCount();
}

double ParticleCaptureConstraint::GetUpperLimit() { return DBL_MAX; }

double ParticleCaptureConstraint::CalcPenalty() {
  const double x = m_pXcoord->GetCurrentVal();
  const double y = m_pYcoord->GetCurrentVal();
  double d = 0.0;
  // A point inside keeps distance 0; one that lies 3 outside gives a violation of 9.
  if (!PointInPoly(m_pPlume, m_NumVert, x, y)) d = DistToPoly(m_pPlume, m_NumVert, x, y);
  m_Viol = d * d;
  return PenaltyOf(m_Viol, m_Conv);
}

void ParticleCaptureConstraint::Write(FILE* file, int mode) {
  if (WriteConstraintRow(file, mode, m_Name.c_str(), m_Viol, m_Conv)) return;
  WriteConstraintHead(file, m_Name.c_str(), m_TypeStr.c_str(), false, 0.0, 0.0, m_Conv, m_Viol);
  std::fprintf(file, "------Plume Coords------\n");
  for (int i = 0; i < m_NumVert; i++) {
    std::fprintf(file, "(%.6lf,%.6lf)\n", m_pPlume[i].x, m_pPlume[i].y);
  }
  m_pXcoord->Write(file, mode);
  m_pYcoord->Write(file, mode);
}
