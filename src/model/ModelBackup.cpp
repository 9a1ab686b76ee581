/*
 * Saves one evaluated point of a model in buffers and puts it back later. Store fills the buffers
 * from the model's groups; SemiRestore pushes them back as they are, while FullRestore writes only
 * the parameters and lets a model run produce the rest. Both restores expect an earlier Store,
 * since the buffers start out as zeros. Response values are reread from the model's output files,
 * so those must still belong to the point being stored.
 */
#include "model/ModelBackup.h"

#include <cstdio>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/ProgramType.h"
#include "core/RunSettings.h"
#include "model/BoxCox.h"
#include "model/ModelCommand.h"
#include "model/Observation.h"
#include "model/ObservationGroup.h"
#include "model/ResponseVarGroup.h"
#include "parameters/ParameterGroup.h"

ModelBackup::ModelBackup(ModelABC* model) : m_pModel(model) {
  // Without an observation group m_bHasObs stays false, and storing and restoring observations do
  // nothing.
  ObservationGroup* obs = model->GetObsGroupPtr();
  if (obs != nullptr) {
    m_bHasObs = true;
    m_pObs.assign(static_cast<size_t>(obs->GetNumObs()), 0.0);
  }
  // The length is fixed here, and the raw buffer later goes to ReadParams and WriteParams, so the
  // parameter group must already be complete.
  m_pParams.assign(static_cast<size_t>(model->GetParamGroupPtr()->GetNumParams()), 0.0);
  IncCtorCount();
}

ModelBackup::~ModelBackup() { Destroy(); }

void ModelBackup::Destroy() {
  // The destructor calls this again after an explicit Destroy; the flag keeps the destruction from
  // being counted twice.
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
  m_pRespGroup = group;
  m_pRespVals.assign(static_cast<size_t>(group->GetNumRespVars()), 0.0);
}

void ModelBackup::StoreParamVals() { m_pModel->GetParamGroupPtr()->ReadParams(m_pParams.data()); }

void ModelBackup::StoreObsVals() {
  if (!m_bHasObs) return;
  ObservationGroup* obs = m_pModel->GetObsGroupPtr();
  for (size_t i = 0; i < m_pObs.size(); i++) {
    // Kept unweighted and untransformed, because GetObs applies the weight and the transformation
    // itself.
    m_pObs[i] = obs->GetObsPtr(static_cast<int>(i))->GetComputedVal(false, false);
  }
}

// The model writes its output files inside its run folder, so that is where
// they are read again.
void ModelBackup::ExtractRespVals() {
  // A run folder that cannot be entered is fatal, since reading on would look for the output files
  // in the wrong folder.
  const bool inFolder = RunFolderInUse();
  if (inFolder && !EnterRunFolder(GetExeDirName())) {
    FatalF(ERR_FILE_IO, "Unable to enter the run folder |%s|", GetExeDirName());
  }
  m_pRespGroup->ExtractVals();
  if (inFolder) LeaveRunFolder();
}

void ModelBackup::StorePredictedVals() {
  if ((m_pRespGroup == nullptr) || m_pRespVals.empty()) return;
  ExtractRespVals();
  for (size_t i = 0; i < m_pRespVals.size(); i++) {
    m_pRespVals[i] = m_pRespGroup->GetRespVarPtr(static_cast<int>(i))->GetCurrentVal();
  }
}

void ModelBackup::RestorePredictedVals() {
  if (m_pRespGroup == nullptr) return;
  for (size_t i = 0; i < m_pRespVals.size(); i++) {
    m_pRespGroup->GetRespVarPtr(static_cast<int>(i))->SetCurrentVal(m_pRespVals[i]);
  }
}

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
  // The stored response values are not used here; the group rereads what the run has just written.
  if (m_pRespGroup != nullptr) ExtractRespVals();
}

double ModelBackup::GetObs(int i, bool transformed, bool weighted) const {
  const double value = m_pObs[static_cast<size_t>(i)];
  // The weight is looked up now, not at Store. With weight 2 and stored value 3, weighted gives 6,
  // and transformed gives BoxCox(6) whatever weighted says.
  const double w = GetObsWeight(m_pModel->GetObsGroupPtr()->GetObsPtr(i));
  if (transformed) return BoxCox(w * value);
  if (weighted) return w * value;
  return value;
}
