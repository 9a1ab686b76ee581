// Parallel Pareto archived dynamically dimensioned search: the PADDS search
// run on the master-worker farm. Process 0 keeps the archive, proposes every
// candidate and files every result in the order results arrive; the other
// processes evaluate candidates and send back the evaluated values with
// their objective values.
#ifndef VORLANE_DDS_PARAPADDS_H
#define VORLANE_DDS_PARAPADDS_H

#include <cstdio>
#include <vector>

#include "core/AlgorithmABC.h"
#include "dds/ParetoArchive.h"

class ModelABC;
struct TaskFarm;

class ParaPADDS : public AlgorithmABC, public ParetoArchive {
 public:
  explicit ParaPADDS(ModelABC* model);
  ~ParaPADDS() override;

  void Destroy() override;
  // Every process of the job calls it.
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override {}
  // A warm start starts the archive afresh.
  bool ResumesOnWarmStart() const override { return false; }
  int GetCurrentIteration() override { return m_CurIter; }

  void InitFromFile(const char* fileName);

  ModelABC* m_pModel;
  int m_CurIter = 0;
  int m_NumProcs = 1;
  int m_Rank = 0;
  std::vector<double> m_pMsg;
  int m_MaxIter = 50;
  int m_NumDVs = 0;
  double m_rVal = 0.2;
  int m_Select = 0;
  int m_UserSeed = 0;

 private:
  // The two sides of the farm; the master's returns whether the last
  // result filed entered the archive.
  bool MasterLoop(TaskFarm* farm);
  void WorkerLoop(TaskFarm* farm);
  // Process 0's reports and "c_results.txt".
  void WriteResults(bool entered);
  bool m_bDestroyed = false;
};

#endif
