// Uncertainty estimation by uniform sampling: batches of parameter sets drawn
// within the bounds; the lowest-valued sets seen so far are kept, and a kept
// set below the threshold is behavioural. On several processes each draws and
// evaluates a contiguous slice of every batch and process 0 gathers them.
#ifndef VORLANE_SAMPLING_GLUE_H
#define VORLANE_SAMPLING_GLUE_H

#include <cstdio>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"
#include "sampling/SampleStruct.h"

class ModelABC;

// The settings of the BeginGLUE section, with their defaults.
struct GLUESettings {
  long long m_MaxSamples = 100;
  // Kept sets: the lowest-valued samples seen so far.
  int m_NumDesired = 10;
  int m_SamplesPerIter = 10;
  // A kept set below it is behavioural.
  double m_Threshold = 1000.0;

  static KeywordTable Keywords(GLUESettings* s);
  static const SectionMarkers& Sections();
};

class GLUE : public AlgorithmABC, public GLUESettings {
 public:
  explicit GLUE(ModelABC* model);
  ~GLUE() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override { Optimize(); }
  void WriteMetrics(FILE* file) override;
  void WarmStart() override {}
  // A warm start samples afresh.
  bool ResumesOnWarmStart() const override { return false; }
  int GetCurrentIteration() override { return m_CurIter; }

 private:
  void InitFromFile(const char* fileName);
  void EvaluateSamples();
  void EvalSamplesParallel();
  // Process 0: files the batch into the kept sets.
  void UpdateKeptSets();

  ModelABC* m_pModel = nullptr;
  std::vector<SampleStruct> m_Samples;
  std::vector<SampleStruct> m_Kept;
  int m_NumFound = 0;
  int m_CurIter = 0;
  int m_FirstSample = 0;
  int m_EndSample = 0;
  std::vector<int> m_SliceCounts;
  std::vector<int> m_SliceOffsets;
  std::vector<double> m_OwnValues;
  std::vector<double> m_Gathered;
  bool m_bDestroyed = false;

  // Run timers of the metrics, in seconds.
  double m_MpiTime = 0.0;
  double m_SetupTime = 0.0;
  double m_GenerateTime = 0.0;
  double m_EvaluateTime = 0.0;
  double m_UpdateTime = 0.0;
  double m_OverallTime = 0.0;
  int m_SerialCount = 0;
};

#endif
