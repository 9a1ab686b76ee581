// DDS for approximation of uncertainty: many short, independently seeded
// DDS searches, each with a random budget between two limits and random
// starting points. One evaluation of each search becomes its sample (its
// best, or a random behavioural one), listed in "VorOutputDDSAU.txt"; each
// search's record file and main report are kept under per-search names. The
// searches are serial DDS or, with ParallelSearches, the master-worker
// parallel DDS.
#ifndef VORLANE_DDS_DDSAU_H
#define VORLANE_DDS_DDSAU_H

#include <cstdio>
#include <string>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"

class ModelABC;

// The settings of the Begin_DDSAU_Alg section, with their defaults.
struct DDSAUSettings {
  double m_rVal = 0.2;
  int m_NumSearches = 25;
  // Each search's budget is drawn from MinItersPerSearch .. MaxItersPerSearch.
  int m_MinIters = 30;
  int m_MaxIters = 70;
  bool m_bParallel = false;
  // An objective at or below it is behavioural.
  double m_Threshold = 1000.0;
  bool m_bRandomize = false;
  // Reuse mode: take an earlier run's per-search files instead of searching.
  bool m_bReviseAU = false;

  static KeywordTable Keywords(DDSAUSettings* s);
};

class DDSAU : public AlgorithmABC, public DDSAUSettings {
 public:
  explicit DDSAU(ModelABC* model);
  ~DDSAU() override;

  void Destroy() override;
  void Optimize() override;
  // No statistics: the searches are the result.
  void Calibrate() override { Optimize(); }
  void WriteMetrics(FILE* file) override;
  // The searches warm start themselves: only the one an earlier run cut
  // resumes (TakesWarmStart).
  void WarmStart() override {}
  int GetCurrentIteration() override { return m_CurIter; }

 private:
  void ReadSection();
  // Settings of search k on an inner search of either kind: the seed moves
  // on by seedStep, the budget is drawn after the re-seeding.
  template <class Search>
  void PrepareSearch(int k, Search* search, int seedStep);
  // Scans the record files in order as one sequence and stores search k's
  // sample: the best line, or with Randomize a random behavioural one.
  void ChooseSample(int k, const std::vector<std::string>& records);
  void WriteSummaryHeader(FILE* file, const char* title);
  void WriteSummaryLine(FILE* file, int k);
  void OptimizeSerial();
  void OptimizeParallel();
  // Whether the search about to run takes the warm start: the first search
  // that runs, when the model asks for a warm start and recordLeft (the
  // record of a search that was cut is still there). Each later search
  // starts from random points of its own.
  bool TakesWarmStart(bool recordLeft);

  ModelABC* m_pModel;
  std::vector<std::string> m_pSamples;
  std::vector<double> m_pSampleVals;
  int m_NumFound = 0;
  // Reported by GetCurrentIteration; the searches count for themselves.
  int m_CurIter = 0;
  // No search has run yet in this job.
  bool m_bNoneRun = true;
  bool m_bDestroyed = false;
};

#endif
