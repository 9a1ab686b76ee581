// Parallel dynamically dimensioned search: the DDS search run as a
// master-worker farm. Process 0 proposes every candidate and keeps the best
// set; the other processes evaluate candidates and send back the objective
// together with the values they evaluated (after telescoping and the
// model's parameter corrections), which the master keeps as the best set.
#ifndef VORLANE_DDS_PDDSALGORITHM_H
#define VORLANE_DDS_PDDSALGORITHM_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"
#include "dds/DDSAlgorithm.h"

class ModelABC;
struct TaskFarm;

// The settings of the parallel DDS section beside those every DDS kind has,
// with their defaults.
struct PDDSSettings {
  bool m_bDebug = false;
  bool m_bDebugNeigh = false;
  // "no-rand-num" replaces the random draws by AlphaValue and BetaValue.
  std::string m_UseOpt = "standard";
  double m_Alpha = 0.5;
  double m_Beta = 0.5;

  // The keywords of the section whose begin marker is section.
  static KeywordTable Keywords(const char* section, DDSMembers* dds, PDDSSettings* s);
  static const SectionMarkers& Sections();
};

class PDDSAlgorithm : public AlgorithmABC, public DDSMembers, public PDDSSettings {
 public:
  explicit PDDSAlgorithm(ModelABC* model);
  ~PDDSAlgorithm() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurIter; }

  // Re-seeds the generator and refills the table of random numbers.
  void ResetUserSeed(int seed);
  // Makes every later refill of the table cover budgets up to maxIter (a
  // caller that raises m_MaxIter between searches calls it first).
  void CoverBudget(int maxIter);
  void InitDdsDataMembers();
  void DestroyDdsDataMembers();
  // Neighbour of the best value x within [lwr, upr] by the UseOpt rule.
  double neigh_value(double x, double lwr, double upr, double r);
  // Worker: telescoping about the best set, the corrections and one model
  // run; x leaves holding the evaluated values.
  double obj_func(int n, double* x);
  double random_number();
  int max_int(int a, int b) { return (a > b) ? a : b; }
  void MakeParameterCorrections(double* x, double* best, int n, double fraction);

 private:
  void ReadSection(FILE* file, const char* name);
  void ReadInitSets(const char* name);
  void FillTable();
  double Table(long index) const;
  // The two sides of the farm; the master's returns the results it took.
  int MasterLoop(bool warm, TaskFarm* farm);
  void WorkerLoop(TaskFarm* farm);
  // Candidate of search step ngd into cand, from the best set.
  void SearchCandidate(int ngd, int numWorkers, int* nf, std::vector<double>* cand);

  int m_NumInitSets = 0;
  std::vector<std::vector<double>> m_pInitSets;
  int m_Rank = 0;
  int m_NumProcs = 1;
  int m_Master = 0;
  int num_dec = 0;
  int m_RandIndex = 0;
  int m_GaussIndex = 0;
  std::vector<std::string> m_pNames;
  std::vector<double> m_pLwr;
  std::vector<double> m_pUpr;
  std::vector<double> m_pRandTable;
  double m_Fbest = 0.0;
  double m_ToMax = 1.0;
  std::vector<double> m_pSbest;
  std::vector<double> m_pMsg;
  // Largest budget the table must cover beside the one in force.
  int m_TableBudget = 0;
  bool m_bDestroyed = false;
};

#endif
