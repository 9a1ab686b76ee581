// The pump-and-treat objective: prices the design of a groundwater
// remediation well field (candidate wells whose rates are decision
// variables, pump prices from a lookup table, plume polygons) with one of
// five cost functions and adds constraint penalties by a penalty method.
#ifndef VORLANE_CONSTRAINED_PUMPANDTREAT_H
#define VORLANE_CONSTRAINED_PUMPANDTREAT_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "constrained/AdjustedCost.h"
#include "core/ConstraintABC.h"
#include "core/KeywordTable.h"
#include "model/ObjectiveFunction.h"
#include "parameters/Geometry.h"

class ParameterABC;
class ParameterGroup;
class RespVarABC;
class ResponseVarGroup;

constexpr int PATO_PUMP_RATE = 0;
constexpr int PATO_OP_COST = 1;
constexpr int PATO_CAP_OP_COST = 2;
constexpr int PATO_MAYER = 3;
constexpr int PATO_CAP_OP_TREAT_COST = 4;

struct WELL_STRUCT {
  std::string name;
  ParameterABC* Q = nullptr;  // pumping rate: positive extracts, negative injects
  ParameterABC* x = nullptr;
  ParameterABC* y = nullptr;
  RespVarABC* pHead = nullptr;  // null with the cost function pumprate
  RespVarABC* pSurf = nullptr;  // null when the elevation is a number
  double surf = 0.0;
  RespVarABC* pBase = nullptr;
  double base = 0.0;
  double drillCost = 0.0;
  double pumpCost = 0.0;
  double energyCost = 0.0;
  double totalCost = 0.0;
};

struct PUMP_LKUP_TABLE_STRUCT {
  double minRate;
  double maxRate;
  double minLift;
  double maxLift;
  double cost;
};

struct PLUME_2D_STRUCT {
  std::string name;
  std::vector<POINT_2D_STRUCT> poly;
};

// The settings of the BeginPumpAndTreat section, with their defaults: every
// rate and factor 0 (that cost is left out) but the treatment exponents.
struct PATOSettings {
  int m_CostFunc = PATO_PUMP_RATE;
  int m_PenType = PEN_METH_MPM;
  // A well whose rate lies within plus or minus the threshold is off.
  double m_OnOffThreshold = 0.0;
  double m_ExtRateCF = 0.0, m_InjRateCF = 0.0;
  double m_MayerPumpCF = 0.0, m_MayerDrillCF = 0.0;
  double m_FixedWellCF = 0.0, m_DepthDepWellCF = 0.0;
  // Applied to a well's rate and lift before the pump table is looked up.
  double m_RateUCF = 0.0, m_LiftUCF = 0.0;
  // Periods of the interest rate; 0 leaves every operating cost out.
  double m_TimeFrame = 0.0, m_InterestRate = 0.0;
  double m_LaborRate = 0.0;
  double m_ExtEnergyRate = 0.0, m_InjEnergyRate = 0.0;
  double m_AnalyticRate = 0.0, m_SampleFreq = 0.0;
  double m_DisposalRate = 0.0;
  double m_MaintFactor = 0.0;
  double m_TreatCapCoeff = 0.0, m_TreatCapExpon = 1.0;
  double m_TreatOpCoeff = 0.0, m_TreatOpExpon = 1.0;

  static const SectionMarkers& Sections();
  static KeywordTable Keywords(PATOSettings* s);
};

// The markers of the row sections the objective reads (the catalogue of
// sections takes them from here).
constexpr const char* kBeginPlumeGeometry = "BeginPlumeGeometry";
constexpr const char* kEndPlumeGeometry = "EndPlumeGeometry";
constexpr const char* kPlumeName = "PlumeName";
constexpr const char* kBeginPlumeCoords = "BeginPlumeCoords";
constexpr const char* kEndPlumeCoords = "EndPlumeCoords";
constexpr const char* kBeginLookupTable = "BeginLookupTable";
constexpr const char* kEndLookupTable = "EndLookupTable";
constexpr const char* kBeginCandidateWells = "BeginCandidateWells";
constexpr const char* kEndCandidateWells = "EndCandidateWells";

class PATO : public ObjectiveFunction, public PATOSettings {
 public:
  explicit PATO(ParameterGroup* group);
  ~PATO() override;
  PATO(const PATO&) = delete;
  PATO& operator=(const PATO&) = delete;

  // The keyword of the plume geometry: a PlumeName line sets *name.
  static KeywordTable PlumeKeywords(std::string* name);

  void Destroy() override;
  double CalcObjFunc() override;
  // Single-objective: always -1.
  int CalcMultiObjFunc(double* values, int count) override;
  void WriteSetupToFile(FILE* file) override;
  ConstraintABC* GetConstraintPtr(const char* name) override;
  ResponseVarGroup* GetResponseVarGroup() override { return m_pRespVarGroup.get(); }

  double CalcPumpingRate();
  double CalcOperationCost();
  double CalcCapitalCost();
  double CalcMayerCost();
  double CalcTreatmentCost();
  double LookupPumpCost(double rate, double lift) const;

  void WriteCost(FILE* file, int mode);
  void WriteWells(FILE* file, int mode);
  void WriteConstraints(FILE* file, int mode);

  int GetCostFunction() const { return m_CostFunc; }
  int GetNumWells() const { return static_cast<int>(m_Wells.size()); }
  const WELL_STRUCT& GetWell(int i) const { return m_Wells[static_cast<size_t>(i)]; }
  int GetNumLookupRows() const { return static_cast<int>(m_PumpTable.size()); }
  const PUMP_LKUP_TABLE_STRUCT& GetLookupRow(int i) const {
    return m_PumpTable[static_cast<size_t>(i)];
  }

 private:
  void InitFromFile();
  void InitSettings();
  void InitPlumes();
  void InitResponseVars();
  void InitConstraints();
  void InitLookupTable();
  void InitWells();
  void ResizePlume(double x, double y, PLUME_2D_STRUCT* plume);

  // Well classification by the current rate and the threshold.
  bool IsExtraction(const WELL_STRUCT& w) const;
  bool IsInjection(const WELL_STRUCT& w) const;
  bool IsActive(const WELL_STRUCT& w) const { return IsExtraction(w) || IsInjection(w); }
  double Surface(const WELL_STRUCT& w) const;
  double Base(const WELL_STRUCT& w) const;
  double Lift(const WELL_STRUCT& w) const;
  double Depth(const WELL_STRUCT& w) const;
  double AnnuityFactor() const;
  // Drilling cost plus cost of pumps, stored with the wells' fields.
  double CapitalCost(bool mayer);
  const char* CostFuncLabel() const;
  void WriteWellLine(FILE* file, const WELL_STRUCT& w, bool sci);

  double m_ExtCost = 0.0, m_InjCost = 0.0;
  double m_LaborCost = 0.0, m_EnergyCost = 0.0, m_AnalyticCost = 0.0, m_DisposalCost = 0.0;
  double m_MaintCost = 0.0, m_DrillCost = 0.0, m_PumpCost = 0.0;
  double m_TreatCapCost = 0.0, m_TreatOpCost = 0.0;

  std::vector<WELL_STRUCT> m_Wells;
  std::vector<PUMP_LKUP_TABLE_STRUCT> m_PumpTable;
  ParameterGroup* m_pParamGroup;  // not owned
  std::unique_ptr<ResponseVarGroup> m_pRespVarGroup;
  std::unique_ptr<ConstraintABC> m_pConstraints;
  std::vector<PLUME_2D_STRUCT> m_Plumes;
  bool m_bDestroyed = false;
};

#endif
