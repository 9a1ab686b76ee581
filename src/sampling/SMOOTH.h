// The simplest multi-objective search: parameter sets drawn uniformly within
// the bounds, each filed into the archive of non-dominated samples or into
// that of dominated ones. No messages: every process runs its own search.
#ifndef VORLANE_SAMPLING_SMOOTH_H
#define VORLANE_SAMPLING_SMOOTH_H

#include <cstdio>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"
#include "run/ReportWriters.h"

class ModelABC;

// The settings of the BeginSMOOTH section, with their defaults.
struct SMOOTHSettings {
  int m_SamplesPerIter = 20;
  int m_NumIterations = 50;

  static KeywordTable Keywords(SMOOTHSettings* s);
  static const SectionMarkers& Sections();
};

class SMOOTH : public AlgorithmABC, public SMOOTHSettings {
 public:
  explicit SMOOTH(ModelABC* model);
  ~SMOOTH() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override { Optimize(); }
  void WriteMetrics(FILE* file) override;
  void WarmStart() override {}
  // A warm start samples afresh.
  bool ResumesOnWarmStart() const override { return false; }
  int GetCurrentIteration() override { return m_CurIter; }

  // Files a sample into the archives: 1 when it went to the dominated list,
  // 0 when it joined the non-dominated list.
  int UpdateArchive(const std::vector<double>& X, const std::vector<double>& F);

  ARCHIVE_STRUCT* GetNonDominated() const { return m_pNonDom; }
  ARCHIVE_STRUCT* GetDominated() const { return m_pDom; }
  int GetNumNonDominated() const { return m_NumNonDom; }
  int GetNumDominated() const { return m_NumDom; }

 private:
  void InitFromFile(const char* fileName);
  static void FreeList(ARCHIVE_STRUCT** head);

  ModelABC* m_pModel = nullptr;
  ARCHIVE_STRUCT* m_pNonDom = nullptr;
  ARCHIVE_STRUCT* m_pDom = nullptr;
  int m_NumNonDom = 0;
  int m_NumDom = 0;
  int m_CurIter = 0;
  bool m_bDestroyed = false;
};

#endif
