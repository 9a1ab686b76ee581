// One-dimensional minimisation of the objective along a direction of the
// parameter space: a bracket from the step multiples -1 and +1, then golden
// section or Brent's method. Every trial is one model run; trials are kept
// inside the bounds.
#ifndef VORLANE_LOCALSEARCH_OPTSEARCHCLASS_H
#define VORLANE_LOCALSEARCH_OPTSEARCHCLASS_H

#include <cstdio>
#include <vector>

#include "core/KeywordTable.h"

class ModelABC;

// Step multiples of a bracket: b lies between a and c (a may be the larger),
// and fb is not above fa or fc.
struct MIN_BRACKET_STRUCT {
  double a;
  double b;
  double c;
  double fa;
  double fb;
  double fc;
};

// The minimum found: step multiple and objective value.
struct MinPtStruct {
  double x;
  double f;
};

// Golden-section fraction (3 - sqrt(5)) / 2 and golden ratio.
extern const double gCGOLD;
extern const double gGOLD;

// The settings of the Begin1dSearch section, with their defaults.
struct OptSearchSettings {
  // Width of the bracket below which the search ends (golden section), or
  // relative tolerance of the point (Brent).
  double m_SearchConvVal = 1e-4;
  int m_SearchType = 0;  // 0 golden section, 1 Brent

  static KeywordTable Keywords(OptSearchSettings* s);
  static const SectionMarkers& Sections();
};

class OptSearchClass : public OptSearchSettings {
 public:
  explicit OptSearchClass(ModelABC* model);
  ~OptSearchClass();
  OptSearchClass(const OptSearchClass&) = delete;
  OptSearchClass& operator=(const OptSearchClass&) = delete;

  // Minimises f(x0 + s dir) over s from the point the group holds; returns
  // s. Every trial strictly below *pBestF is recorded in *pBestF and pBestX.
  // On return the group holds x0 and the model has been run there.
  double CalcStepSize(const double* dir, double* pBestF, double* pBestX);
  void WriteMetrics(FILE* file);
  void Destroy();

  // The pieces of a search, public so that each can be driven on its own.
  double LimitStepSize(double s, const double* dir);
  double CalcF(double s, double* pBestF, double* pBestX);
  MIN_BRACKET_STRUCT* BracketMinimum(double s1, double s2, double* pBestF, double* pBestX);
  MinPtStruct* GoldSect(MIN_BRACKET_STRUCT* bracket, double* pBestF, double* pBestX);
  MinPtStruct* Brent(MIN_BRACKET_STRUCT* bracket, double* pBestF, double* pBestX);

  int GetSearchType() const { return m_SearchType; }
  double GetSearchConvVal() const { return m_SearchConvVal; }

 private:
  void ReadSection();
  // The bracket point with the lowest value (ties to the earlier of a, b, c).
  MinPtStruct* BestOfBracket(const MIN_BRACKET_STRUCT* bracket);

  ModelABC* m_pModel = nullptr;
  std::vector<double> m_pStartPoint;
  std::vector<double> m_pTrialPoint;
  std::vector<double> m_pSavePoint;
  MIN_BRACKET_STRUCT m_Bracket = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  MinPtStruct m_MinPt = {0.0, 0.0};
  MIN_BRACKET_STRUCT* m_pBracket = &m_Bracket;
  MinPtStruct* m_pMinPt = &m_MinPt;
  int m_NumParams = 0;
  std::vector<double> m_pSearchDir;
  double m_StepSize = 0.0;
  int m_BoundMinCount = 0;
  int m_GoldSectCount = 0;
  int m_BrentCount = 0;
  bool m_bDestroyed = false;
};

#endif
