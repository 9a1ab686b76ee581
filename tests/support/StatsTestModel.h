// A model whose observations are a C++ function of its parameters, built on
// the real parameter and observation groups read from "vorIn.txt", so the
// statistics can be tested without running an outside program.
#ifndef VORLANE_TESTS_SUPPORT_STATSTESTMODEL_H
#define VORLANE_TESTS_SUPPORT_STATSTESTMODEL_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ModelABC.h"
#include "core/Registry.h"
#include "model/Observation.h"
#include "model/ObservationGroup.h"
#include "parameters/ParameterGroup.h"

namespace vortest {

class AnalyticModel : public ModelABC {
 public:
  using Function = std::function<std::vector<double>(const std::vector<double>&)>;

  explicit AnalyticModel(Function f) : m_Function(std::move(f)) {
    RegisterModelPtr(this);
    m_pParams = std::make_unique<ParameterGroup>();
    m_pObs = std::make_unique<ObservationGroup>();
  }
  void Destroy() override {}
  ObservationGroup* GetObsGroupPtr() override { return m_pObs.get(); }
  ParameterGroup* GetParamGroupPtr() override { return m_pParams.get(); }
  ObjectiveFunction* GetObjFuncPtr() override { return nullptr; }
  double GetObjFuncVal() override { return m_Obj; }
  void SetObjFuncVal(double value) override { m_Obj = value; }
  int GetCounter() override { return static_cast<int>(m_Runs.size()); }
  int GetObjFuncId() override { return OBJ_FUNC_WSSE; }
  const char* GetObjFuncStr() override { return "WSSE"; }
  const char* GetModelStr() override { return "analytic"; }
  // Weighted sum of squared errors of the function's values.
  double Execute() override {
    std::vector<double> p(static_cast<size_t>(m_pParams->GetNumParams()));
    m_pParams->ReadParams(p.data());
    m_Runs.push_back(p);
    std::vector<double> y = m_Function(p);
    m_pObs->WriteObservations(y.data());
    m_Obj = 0.0;
    for (int j = 0; j < m_pObs->GetNumObs(); j++) {
      double r = m_pObs->GetObsPtr(j)->CalcResidual(false, true);
      m_Obj += r * r;
    }
    return m_Obj;
  }
  void Execute(double* values, int count) override {
    for (int i = 0; i < count; i++) values[i] = Execute();
  }
  void SaveBest(int rank) override { m_SavedRank = rank; }
  void Write(double) override {}
  void WriteMetrics(FILE*) override {}
  void Bookkeep(bool) override {}
  int GetNumDigitsOfPrecision() override { return 6; }
  int GetTelescopingStrategy() override { return TS_NONE; }
  void PerformParameterCorrections() override {}
  bool CheckWarmStart() override { return false; }

  std::vector<std::vector<double>> m_Runs;  // parameter values of every run
  int m_SavedRank = -1;

 private:
  Function m_Function;
  std::unique_ptr<ParameterGroup> m_pParams;
  std::unique_ptr<ObservationGroup> m_pObs;
  double m_Obj = 0.0;
};

// Input file with the given parameter lines, observation lines (measured,
// weight) and extra sections.
inline std::string StatsInput(const std::vector<std::string>& params,
                              const std::vector<std::pair<double, double>>& obs,
                              const std::string& extra = "") {
  std::string s = "ProgramType jacobian\nBeginParams\n";
  for (const std::string& p : params) s += p + "\n";
  s += "EndParams\nBeginObservations\n";
  for (size_t j = 0; j < obs.size(); j++) {
    s += "obs" + std::to_string(j + 1) + " " + std::to_string(obs[j].first) + " " +
         std::to_string(obs[j].second) + " out.txt ; VOR_NULL " + std::to_string(j) +
         " 1 ' ' no A\n";
  }
  s += "EndObservations\n" + extra;
  return s;
}

}  // namespace vortest

#endif
