// Exhaustive search over a regular grid spanned over the parameter bounds,
// walked in slices (mini-grids) of at most EvalsPerIter points; a mini-grid
// is evaluated serially, through SuperMUSE or by the block scheme over all
// processes.
#ifndef VORLANE_SAMPLING_GRIDALGORITHM_H
#define VORLANE_SAMPLING_GRIDALGORITHM_H

#include <cstdio>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"
#include "run/ReportWriters.h"

class ModelABC;

// The settings of the BeginGridAlg section. Both defaults depend on the run
// and are set before the section is read: two levels per parameter, and
// 10 x parameters x processes points per mini-grid.
struct GridSettings {
  // One dimension (number of levels) per parameter.
  std::vector<int> m_Dims;
  // EvalsPerIter, then the size of the current mini-grid.
  int m_MiniGridSize = 0;

  static KeywordTable Keywords(GridSettings* s);
  static const SectionMarkers& Sections();
};

class GridAlgorithm : public AlgorithmABC, public GridSettings {
 public:
  explicit GridAlgorithm(ModelABC* model);
  ~GridAlgorithm() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurIter; }

  // Value of parameter i at grid point k (mixed radix, last parameter fastest).
  double GetGridVal(long long k, int i) const;

 private:
  void InitFromFile(const char* fileName);
  // Rows of the mini-grid starting at grid point first.
  void FillMiniGrid(long long first, int size);
  // Evaluates the current mini-grid; true when the run is to stop.
  bool EvaluateGrid();

  ModelABC* m_pModel = nullptr;
  GridStruct m_Grid;
  std::vector<double> m_Lower;
  std::vector<long long> m_Radix;
  long long m_GridSize = 0;
  int m_NumMiniGrids = 0;
  long long m_Remaining = 0;
  int m_CurIter = 0;
  int m_FirstMiniGridSize = 0;
  // The best point's values, then its objective.
  std::vector<double> m_Best;
  bool m_bDestroyed = false;
};

#endif
