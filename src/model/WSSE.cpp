/*
 * Scores a calibration by squaring residuals and adding them up, either over all observations or
 * separately per observation group. The residuals come from the observations themselves, while the
 * Box-Cox settings are shared by the whole process. A separate sum works from untransformed
 * values, so it stays comparable whatever those settings are.
 */
#include "model/WSSE.h"

#include <cstring>

#include "core/Exception.h"
#include "model/ObservationGroup.h"

WSSE::WSSE(ObservationGroup* obsGroup, bool boxCoxFlag, double boxCoxVal) {
  // Every construction overwrites the process-wide settings, so the last
  // WSSE built decides the transform for the whole process.
  gBoxCoxFlag = boxCoxFlag;
  gBoxCoxParam = boxCoxVal;
  m_pObsGroup = obsGroup;
  SetObjFuncStr("WSSE");
  IncCtorCount();
}

WSSE::~WSSE() { Destroy(); }

void WSSE::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  IncDtorCount();
}

double WSSE::CalcObjFunc() {
  double sum = 0.0;
  // Without an observation group the sum is 0, which is also the best value a sum of squares can
  // reach.
  if (m_pObsGroup == nullptr) return sum;
  int numObs = m_pObsGroup->GetNumObs();
  for (int i = 0; i < numObs; i++) {
    double r = m_pObsGroup->GetObsPtr(i)->CalcResidual(true, true);
    sum += r * r;
  }
  return sum;
}

int WSSE::CalcMultiObjFunc(double* values, int count) {
  if (m_pObsGroup == nullptr) return 0;
  int numGroups = m_pObsGroup->GetNumGroups();
  if (values == nullptr && count == -1) return numGroups;
  // A null array turns any call into a size query, so a caller can ask first and then allocate.
  if (values == nullptr) return numGroups;
  int numObs = m_pObsGroup->GetNumObs();
  for (int g = 0; g < numGroups; g++) {
    const char* group = m_pObsGroup->GetGroup(g);
    double sum = 0.0;
    // A group that no observation carries any more (after exclusions) sums
    // to zero instead of comparing against a missing name.
    if (group != nullptr) {
      for (int i = 0; i < numObs; i++) {
        Observation* obs = m_pObsGroup->GetObsPtr(i);
        // Groups are matched by name. Residuals 1 and 2 in group A and 3 in group B give values 5
        // and 9.
        if (std::strcmp(obs->GetGroup(), group) != 0) continue;
        double r = obs->CalcResidual(true, true);
        sum += r * r;
      }
    }
    values[g] = sum;
  }
  return numGroups;
}

void WSSE::WriteSetupToFile(FILE* file) {
  if (!gBoxCoxFlag) return;
  std::fprintf(file, "WSSE calibration using a Transform-Both-Sides approach.\n");
  std::fprintf(file, "Box-Cox Parameter (b) : %lf\n", gBoxCoxParam);
  std::fprintf(file, "Box-Cox Formula : h(y,b) = ");
  // A parameter of 0 would divide by zero in the power formula; the logarithm is its limit there.
  if (gBoxCoxParam != 0.0) {
    std::fprintf(file, "(y^b - 1) / b\n");
  } else {
    std::fprintf(file, "log(y)\n");
  }
}

ConstraintABC* WSSE::GetConstraintPtr(const char* /*name*/) { return nullptr; }

ResponseVarGroup* WSSE::GetResponseVarGroup() { return nullptr; }

double WSSE::CalcUntransformedObjFunc() {
  double sum = 0.0;
  if (m_pObsGroup == nullptr) return sum;
  int numObs = m_pObsGroup->GetNumObs();
  for (int i = 0; i < numObs; i++) {
    Observation* obs = m_pObsGroup->GetObsPtr(i);
    // The weight is applied before squaring, so it counts squared: weight 2, measured 5 and
    // computed 3 add 16, not 8.
    double r =
        GetObsWeight(obs) * (obs->GetMeasuredVal(false, false) - obs->GetComputedVal(false, false));
    sum += r * r;
  }
  return sum;
}
