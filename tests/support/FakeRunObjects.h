// Minimal model and algorithm that register themselves like the real ones and
// note their destruction in a file, so tests can see what was deleted and how often.
#ifndef VORLANE_TESTS_SUPPORT_FAKERUNOBJECTS_H
#define VORLANE_TESTS_SUPPORT_FAKERUNOBJECTS_H

#include <cstdio>
#include <functional>
#include <string>

#include "Text.h"
#include "core/AlgorithmABC.h"
#include "core/ModelABC.h"
#include "core/Registry.h"

namespace vortest {

// A model with a plain answer to every call, taken from its fields, for tests
// to set or override what they look at. It does not register itself.
class StubModel : public ModelABC {
 public:
  void Destroy() override {}
  ObservationGroup* GetObsGroupPtr() override { return m_pObs; }
  ParameterGroup* GetParamGroupPtr() override { return m_pParams; }
  ObjectiveFunction* GetObjFuncPtr() override { return m_pObj; }
  double GetObjFuncVal() override { return m_Obj; }
  void SetObjFuncVal(double value) override { m_Obj = value; }
  int GetCounter() override { return m_Count; }
  int GetObjFuncId() override { return m_ObjFuncId; }
  const char* GetObjFuncStr() override { return m_ObjFuncStr; }
  const char* GetModelStr() override { return m_ModelStr; }
  double Execute() override { return m_Obj; }
  void Execute(double*, int) override {}
  void SaveBest(int rank) override { m_SavedRank = rank; }
  void Write(double) override {}
  void WriteMetrics(FILE*) override {}
  void Bookkeep(bool) override {}
  int GetNumDigitsOfPrecision() override { return m_Digits; }
  int GetTelescopingStrategy() override { return m_Strategy; }
  void PerformParameterCorrections() override {}
  bool CheckWarmStart() override { return m_bWarm; }

  ParameterGroup* m_pParams = nullptr;
  ObservationGroup* m_pObs = nullptr;
  ObjectiveFunction* m_pObj = nullptr;
  double m_Obj = 0.0;
  int m_Count = 0;
  int m_ObjFuncId = OBJ_FUNC_WSSE;
  const char* m_ObjFuncStr = "WSSE";
  const char* m_ModelStr = "fake";
  int m_Digits = 6;
  int m_Strategy = TS_NONE;
  bool m_bWarm = false;
  int m_SavedRank = -1;
};

// A registered model that notes its deletion and counts its runs.
class FakeModel : public StubModel {
 public:
  explicit FakeModel(std::string name = "model") : m_Name(std::move(name)) {
    m_Obj = 3.5;
    m_Digits = 12;
    RegisterModelPtr(this);
  }
  ~FakeModel() override { Note(m_Name, "deleted.txt"); }
  double Execute() override {
    m_Count++;
    return m_Obj;
  }
  void Execute(double* values, int count) override {
    for (int i = 0; i < count; i++) values[i] = m_Obj;
  }

 private:
  std::string m_Name;
};

class FakeAlgorithm : public AlgorithmABC {
 public:
  explicit FakeAlgorithm(std::string name = "algorithm") : m_Name(std::move(name)) {
    RegisterAlgPtr(this);
  }
  ~FakeAlgorithm() override {
    Note(m_Name, "deleted.txt");
    if (m_OnDelete) m_OnDelete();
  }
  void Destroy() override {}
  void Optimize() override {}
  void Calibrate() override {}
  void WriteMetrics(FILE*) override {}
  void WarmStart() override {}
  int GetCurrentIteration() override { return 7; }

  std::function<void()> m_OnDelete;

 private:
  std::string m_Name;
};

}  // namespace vortest

#endif
