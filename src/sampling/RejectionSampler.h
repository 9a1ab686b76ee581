// The rejection and Metropolis samplers: batches of candidates drawn
// uniformly within the bounds, accepted when their likelihood ratio against a
// reference objective beats a uniform number, until enough are accepted or
// the sample budget is spent. Process 0 draws, accepts and reports; every
// process evaluates its share of each batch.
#ifndef VORLANE_SAMPLING_REJECTIONSAMPLER_H
#define VORLANE_SAMPLING_REJECTIONSAMPLER_H

#include <cstdio>
#include <limits>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"
#include "sampling/SampleStruct.h"

class ModelABC;

// The settings of the BeginRejectionSampler and BeginMetropolisSampler
// sections, with their defaults.
struct RejectionSamplerSettings {
  long long m_MaxSamples = 100;
  int m_NumDesired = 10;
  int m_BurnIn = 0;
  int m_SamplesPerIter = 10;
  // The rejection sampler's reference objective: every candidate passes it
  // until the user gives one.
  double m_MinWSSE = std::numeric_limits<double>::infinity();
  bool m_bStedinger = true;
  bool m_bBeven = false;
  double m_ShapingFactor = 0.5;
  // The share by which the bounds close in on the accepted samples after
  // each batch; 0 and 1 leave them.
  double m_TelescopeRate = 1.0;

  // section names the Begin marker read (either sampler's).
  static KeywordTable Keywords(const char* section, RejectionSamplerSettings* s);
  static const SectionMarkers& Sections(bool metropolis);
};

class RejectionSampler : public AlgorithmABC, public RejectionSamplerSettings {
 public:
  RejectionSampler(ModelABC* model, bool metropolis);
  ~RejectionSampler() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override { Optimize(); }
  void WriteMetrics(FILE* file) override;
  void WarmStart() override {}
  // A warm start samples afresh.
  bool ResumesOnWarmStart() const override { return false; }
  int GetCurrentIteration() override { return 0; }

  double ComputeLikelihoodRatio(double wsse) const;

 private:
  void InitFromFile(const char* fileName);
  // Evaluates the batch; process 0 then runs the acceptance test. True when
  // the run is to stop.
  bool EvaluateSamples();
  // Process 0: accepts from the batch; returns the number accepted so far.
  int AcceptSamples();
  void Telescope();
  void WriteSampleRow(FILE* file, const char* format, int k, const SampleStruct& s);
  // Samples to accept, burn-in included.
  long long NumWanted() const { return static_cast<long long>(m_BurnIn) + m_NumDesired; }

  ModelABC* m_pModel = nullptr;
  std::vector<SampleStruct> m_Batch;
  std::vector<SampleStruct> m_Accepted;
  int m_NumAccepted = 0;
  double m_LastAccepted = std::numeric_limits<double>::infinity();
  bool m_bMetropolis = false;
  bool m_bDestroyed = false;
};

#endif
