// Dynamically dimensioned search: a greedy single-solution search with a
// fixed budget of model evaluations, in which the number of parameters moved
// per candidate shrinks as the budget is spent. The free functions below are
// the pieces the other DDS kinds share with it.
#ifndef VORLANE_DDS_DDSALGORITHM_H
#define VORLANE_DDS_DDSALGORITHM_H

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"

class ModelABC;
class ParameterABC;
class ParameterGroup;

// Settings and state every DDS kind holds under the same names.
struct DDSMembers {
  explicit DDSMembers(ModelABC* model) : m_pModel(model) {}
  DDSMembers(const DDSMembers&) = delete;
  DDSMembers& operator=(const DDSMembers&) = delete;

  ModelABC* m_pModel = nullptr;
  // Perturbation value r, in [0, 1].
  double m_rVal = 0.2;
  // Evaluation budget of a search.
  int m_MaxIter = 100;
  int m_CurIter = 0;
  int m_UserSeed = 0;
  // Start from the parameters' initial values instead of random samples.
  bool m_UserSuppliedInit = false;
  // A search takes the warm start the model asks for; DDS-AU grants it only
  // to the search that resumes the one an earlier run cut.
  bool m_bWarmStartSearch = true;
};

class DDSAlgorithm : public AlgorithmABC, public DDSMembers {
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

 private:
  void ReadSection();

  double m_BestObjFunc = 0.0;
  bool m_bDestroyed = false;
};

// The four keywords of a DDS section (begin marker section) over the three
// settings: a perturbation value outside [0, 1] or a budget below 1 is refused.
KeywordTable DDSKeywords(const char* section, double* rVal, int* maxIter, bool* userSuppliedInit);
// The sections of dds and of discretedds.
const SectionMarkers& DDSSections();
const SectionMarkers& DiscreteDDSSections();
// The settings of a DDS kind from the first of the sections found in the input
// file. False when none was found.
bool ReadDDSInput(DDSMembers* dds, const SectionMarkers& sections);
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

// Start of a search: best and candidate hold the group's values (the
// candidate the recorded best set after a warm start), and the budget is
// split into nInit initial samples and numMain main iterations.
struct DDSStart {
  std::vector<double> best;
  std::vector<double> cand;
  // One spare element keeps data() valid for a group without special parameters.
  std::vector<double> special;
  // The initial samples are drawn at random (no warm start, no user values).
  bool randomSamples = false;
  int nInit = 1;
  int numMain = 0;
};
// Setup and banner under the title, the warm start of the algorithm when the
// model asks for one (and the search takes it), and the split of the budget: a single initial
// sample on a warm start or with the user's initial values, else randomInit of them. Fatal when
// that leaves no main iteration.
DDSStart BeginDDSSearch(AlgorithmABC* algorithm, const DDSMembers& dds, const char* title,
                        int randomInit);
// A candidate drawn uniformly within the bounds of every parameter.
void DDSRandomSample(ParameterGroup* group, std::vector<double>* cand);
// Selection probability of main iteration i of numMain: 1 - ln(i)/ln(numMain).
// With a single main iteration this is 1 - 0/0, not a number: no parameter
// passes the test and the fallback moves one.
double DDSSelectionProbability(int i, int numMain);
// The neighbour of best: each parameter moves with probability pn through
// perturb, and one chosen at random when the test moved none.
void DDSNeighbour(ParameterGroup* group, const std::vector<double>& best, double pn,
                  const std::function<double(const double&, ParameterABC*)>& perturb,
                  std::vector<double>* cand);
// Hands the current objective f and special constraints to the group's
// special parameters.
void DDSConfigureSpecial(ParameterGroup* group, double f, std::vector<double>* special);
// Console mark, parameters, record and progress of an improvement found by
// evaluation e.
void DDSReportImprovement(ModelABC* model, const std::vector<double>& best, int e, double f,
                          int maxIter, int* count);
// Closes the line of marks and records the best set once evaluation e is the
// last of the budget.
void DDSEndOfBudget(ModelABC* model, const std::vector<double>& best, int e, double bestObj,
                    int maxIter);
// Runs the model on the best set and reports it as the optimum, with the
// note of a search that made no evaluation.
void DDSWriteOptimum(ModelABC* model, const std::vector<double>& best, double bestObj,
                     int evaluations);

#endif
