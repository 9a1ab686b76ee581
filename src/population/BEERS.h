// Balanced exploration-exploitation random search: uniform draws in the
// parameter box, each accepted by a test that favours points far from every
// evaluated point early in the run and points near good ones late in it.
// Every evaluated point is kept in an archive, rewritten before each draw.
#ifndef VORLANE_POPULATION_BEERS_H
#define VORLANE_POPULATION_BEERS_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"
#include "run/ReportWriters.h"

class ModelABC;

// The archive in order of evaluation; each node also links to the next.
using BEERSArchive = std::vector<std::unique_ptr<ARCHIVE_STRUCT>>;

// The calling process's archive file: "VorArchive.txt" on process 0 and
// "VorArchive<rank>.txt" on the others.
std::string BEERSArchiveFileName();

// The settings of the BeginBEERS section, with their defaults.
struct BEERSSettings {
  int m_NumSamples = 25;

  static KeywordTable Keywords(BEERSSettings* s);
  static const SectionMarkers& Sections();
};

class BEERS : public AlgorithmABC, public BEERSSettings {
 public:
  explicit BEERS(ModelABC* model);
  ~BEERS() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override { Optimize(); }
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_NumSamplesTaken; }

  void InitFromFile(const char* path);
  // P of every node: 1 / (Z + 1) when best <= 0, else best / F.
  static void AssignModelProbs(BEERSArchive* list, double best);
  // Nearest archive point of candidate: its probability w and its distance t
  // in units of dmax; both 1 while fewer than two samples were taken.
  void CalcProbabilities(const ARCHIVE_STRUCT& candidate, const BEERSArchive& list, double dmax,
                         double* w, double* t) const;
  // Ranks after newNode joined the list (ties count against the later point).
  static void AdjustRanks(ARCHIVE_STRUCT* newNode, BEERSArchive* list);
  void WriteArchive() const;
  // Largest normalised distance between nodes and random points of the box.
  double EstimateMaxDistance(const BEERSArchive& list) const;
  double NormalisedDistance(const std::vector<double>& x, const std::vector<double>& y) const;

  const BEERSArchive& Archive() const { return m_Archive; }
  int NumSamples() const { return m_NumSamples; }
  void SetBounds(const std::vector<double>& lower, const std::vector<double>& upper);
  void SetSamplesTaken(int n) { m_NumSamplesTaken = n; }

 private:
  void Append(std::unique_ptr<ARCHIVE_STRUCT> node);

  ModelABC* m_pModel = nullptr;
  BEERSArchive m_Archive;
  std::vector<double> m_Lower;
  std::vector<double> m_Upper;
  std::vector<double> m_Range;
  double m_Dmax = 0.0;
  double m_Threshold = 0.0;
  int m_NumSamplesTaken = 0;
  ARCHIVE_STRUCT* m_pBest = nullptr;
  bool m_bDestroyed = false;
};

#endif
