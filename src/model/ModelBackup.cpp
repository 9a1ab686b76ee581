#include "model/ModelBackup.h"

#include "core/Exception.h"
#include "model/BoxCox.h"
#include "model/ModelABC.h"
#include "model/Observation.h"
#include "model/ObservationGroup.h"
#include "parameters/ParameterGroup.h"

ModelBackup::ModelBackup(ModelABC* model) : m_pModel(model) {
  ObservationGroup* obs = model->GetObsGroupPtr();
  if (obs != nullptr) {
    m_bHasObs = true;
    m_pObs.assign(static_cast<size_t>(obs->GetNumObs()), 0.0);
  }
  m_pParams.assign(static_cast<size_t>(model->GetParamGroupPtr()->GetNumParams()), 0.0);
  IncCtorCount();
}

ModelBackup::~ModelBackup() { Destroy(); }

void ModelBackup::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_pParams.clear();
  m_pObs.clear();
  m_pRespVals.clear();
  IncDtorCount();
}

void ModelBackup::SetResponseVarGroup(ResponseVarGroup* group) {
  m_pRespVals.clear();
  m_pRespGroup = nullptr;
  if (group == nullptr) return;
  LogError(ERR_BAD_ARGS, "Response variables in a model backup are not available in this build");
  ExitProgram(1);
}

void ModelBackup::StoreParamVals() { m_pModel->GetParamGroupPtr()->ReadParams(m_pParams.data()); }

void ModelBackup::StoreObsVals() {
  if (!m_bHasObs) return;
  ObservationGroup* obs = m_pModel->GetObsGroupPtr();
  for (size_t i = 0; i < m_pObs.size(); i++) {
    m_pObs[i] = obs->GetObsPtr(static_cast<int>(i))->GetComputedVal(false, false);
  }
}

// Without an attached group (the only case until response variables exist)
// there is nothing to store or restore.
void ModelBackup::StorePredictedVals() {}
void ModelBackup::RestorePredictedVals() {}

void ModelBackup::RestoreParamVals() {
  m_pModel->GetParamGroupPtr()->WriteParams(m_pParams.data());
}

void ModelBackup::RestoreObsVals() {
  if (!m_bHasObs) return;
  ObservationGroup* obs = m_pModel->GetObsGroupPtr();
  for (size_t i = 0; i < m_pObs.size(); i++) {
    obs->GetObsPtr(static_cast<int>(i))->SetComputedVal(m_pObs[i]);
  }
}

double ModelBackup::Store() {
  StoreParamVals();
  StoreObsVals();
  StorePredictedVals();
  m_ObjFuncVal = m_pModel->GetObjFuncVal();
  return m_ObjFuncVal;
}

void ModelBackup::SemiRestore() {
  RestoreParamVals();
  RestoreObsVals();
  RestorePredictedVals();
  m_pModel->SetObjFuncVal(m_ObjFuncVal);
}

void ModelBackup::FullRestore() {
  RestoreParamVals();
  m_pModel->Execute();
}

double ModelBackup::GetObs(int i, bool transformed, bool weighted) const {
  const double value = m_pObs[static_cast<size_t>(i)];
  const double w = GetObsWeight(m_pModel->GetObsGroupPtr()->GetObsPtr(i));
  if (transformed) return BoxCox(w * value);
  if (weighted) return w * value;
  return value;
}
