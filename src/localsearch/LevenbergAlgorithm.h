// Levenberg-Marquardt calibration of a least-squares model, and its
// multi-start variant (GML-MS), which restarts the iteration from the point
// farthest from everything visited so far.
#ifndef VORLANE_LOCALSEARCH_LEVENBERGALGORITHM_H
#define VORLANE_LOCALSEARCH_LEVENBERGALGORITHM_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"
#include "core/Matrix.h"
#include "core/PointND.h"

class ModelABC;
class ModelBackup;
class StatsClass;

// A node of a singly linked list of points; the owner frees every node and
// its coordinate array.
struct PARAMETER_LIST_STRUCT {
  POINT_ND_STRUCT point;
  PARAMETER_LIST_STRUCT* next;
};

void CopyPoint(POINT_ND_STRUCT* from, POINT_ND_STRUCT* to, int n);
// Smallest Euclidean distance over n coordinates from pt to the points of the
// list; the largest double when the list is empty.
double MinPointDist(const POINT_ND_STRUCT* pt, const PARAMETER_LIST_STRUCT* list, int n);
// Whether the multi-start driver keeps candidate `index` at distance d over
// the best so far: the first candidate is always kept (so that a start point
// is chosen even when every distance is 0), a later one only when strictly
// farther.
bool TakeCandidate(int index, double d, double distBest);

// The settings of the BeginLevMar section, with their defaults.
struct LevenbergSettings {
  double m_Lambda = 10.0;
  double m_LambdaSF = 1.1;
  double m_MoveLimit = 0.1;
  double m_Converge = 1e-4;
  double m_PhiRatioCV = 0.3;
  double m_PhiRelRedCV = 0.01;
  int32_t m_MaxLambdas = 10;
  int32_t m_MaxIter = 30;
  // GML-MS only; Levenberg-Marquardt makes one start.
  int32_t m_NumMultiStarts = 1;

  static KeywordTable Keywords(LevenbergSettings* s);
};

class LevenbergAlgorithm : public AlgorithmABC, public LevenbergSettings {
 public:
  LevenbergAlgorithm(ModelABC* model, bool multiStart);
  ~LevenbergAlgorithm() override;
  LevenbergAlgorithm(const LevenbergAlgorithm&) = delete;
  LevenbergAlgorithm& operator=(const LevenbergAlgorithm&) = delete;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurIter; }

  void InsertParamSet();
  void GetRndParamSet(POINT_ND_STRUCT* pt);
  double GetMinDist(POINT_ND_STRUCT* pt, PARAMETER_LIST_STRUCT* list);

 private:
  void InitFromFile(const char* path);
  void CalibrateGML();
  void CalibrateMultiStart();
  double TryLambda(double lambda);
  void AdjustLambda(double phi0, double L1, double L2, double L3);
  void CalcJacobian();
  void TakeBestJacobianRun();
  void CalcNormal();
  void CalcScale();
  bool CalcAlpha(double lambda);
  bool CalcUpgrade();
  void CalcGamma();
  bool CalcBeta();
  void AdjModelParams();
  void WriteStatusRecord(float pct, int iter);
  // Collective: only process 0 iterates, so the others take its optimum
  // (parameters and objective) for their own reports.
  void ShareOptimum();

  int32_t m_CurIter = 0;
  bool m_bMultiStart = false;
  PARAMETER_LIST_STRUCT* m_pVisited = nullptr;
  double m_Alpha = 0.0;
  double m_Beta = 0.0;
  double m_Phi = 1.0e6;
  double m_BestPhi = 0.0;
  double m_PhiRatio = 1000.0;
  double m_PhiRelRed = 1000.0;
  std::unique_ptr<ModelBackup> m_pBaseBkup;
  std::unique_ptr<ModelBackup> m_pTrialBkup1;
  std::unique_ptr<ModelBackup> m_pTrialBkup2;
  std::unique_ptr<ModelBackup> m_pTrialBkup3;
  double* m_pResid = nullptr;  // not owned
  std::vector<double> m_pUpgrade;
  std::vector<double> m_pScaledUpgrade;
  std::vector<double> m_pGamma;
  Matrix m_pAmat;                 // np x nobs: S J^T
  Matrix m_pBmat;                 // np x np:   S J^T J, then the scaled matrix
  Matrix m_pCmat;                 // np x np:   its inverse
  Matrix m_pDmat;                 // np x nobs: inverse times S J^T
  double** m_pJacob = nullptr;    // not owned
  double** m_pJacobT = nullptr;   // not owned
  double** m_pJacobUW = nullptr;  // not owned
  Matrix m_pScale;                // np x np, diagonal
  double** m_pNormal = nullptr;   // not owned
  int32_t m_NumParams = 0;
  int32_t m_NumObs = 0;
  std::unique_ptr<StatsClass> m_pStats;
  ModelABC* m_pModel = nullptr;
  int32_t m_NumIters = 0;
  int32_t m_AlgCount = 0;
  int32_t m_NumUprViols = 0;
  int32_t m_NumLwrViols = 0;
  int32_t m_NumMoveViols = 0;

  // Leading block of the iteration (sensitive parameters and observations).
  int m_n = 0;
  int m_m = 0;
  // Observation index of each entry of the reduced residual vector.
  std::vector<int> m_pObsIndex;
  bool m_bDestroyed = false;
};

#endif
