// A saved copy of one point of a model (parameter values, computed
// observations, the values of an attached response-variable group and the
// objective), to come back to without a model run or with one.
#ifndef VORLANE_MODEL_MODELBACKUP_H
#define VORLANE_MODEL_MODELBACKUP_H

#include <vector>

class ModelABC;
class ResponseVarGroup;

class ModelBackup {
 public:
  explicit ModelBackup(ModelABC* model);
  ~ModelBackup();
  ModelBackup(const ModelBackup&) = delete;
  ModelBackup& operator=(const ModelBackup&) = delete;

  void Destroy();

  // Attaches the group whose values each Store saves and each restore puts
  // back (null: none). The group is not owned and must outlive its use here.
  void SetResponseVarGroup(ResponseVarGroup* group);

  // Returns the stored objective.
  double Store();
  // Puts the stored point back without running the model.
  void SemiRestore();
  // Writes the stored parameters back and runs the model.
  void FullRestore();

  // Stored computed value of observation i: transformed gives BoxCox(w*v),
  // else weighted gives w*v, else v (w the observation's current weight).
  double GetObs(int i, bool transformed, bool weighted) const;

  void StoreParamVals();
  void StoreObsVals();
  void StorePredictedVals();
  void RestoreParamVals();
  void RestoreObsVals();
  void RestorePredictedVals();

  // Stored values of the attached response variables, in the group's order.
  std::vector<double> m_pRespVals;

 private:
  // The attached group reads the output files of the model's last run.
  void ExtractRespVals();

  ModelABC* m_pModel;
  std::vector<double> m_pParams;
  std::vector<double> m_pObs;
  bool m_bHasObs = false;
  ResponseVarGroup* m_pRespGroup = nullptr;
  double m_ObjFuncVal = 0.0;
  bool m_bDestroyed = false;
};

#endif
