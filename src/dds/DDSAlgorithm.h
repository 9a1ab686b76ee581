// Dynamically dimensioned search: a greedy single-solution search with a
// fixed budget of model evaluations, in which the number of parameters moved
// per candidate shrinks as the budget is spent. The free functions below are
// the pieces the other DDS kinds share with it.
#ifndef VORLANE_DDS_DDSALGORITHM_H
#define VORLANE_DDS_DDSALGORITHM_H

#include <cstdio>
#include <string>

#include "core/AlgorithmABC.h"

class ModelABC;
class ParameterABC;
class StatsClass;

class DDSAlgorithm : public AlgorithmABC {
 public:
  explicit DDSAlgorithm(ModelABC* model);
  ~DDSAlgorithm() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurIter; }

  void ResetUserSeed(int seed);
  // Neighbour of the best value x for parameter p, reflected into its bounds.
  double PerturbParam(const double& x, ParameterABC* p);
  // Telescoping, clamping and the model's correction program; x leaves
  // holding the values the model receives.
  void MakeParameterCorrections(double* x, double* best, int n, double fraction);

  // Objective of the best set of the last search; the largest double while
  // that search made no evaluation.
  double GetBestObjFunc() const { return m_BestObjFunc; }

  ModelABC* m_pModel = nullptr;
  StatsClass* m_pStats = nullptr;
  // Perturbation value r, in [0, 1].
  double m_rVal = 0.2;
  // Evaluation budget of a search.
  int m_MaxIter = 100;
  int m_CurIter = 0;
  int m_UserSeed = 0;
  // Start from the parameters' initial values instead of random samples.
  bool m_UserSuppliedInit = false;

 private:
  void ReadSection();

  double m_BestObjFunc = 0.0;
  bool m_bDestroyed = false;
};

// Program type of DDS-AU, which runs DDS searches of its own.
constexpr int DDSAU_PROGRAM_TYPE = 41;

// Reads the four keywords of the section begin ... end from the open input
// file into the three settings; false (settings unchanged) when no line holds
// the begin marker. A section without its end marker is fatal.
bool ReadDDSSection(FILE* file, const char* fileName, const char* begin, const char* end,
                    double* rVal, int* maxIter, bool* userSuppliedInit);
// Ends the run on a perturbation value outside [0, 1] or a budget below 1.
void CheckDDSSettings(double rVal, int maxIter);
// max(5, 0.5 % of the budget): the random initial samples of a search.
int DDSNumInitSamples(int maxIter);

// Index (0 .. n-1) of the parameter moved when the probability test moved
// none, from a uniform draw u in [0, 1]: ceil(u * n) - 1, with a draw of
// exactly 0 (possible with the fixed-number table) taken as the first one.
int DDSFallbackIndex(double u, int n);
// Reflection of a proposed value v into [lwr, upr].
double DDSReflect(double v, double lwr, double upr);

// Name of the trace file of the selection probability written by the calling
// process: "VorDDSPn.txt" on process 0, "VorDDSPn<rank>.txt" on the others,
// so that the independent searches of several processes keep apart.
std::string GetDDSPnFileName();

// Console marks of a search: an accepted candidate, a rejected one (which
// announces the search for a better solution after an improvement), and the
// end of a line of marks.
void DDSConsoleAccepted(int* count);
void DDSConsoleRejected(bool* improved, int* count);
void DDSConsoleComplete();
// The progress file of process 0.
void WriteDDSStatus(float percent, int maxIter, int current, int runs);
// Note in the main report and on standard output that a search ended before
// its first evaluation, so its reported optimum is no result.
void WriteDDSNoEvaluationNote();

// Warm start of a DDS kind: the best recorded set goes into the parameter
// group and the evaluation numbering continues from the own record file.
void DDSWarmStart(ModelABC* model);
// The search followed by the regression statistics of its best point.
void DDSCalibrate(AlgorithmABC* algorithm, ModelABC* model, StatsClass** stats);
// Frees a statistics object made by DDSCalibrate.
void DestroyDDSStats(StatsClass** stats);

#endif
