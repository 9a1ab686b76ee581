// The regression-statistics service of one model: finite-difference options,
// the Jacobian of the observations (serial or split over the processes), its
// reduction by insensitive rows and columns, the normal matrix, the residuals
// and the per-iteration residual files, the regression statistics (CalcStats,
// in StatsCompute.cpp) and their report (WriteStats, in StatsReport.cpp).
#ifndef VORLANE_STATS_STATSCLASS_H
#define VORLANE_STATS_STATSCLASS_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/KeywordTable.h"
#include "core/Matrix.h"
#include "core/ResidualWriterABC.h"

class ModelABC;
class ModelBackup;
class ResponseVarGroup;

enum FiniteDiffType : int32_t {
  FD_FORWARD = 0,
  FD_OUTSIDE_CENTRAL = 1,
  FD_PARABOLIC = 2,
  FD_BEST_FIT = 3
};

enum FiniteDiffIncType : int32_t {
  FD_RANGE_REL = 0,
  FD_VALUE_REL = 1,
  FD_ABSOLUTE = 2,
  FD_OPTIMAL = 3
};

// The finite-difference lines of a metrics report: the difference and
// increment types, and one parameter's increment ("optimal" when the
// increments are chosen per point).
void WriteFiniteDiffTypes(FILE* file, int diffType, int incType);
void WriteFiniteDiffIncrement(FILE* file, const char* name, int incType, double increment);

// The increments of a DiffIncrement or DiffRelIncrement line: the words behind
// keyword, one per parameter in turn (further words are ignored), and the
// first for every parameter without a word. Each must be a number above 0;
// a line without one, or another value, ends the run with one line naming the
// keyword and the value.
void ReadDiffIncrements(const char* line, const char* keyword, std::vector<double>* increments);

// The finite-difference settings of BeginMathAndStats, which the statistics
// and the derivative programs read alike.
struct FiniteDiffSettings {
  FiniteDiffType m_DiffType = FD_FORWARD;
  // One increment per parameter (0.001 each, sized by the owner).
  std::vector<double> m_pDiffInc;
  FiniteDiffIncType m_DiffIncType = FD_RANGE_REL;
  double m_MinInc = 1e-10;

  // The five finite-difference keywords, added to keywords in their order.
  static void AddKeywords(KeywordTable& keywords, FiniteDiffSettings* s);
};

// The options of the BeginMathAndStats and BeginMoreStats sections, with
// their defaults: none of the statistics is on until a section asks for it.
struct StatsSettings : FiniteDiffSettings {
  double m_CIPct = 95.0;

  bool m_bNoStats = false;
  bool m_bStdDev = false;
  bool m_bStdErr = false;
  bool m_bCorrCoeff = false;
  bool m_bNormPlot = false;
  bool m_bBeale = false;
  bool m_bLinssen = false;
  bool m_bCooksD = false;
  bool m_bDFBETAS = false;
  bool m_bMatrices = false;
  bool m_bConfidence = false;
  bool m_bSensitivity = false;
  bool m_bRunsTest = false;
  bool m_bMMRI = false;
  bool m_bExcludeParams = true;
  bool m_bExcludeObs = true;
  bool m_bBestBoxCox = false;
  bool m_bAutorun = false;
  bool m_bWriteIterResiduals = false;

  // section is one of the two Begin markers: only the first section's
  // statistic keywords clear NoStats, and only it knows
  // WriteResidualsEachIteration.
  static KeywordTable Keywords(const char* section, StatsSettings* s);
  // The first section, then the one searched behind it.
  static const SectionMarkers& Sections();
};

// Column sums and matrix sums at or below this count as zero (insensitive).
constexpr double STATS_NEARLY_ZERO = 1e-10;

class StatsClass : public ResidualWriterABC, public StatsSettings {
 public:
  // The model must hold an observation group. The owner registers the object
  // (RegisterStatsPtr) right after constructing it.
  explicit StatsClass(ModelABC* model);
  ~StatsClass();
  StatsClass(const StatsClass&) = delete;
  StatsClass& operator=(const StatsClass&) = delete;

  void Destroy();

  // ---- Jacobian (collective when the job has several processes) ----------
  // For the statistics and the Jacobian program: insensitive rows and columns
  // are marked only when asked, else reported by name.
  double** CalcJacobian(bool excludeParams, bool excludeObs, double* best);
  // For Levenberg-Marquardt: always marks; *best is lowered by a better trial.
  double** CalcJacobian(double* best);

  // Whether a user stop was seen during the last Jacobian: its stopped
  // columns hold no slopes, so it was not tested for insensitivity and must
  // not be used. The same on every process.
  bool JacobianStopped() const { return m_bJacobStopped; }

  double** GetJacobT() { return m_pJacobT.Ptr(); }
  double** GetJacobUW() { return m_pJacobUW.Ptr(); }
  double* GetMinJac() { return m_pMinJac.data(); }
  int GetNumExclParams() const { return m_NumExclParams; }
  int GetNumExclObs() const { return m_NumExclObs; }

  // ---- Reduction, normal matrix and residuals (local to the process) -----
  void AdjustJacobian();
  double** CalcNormal();
  void AdjustVector(double* v, bool obs);
  double* CalcResiduals();
  void AdjustResiduals();
  double AdjustObjFunc(double f);
  void WriteResiduals(int step, char* prefix) override;

  // Finite-difference metrics block; returns the result of the last fprintf.
  int WriteMetrics(FILE* file);

  // ---- Regression statistics and report --------------------------------
  // Collective: every process calls CalcStats at the same point; the
  // statistics exist on process 0 only, where WriteStats reports them.
  void CalcStats();
  // The Box-Cox lambda under which the residuals look most normal, by a
  // nested run of the serial deliverable in "./BoxCoxModel" (process 0).
  void CalcBestBoxCox();
  void WriteStats(FILE* file);
  // Appends the report to this process's "VorOutput%d.txt" and, when asked,
  // prints it. A report that cannot be opened is logged and the run goes on.
  void AppendStats(bool print);

 private:
  friend struct StatsClassProbe;  // unit tests read the options

  // What one finite-difference column was built from.
  struct Column {
    FiniteDiffType type;  // difference type used (forward at a bound)
    double x;             // centre value
    double x1;            // first trial value as applied (read back)
    double x2;            // second trial value as applied (central types)
  };

  void InitFromFile(const char* fileName);

  // Serial evaluation and its parts.
  void EvalJacSerial(double* best);
  double CalcIncrement(int i, FiniteDiffIncType incType);
  double CalcOptimalStepSize(int i, double* x);
  // Builds column i around the centre (trial runs, backups, best point,
  // slopes, restore); returns the column's sum of absolute slopes. A null
  // best skips the caller's best-objective test and SaveBest; a non-null
  // jacobBuf also receives the slopes for the reduction.
  double BuildColumn(int i, FiniteDiffType& type, FiniteDiffIncType incType, double* best,
                     double* jacobBuf);
  double RunTrial(int i, double value, double* best, ModelBackup* store, double* applied);
  double Slope(const Column& col, double y0, double y1, double y2);
  // Replaces a parabolic column's type when its three points fit no parabola.
  void FitParabola(Column& col);
  // Slopes of column i from the centre and the trial backups; returns their
  // sum of absolute values.
  double StoreSlopes(int i, const Column& col, double* jacobBuf);
  // Trial points of column i by the bound rule; h gets the signed increment.
  Column PlanColumn(int i, FiniteDiffType type, FiniteDiffIncType incType, double* h);
  void StoreMinJac();

  // Parallel evaluation.
  bool BcastJacobian();
  void EvalJacParallel(bool stop);
  void BcastMinJac();
  // All columns as one batch for the SuperMUSE tasker, or serially when the
  // tasker fails.
  void EvalJacSuperMUSE();

  void TestInsensitivity(bool excludeParams, bool excludeObs);
  void CalcUnweightedJacobian();

  // Statistics steps (process 0).
  bool InvertNormal(int np);
  void CalcWeightedRy();
  void CalcRawRy();
  void CalcNormProbPlot();
  void CalcMMRI(bool unused);
  void CalcCI();
  void CalcBealeAndLinssen();
  void CalcHatAndChangeMatrices();
  void CalcCooksD();
  void CalcDFBETAS();
  void CalcSensitivities();
  // Values, standard deviations and limits of the predictions; covar is the
  // packed covariance of the used parameters, numParams all parameters.
  void CalcPredictions(bool invertible, double** covar, int numParams);
  // After a user stop: logs that the statistics are not computed, and the
  // report is left out.
  void SkipStoppedStats();
  // Drops the prediction group and detaches it from the backups.
  void FreePredictions();
  int NumPredictions() const;
  int UsedObs() const { return m_NumObs - m_NumExclObs; }
  int UsedParams() const { return m_NumParams - m_NumExclParams; }

  // Report sections.
  void WriteFrame(FILE* file);
  void WriteCovariance(FILE* file);
  void WriteConfidence(FILE* file);
  void WriteNonLinearity(FILE* file);
  void WriteNormPlot(FILE* file);
  void WriteInfluence(FILE* file);
  void WriteSensitivities(FILE* file);
  void WriteMatrices(FILE* file);
  void WritePredictions(FILE* file);

  // ---- Data model, in the order of the design (the options in
  // StatsSettings) ----
  bool m_bInvertible = false;  // set by the statistics
  bool m_bAICcOk = false;      // set by the statistics

  std::unique_ptr<ModelBackup> m_pCenterBackup;
  std::unique_ptr<ModelBackup> m_pMinusBackup;
  std::unique_ptr<ModelBackup> m_pPlusBackup;

  std::vector<double> m_pSortedRes;
  std::vector<double> m_pNormScores;
  std::vector<double> m_pResiduals;
  // Objective, np parameter values, nobs computed observations.
  std::vector<double> m_pMinJac;

  Matrix m_pJacob;      // nobs x np
  Matrix m_pJacobUW;    // nobs x np
  Matrix m_pJacobT;     // np x nobs
  Matrix m_pPredJacob;  // npred x np, made by the statistics
  Matrix m_pNormal;     // np x np
  Matrix m_pInvNormal;  // np x np
  // The diagonal of the hat matrix: the report needs no other entry of it,
  // and the whole matrix would take nobs x nobs doubles.
  std::vector<double> m_pLeverage;  // nobs
  Matrix m_pChange;                 // np x nobs
  Matrix m_pCovar;                  // np x np

  std::vector<double> m_pCooksD;
  Matrix m_pDFBETAS;  // nobs x np
  Matrix m_pDSS;      // nobs x np
  std::vector<double> m_pCSS;
  Matrix m_pOnePctSS;  // nobs x np

  double m_ErrVar = 0.0;
  double m_Beale = 0.0;
  double m_Linssen = 0.0;
  double m_BestLambda = 0.0;
  double m_NonLinThresh = 0.0;
  double m_LinThresh = 0.0;
  double m_CooksDThresh = 0.0;
  int m_NumInflCooksD = 0;
  double m_LeverageThresh = 0.0;
  int m_NumInflLeverage = 0;
  double m_DFBETASThresh = 0.0;
  int m_NumInflDFBETAS = 0;
  double m_R2N = 0.0;
  double m_Rw = 0.0;
  double m_Ry = 0.0;

  std::vector<double> m_pLowerCI;
  std::vector<double> m_pUpperCI;

  int m_NumPosRes = 0;
  int m_NumNegRes = 0;
  int m_NumRuns = 0;
  int m_RunsLower = 0;
  int m_RunsUpper = 0;
  bool m_bRunsOk = false;
  int m_NumSurplus = 0;
  int m_NumDeficit = 0;
  int m_NumSurplusPairs = 0;
  double m_AutorunR1 = 0.0;
  double m_AutorunVar = 0.0;
  double m_AutorunApproxVar = 0.0;
  double m_MedianRes = 0.0;
  double m_AutorunLower = 0.0;
  double m_AutorunUpper = 0.0;
  double m_AIC = 0.0;
  double m_AICc = 0.0;
  double m_AICu = 0.0;
  double m_BIC = 0.0;
  double m_HQ = 0.0;

  bool m_bAdjusted = false;

  int m_NumParams = 0;
  int m_NumExclParams = 0;
  std::vector<bool> m_pExclParams;

  int m_NumObs = 0;
  std::vector<bool> m_pExclObs;
  int m_NumExclObs = 0;

  ModelABC* m_pModel = nullptr;

  Matrix m_pParabolaMat;  // 3 x 3
  Matrix m_pParabolaInv;  // 3 x 3

  std::vector<double> m_pBcastBuf;  // made at the first parallel Jacobian
  std::vector<double> m_pJacobBuf;  // made at the first parallel Jacobian

  // SuperMUSE Jacobian: per parameter, type, signed increment, centre, trials.
  std::vector<FiniteDiffType> m_pTaskDiffType;
  std::vector<double> m_pTaskInc;
  std::vector<double> m_pTaskCenter;
  std::vector<double> m_pTaskPlus;
  std::vector<double> m_pTaskMinus;

  double m_ObjFunc = 0.0;

  std::unique_ptr<ResponseVarGroup> m_pPredictions;  // made by the statistics
  std::vector<double> m_pPredVal;
  std::vector<double> m_pPredStdDev;
  std::vector<double> m_pPredLower;
  std::vector<double> m_pPredUpper;

  int m_NumJacEvals = 0;
  int m_NumOptStepEvals = 0;
  int m_NumStatsEvals = 0;

  bool m_bDestroyed = false;
  bool m_bJacobStopped = false;

  // What the last CalcStats could compute: S^2 needs n' - p' > 0; the
  // covariance needs S^2 and the inverse; the nonlinearity measures need a
  // defined F quantile as well.
  bool m_bStatsDone = false;
  bool m_bErrVarOk = false;
  bool m_bCovarOk = false;
  bool m_bCIOk = false;
  bool m_bNonLinOk = false;
  bool m_bRunsDone = false;
  bool m_bAutorunDone = false;
  bool m_bNormPlotDone = false;
  bool m_bMMRIDone = false;
  bool m_bInflDone = false;  // Cook's D
  bool m_bDFBETASDone = false;
  bool m_bSensDone = false;
  // The last Jacobian filled m_pPredJacob (the serial and the parallel
  // evaluation do), and CalcPredictions has run since the group was built.
  bool m_bPredJacobOk = false;
  bool m_bPredDone = false;
};

#endif
