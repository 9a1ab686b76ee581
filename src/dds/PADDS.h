// Pareto archived dynamically dimensioned search: a multi-objective DDS that
// keeps the archive of non-dominated solutions, draws a current solution
// from it, perturbs a shrinking random subset of that solution's parameters
// and files the candidate, within a fixed budget of model evaluations.
#ifndef VORLANE_DDS_PADDS_H
#define VORLANE_DDS_PADDS_H

#include <cstdio>
#include <string>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"
#include "dds/ParetoArchive.h"

class ModelABC;

class PADDS : public AlgorithmABC, public ParetoArchive {
 public:
  explicit PADDS(ModelABC* model);
  ~PADDS() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override {}
  // A warm start starts the archive afresh.
  bool ResumesOnWarmStart() const override { return false; }
  int GetCurrentIteration() override { return m_CurIter; }

  void InitFromFile(const char* fileName);
  // Evaluates a node: its values go into the parameter group, the node
  // keeps the values the model received and takes the objective values.
  void F(ARCHIVE_STRUCT* a);

  ModelABC* m_pModel;
  int m_CurIter = 0;
  int m_NumInitSets = 0;
  std::vector<std::vector<double>> m_pInitSets;
  int m_MaxIter = 50;
  int m_NumDVs = 0;
  double m_rVal = 0.2;
  int m_Select = 0;
  int m_UserSeed = 0;

 private:
  bool m_bDestroyed = false;
};

// Settings shared by the two multi-objective searches.
struct PADDSSettings {
  double rVal = 0.2;
  int maxIter = 50;
  int metric = SELECT_EXACT_HV;

  // The keywords of the section whose begin marker is section.
  static KeywordTable Keywords(const char* section, PADDSSettings* s);
  // The markers of padds, or of parapadds (which also takes padds' names).
  static const SectionMarkers& Sections(bool parallel);
};
// Reads the settings from the first of the sections (begin and end markers
// in pairs, tried in order) found in the input file; defaults stand without
// one. An input file that cannot be opened gives a warning and the defaults
// (null); otherwise the open file is returned for further reading and the
// caller closes it.
FILE* ReadPADDSSettings(const char* fileName, const SectionMarkers& sections,
                        PADDSSettings* settings);
// Number of objectives of the model's objective; a run whose objective gives
// no vector of values ends on every process with a message naming program.
int PADDSNumObjectives(ModelABC* model, const char* program);
// The metrics block of the multi-objective searches.
void WritePADDSMetrics(FILE* file, const ParetoArchive& archive, int maxIter, int curIter,
                       int numDVs, int seed, double rVal);
// The candidate: a copy of x, each parameter moved with probability pn by
// the archive's bounded step, and one chosen at random when none moved.
void PADDSPerturb(ParetoArchive* archive, const std::vector<double>& x,
                  const std::vector<double>& lwr, const std::vector<double>& upr, double pn,
                  double r, double* cand);
// Name of the trace of the perturbation probability written by the calling
// process: "VorPADDSPn.txt" on process 0, with the process number behind it
// on the others.
std::string GetPADDSPnFileName();
// An evaluation the stop kept from running: every objective holds the
// largest double. Such an evaluation is no result and is not filed.
bool IsStoppedEvaluation(const double* F, int nF);
void AppendPADDSPn(const std::string& name, int i, double pn);

#endif
