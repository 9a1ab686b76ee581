// Adaptive sampling on a fixed budget of evaluations: the user's parameter
// sets, one Latin hypercube batch over the bounds, then batches of random
// steps around the best point within a limit that shrinks with the
// iterations. Every process runs its own search; there are no messages.
#ifndef VORLANE_SAMPLING_SAMPLINGALGORITHM_H
#define VORLANE_SAMPLING_SAMPLINGALGORITHM_H

#include <cstdio>
#include <list>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"

class ModelABC;

// The settings of the BeginSamplingAlg section, with their defaults.
struct SamplingAlgorithmSettings {
  // The budget of model evaluations, user rows included.
  int m_MaxEvals = 100;

  static KeywordTable Keywords(SamplingAlgorithmSettings* s);
  static const SectionMarkers& Sections();
};

class SamplingAlgorithm : public AlgorithmABC, public SamplingAlgorithmSettings {
 public:
  // One evaluated point.
  struct Sample {
    std::vector<double> values;
    double objective;
  };

  explicit SamplingAlgorithm(ModelABC* model);
  ~SamplingAlgorithm() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurIter; }

  // Files the parameter group's current values with this objective, after
  // every sample that is not worse, and updates the step state.
  const Sample& InsertParamSet(double objective);

 private:
  void InitFromFile(const char* fileName);
  void SizeBatches(int budget);
  void UserDefinedEvaluations();
  void GenerateInitialSamples(int count);
  // Runs the model on point; false when a stop kept the run from happening
  // (objective then holds the stand-in, which is no sample and not counted).
  bool Evaluate(const std::vector<double>& point, double* objective);
  // The best sample's values, or the starting point while nothing evaluated
  // has a finite objective.
  const std::vector<double>& BestValues() const;
  double BestObjective() const;

  ModelABC* m_pModel = nullptr;
  bool m_bFirst = true;
  double m_StepLimitFactor = 4.0;
  std::vector<double> m_StdDev;
  std::vector<double> m_FwdWeight;
  std::vector<double> m_Lower;
  std::vector<double> m_Upper;
  std::vector<double> m_Start;
  int m_NumIters = 10;
  int m_SamplesPerIter = 10;
  int m_ExtraSamples = 0;
  int m_NumParams = 0;
  // Ascending by objective; the head is the best.
  std::list<Sample> m_List;
  std::vector<Sample> m_Points;
  int m_AlgCount = 0;
  int m_CurIter = 0;
  bool m_bDestroyed = false;
};

#endif
