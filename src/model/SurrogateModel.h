// A surrogate model: a second, cheaper program that answers the complex
// model's observations. Its inputs are tied parameters computed from the
// complex model's current parameters; its objective is always the weighted
// sum of squared errors, so that its fit compares with the complex model's.
// Only the decision module builds and drives surrogate models.
#ifndef VORLANE_MODEL_SURROGATEMODEL_H
#define VORLANE_MODEL_SURROGATEMODEL_H

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "core/ModelABC.h"

class FilePair;
class WSSE;
class SurrogateParameterGroup;

class SurrogateModel : public ModelABC {
 public:
  // Builds the surrogate from its block file (the lines of one Begin_S%d_Model
  // block); every input error ends the run.
  SurrogateModel(const char* fileName, ModelABC* complexModel, const char* name);
  ~SurrogateModel() override;
  SurrogateModel(const SurrogateModel&) = delete;
  SurrogateModel& operator=(const SurrogateModel&) = delete;

  // ModelABC
  void Destroy() override;
  ObservationGroup* GetObsGroupPtr() override { return m_pObsGroup.get(); }
  // A surrogate has no decision variables.
  ParameterGroup* GetParamGroupPtr() override { return nullptr; }
  ObjectiveFunction* GetObjFuncPtr() override;
  double GetObjFuncVal() override { return m_CurObjFuncVal; }
  void SetObjFuncVal(double value) override { m_CurObjFuncVal = value; }
  int GetCounter() override { return m_Counter; }
  int GetObjFuncId() override { return m_ObjFuncId; }
  const char* GetObjFuncStr() override;
  const char* GetModelStr() override { return m_ExecCmd.c_str(); }
  double Execute() override;
  void Execute(double* /*values*/, int /*count*/) override {}
  void SaveBest(int /*rank*/) override {}
  void Write(double value) override;
  void WriteMetrics(FILE* file) override;
  void Bookkeep(bool /*final*/) override {}
  int GetNumDigitsOfPrecision() override { return 6; }
  int GetTelescopingStrategy() override { return TS_NONE; }
  void PerformParameterCorrections() override {}
  bool CheckWarmStart() override { return false; }

  SurrogateParameterGroup* GetSurrogateParamGroupPtr() { return m_pTiedGroup.get(); }
  void SetCmdToExecModel(const char* command);
  void AddFilePair(FilePair* pair);
  const char* GetName() const { return m_Name.c_str(); }
  // "Vor<name><process>.txt"
  std::string GetRecordFileName() const;

 private:
  void InitModelCommand(ModelABC* complexModel);
  void ReadFilePairs(FILE* file, const char* fileName);
  void InitRecord();
  // Outputs of the run before would otherwise be read as this run's when the
  // surrogate's program writes nothing.
  void RemoveStaleOutputs();

  int m_ObjFuncId = OBJ_FUNC_WSSE;
  std::unique_ptr<ObservationGroup> m_pObsGroup;
  std::unique_ptr<WSSE> m_pObjFunc;
  std::unique_ptr<SurrogateParameterGroup> m_pTiedGroup;
  std::unique_ptr<FilePair> m_pFilePairs;  // the head owns the rest of the list
  int m_Counter = 0;
  std::string m_ExecCmd;
  std::string m_Name;
  double m_CurObjFuncVal = 0.0;
  // The output names whose removal before a run has been logged once.
  std::set<std::string> m_RemovalsLogged;
  bool m_bDestroyed = false;
};

#endif
