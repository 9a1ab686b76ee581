// Minimal model and algorithm that register themselves like the real ones and
// note their destruction in a file, so tests can see what was deleted and how often.
#ifndef VORLANE_TESTS_CORE_FAKERUNOBJECTS_H
#define VORLANE_TESTS_CORE_FAKERUNOBJECTS_H

#include <cstdio>
#include <functional>
#include <string>

#include "core/AlgorithmABC.h"
#include "core/Registry.h"
#include "model/ModelABC.h"

namespace vortest {

inline void NoteInFile(const std::string& text, const char* file = "deleted.txt") {
  FILE* f = std::fopen(file, "a");
  if (f == nullptr) return;
  std::fprintf(f, "%s\n", text.c_str());
  std::fclose(f);
}

class FakeModel : public ModelABC {
 public:
  explicit FakeModel(std::string name = "model") : m_Name(std::move(name)) {
    RegisterModelPtr(this);
  }
  ~FakeModel() override { NoteInFile(m_Name); }
  void Destroy() override {}
  ObservationGroup* GetObsGroupPtr() override { return nullptr; }
  ParameterGroup* GetParamGroupPtr() override { return nullptr; }
  ObjectiveFunction* GetObjFuncPtr() override { return nullptr; }
  double GetObjFuncVal() override { return m_Obj; }
  void SetObjFuncVal(double value) override { m_Obj = value; }
  int GetCounter() override { return m_Count; }
  int GetObjFuncId() override { return OBJ_FUNC_WSSE; }
  const char* GetObjFuncStr() override { return "WSSE"; }
  const char* GetModelStr() override { return "fake"; }
  double Execute() override {
    m_Count++;
    return m_Obj;
  }
  void Execute(double* values, int count) override {
    for (int i = 0; i < count; i++) values[i] = m_Obj;
  }
  void SaveBest(int rank) override { m_SavedRank = rank; }
  void Write(double) override {}
  void WriteMetrics(FILE*) override {}
  void Bookkeep(bool) override {}
  int GetNumDigitsOfPrecision() override { return 12; }
  int GetTelescopingStrategy() override { return TS_NONE; }
  void PerformParameterCorrections() override {}
  bool CheckWarmStart() override { return false; }

  double m_Obj = 3.5;
  int m_Count = 0;
  int m_SavedRank = -1;

 private:
  std::string m_Name;
};

class FakeAlgorithm : public AlgorithmABC {
 public:
  explicit FakeAlgorithm(std::string name = "algorithm") : m_Name(std::move(name)) {
    RegisterAlgPtr(this);
  }
  ~FakeAlgorithm() override {
    NoteInFile(m_Name);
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
