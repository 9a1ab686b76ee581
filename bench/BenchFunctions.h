// What the search benchmarks share: the test functions, a model that
// evaluates one in memory over the parameter group read from the input file,
// and the median of the results.
#ifndef VORLANE_BENCH_BENCHFUNCTIONS_H
#define VORLANE_BENCH_BENCHFUNCTIONS_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "core/ModelABC.h"
#include "core/ProgramType.h"
#include "core/Registry.h"
#include "parameters/ParameterGroup.h"

namespace bench {

// Supplies in-memory objectives and the model wrapper that lets a search evaluate them without
// running an external program. A search writes its trial point into the model's parameter group,
// then Execute copies the point out, calls the function and records the result. The input file
// must be ready before a model is built, since the constructor creates the group.
constexpr double kPi = 3.14159265358979323846;

using Objective = std::function<double(const std::vector<double>&)>;

inline double Griewank(const std::vector<double>& x) {
  double sum = 0.0;
  double prod = 1.0;
  for (size_t i = 0; i < x.size(); i++) {
    sum += x[i] * x[i] / 4000.0;
    // Using i + 1 keeps the first divisor at 1 instead of 0; at the origin sum is 0 and prod is 1,
    // giving the minimum, 0.
    prod *= std::cos(x[i] / std::sqrt(static_cast<double>(i + 1)));
  }
  return 1.0 + sum - prod;
}

// Needs at least one coordinate, because both means divide by n.
inline double Ackley(const std::vector<double>& x) {
  double sq = 0.0;
  double cs = 0.0;
  for (double v : x) {
    sq += v * v;
    cs += std::cos(2.0 * kPi * v);
  }
  const double n = static_cast<double>(x.size());
  return -20.0 * std::exp(-0.2 * std::sqrt(sq / n)) - std::exp(cs / n) + 20.0 + std::exp(1.0);
}

class FunctionModel : public ModelABC {
 public:
  explicit FunctionModel(Objective fn) : m_Fn(std::move(fn)), m_Group(new ParameterGroup()) {
    RegisterModelPtr(this);
  }
  void Destroy() override {}
  ObservationGroup* GetObsGroupPtr() override { return nullptr; }
  // The model keeps ownership, so the pointer is valid only while the model lives.
  ParameterGroup* GetParamGroupPtr() override { return m_Group.get(); }
  ObjectiveFunction* GetObjFuncPtr() override { return nullptr; }
  double GetObjFuncVal() override { return m_Obj; }
  void SetObjFuncVal(double value) override { m_Obj = value; }
  int GetCounter() override { return m_Count; }
  int GetObjFuncId() override { return OBJ_FUNC_USER; }
  const char* GetObjFuncStr() override { return "USER"; }
  const char* GetModelStr() override { return "function()"; }
  double Execute() override {
    std::vector<double> x(static_cast<size_t>(m_Group->GetNumParams()));
    m_Group->ReadParams(x.data());
    m_Obj = m_Fn(x);
    // Kept apart from m_Obj, which SetObjFuncVal can overwrite. With this argument order a NaN
    // result leaves the minimum unchanged.
    m_Lowest = std::min(m_Lowest, m_Obj);
    m_Count++;
    return m_Obj;
  }
  void Execute(double* values, int count) override {
    // The group is not changed between passes, so each one evaluates the same point and adds to
    // the counter.
    for (int i = 0; i < count; i++) values[i] = Execute();
  }
  void SaveBest(int) override {}
  void Write(double) override {}
  void WriteMetrics(FILE*) override {}
  void Bookkeep(bool) override {}
  int GetNumDigitsOfPrecision() override { return 6; }
  int GetTelescopingStrategy() override { return TS_NONE; }
  void PerformParameterCorrections() override {}
  bool CheckWarmStart() override { return false; }

  // The lowest objective since the last reset, whatever the search reports.
  void Reset() {
    m_Lowest = 1e300;
    m_Count = 0;
  }
  double Lowest() const { return m_Lowest; }

 private:
  Objective m_Fn;
  std::unique_ptr<ParameterGroup> m_Group;
  double m_Obj = 0.0;
  double m_Lowest = 1e300;
  int m_Count = 0;
};

// Takes a copy, so sorting leaves the caller's order intact; v must not be empty.
inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  // Five values give v[2]; four give the mean of v[1] and v[2].
  return (n % 2 == 1) ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

}  // namespace bench

#endif
