// The general constrained objective: a cost that the model computes, read as
// a response variable after every run, plus constraint penalties folded in
// by a penalty method. Several CostFunction lines make it multi-objective.
#ifndef VORLANE_CONSTRAINED_GENCONSTRAINEDOPT_H
#define VORLANE_CONSTRAINED_GENCONSTRAINEDOPT_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "constrained/AdjustedCost.h"
#include "core/ConstraintABC.h"
#include "core/KeywordTable.h"
#include "model/ObjectiveFunction.h"

class ParameterGroup;
class RespVarABC;
class ResponseVarGroup;

// The settings of the BeginGCOP section, with their defaults.
struct GCOPSettings {
  int m_PenType = PEN_METH_MPM;
  // The response variables named by the CostFunction lines, in file order;
  // the first is the primary cost.
  std::vector<std::string> m_CostFuncNames;

  static const SectionMarkers& Sections();
  static KeywordTable Keywords(GCOPSettings* s);
};

class GCOP : public ObjectiveFunction, public GCOPSettings {
 public:
  explicit GCOP(ParameterGroup* group);
  ~GCOP() override;
  GCOP(const GCOP&) = delete;
  GCOP& operator=(const GCOP&) = delete;

  void Destroy() override;
  double CalcObjFunc() override;
  // (nullptr, -1): the number of cost functions; else the first count
  // adjusted costs.
  int CalcMultiObjFunc(double* values, int count) override;
  void WriteSetupToFile(FILE* file) override;
  ConstraintABC* GetConstraintPtr(const char* name) override;
  ResponseVarGroup* GetResponseVarGroup() override { return m_pRespVarGroup.get(); }

  void WriteConstraints(FILE* file, int mode);
  int GetPenaltyMethod() const { return m_PenType; }

 private:
  void InitFromFile();
  void InitResponseVars();
  void InitConstraints();
  // Cost, penalty and adjusted cost of cost function rv (values extracted).
  double AdjustedCostOf(RespVarABC* rv, double* cost, double* penalty);

  RespVarABC* m_pCost = nullptr;          // the primary cost; not owned
  std::vector<RespVarABC*> m_pCostFuncs;  // not owned
  int m_NumCostFuncs = 0;
  ParameterGroup* m_pParamGroup;  // not owned
  std::unique_ptr<ResponseVarGroup> m_pRespVarGroup;
  std::unique_ptr<ConstraintABC> m_pConstraints;
  bool m_bDestroyed = false;
};

#endif
