// Shuffled complex evolution: a population divided into complexes, each
// evolved by simplex-like steps on sub-complexes drawn from it, with the
// complexes shuffled together again after every loop. The settings pass
// through a control file that the search reads back and checks, and the
// search keeps a report file and a trace of its random draws.
#ifndef VORLANE_POPULATION_SCEUA_H
#define VORLANE_POPULATION_SCEUA_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"
#include "core/ProgressWriters.h"

class ModelABC;

// The calling process's name of an SCE-UA file: "sce.in" on process 0 and
// "sce<rank>.in" on the others, so that independent searches of several
// processes never read or write each other's files.
std::string SCEFileName(const char* stem, const char* extension);

// Sub-complex positions of one evolution step: nps distinct positions in
// 0 .. npg - 1 in ascending order, drawn with probability falling linearly
// from the best point. With nps equal to npg no number is drawn.
std::vector<int> SCESubComplexPositions(int npg, int nps);

// Removes the last of ngs complexes from a ranked population of npg * ngs
// points (one point in every ngs consecutive ranks); the others keep their order.
void SCERemoveLastComplex(int ngs, int npg, std::vector<std::vector<double>>* points,
                          std::vector<double>* values);

// The settings of the BeginSCEUA section. The sizes that depend on the
// number of parameters n are set from it before the section is read (the
// values below are those of one parameter).
struct SCEUASettings {
  int m_Budget = 10000;
  int m_Kstop = 5;
  double m_Pcento = 0.01;
  double m_PopConv = 0.001;
  int m_NumComplexes = 1;         // trunc(sqrt(n))
  int m_NumPtsPerComplex = 3;     // 2n + 1
  int m_NumPtsPerSubComplex = 2;  // n + 1
  int m_NumEvoSteps = 3;          // 2n + 1
  int m_MinNumComplexes = 1;      // trunc(sqrt(n))
  bool m_bUseInitPt = false;

  static KeywordTable Keywords(SCEUASettings* s);
  static const SectionMarkers& Sections();
};

class SCEUA : public AlgorithmABC, public SCEUASettings {
 public:
  explicit SCEUA(ModelABC* model);
  ~SCEUA() override;

  void Destroy() override;
  void Optimize() override;
  void Calibrate() override;
  void WriteMetrics(FILE* file) override;
  void WarmStart() override;
  int GetCurrentIteration() override { return m_CurIter; }

  // Objective of the population's best point after the last search.
  double GetBestObjFunc() const { return m_Best; }

 private:
  // The settings the search works with, as read back from the control file
  // and corrected by its checks.
  struct Control {
    int budget = 0;
    int kstop = 0;
    double pcento = 0.0;
    int ngs = 0;
    int seed = 0;
    int npg = 0;
    int nps = 0;
    int nspl = 0;
    int mings = 0;
    int iniflg = 0;
  };

  void InitFromFile(const char* fileName);
  void WriteControlFile() const;
  void scemain();
  Control scein();
  void sceua(const Control& c);
  void cce(std::vector<std::vector<double>>* s, std::vector<double>* sf,
           const std::vector<double>& stdv, int* count, double budget);
  void getpnt(int distribution, std::vector<double>* x, const std::vector<double>& spread,
              const std::vector<double>& centre);
  void parstt(int npt, const std::vector<std::vector<double>>& x, std::vector<double>* stdv,
              double* gnrng, bool* converged) const;
  bool chkcst(const std::vector<double>& x) const;
  // Telescoping, the parameter group and its correction, then the model;
  // x leaves holding the values the model received.
  double Evaluate(std::vector<double>* x, const std::vector<double>& centre);
  void WriteProgress(int current);

  ModelABC* m_pModel = nullptr;
  STATUS_STRUCT m_Status{};
  double m_Best = 0.0;
  double m_Lowest = 0.0;
  int m_Seed = 1969;
  int m_NumParams = 0;
  int m_CurIter = 0;
  std::vector<double> m_Point;
  std::vector<double> m_Lower;
  std::vector<double> m_Upper;

  // Working state of the search.
  std::vector<double> m_Range;
  std::vector<std::string> m_Names;
  std::string m_OutName;
  std::string m_TraceName;
  bool m_bDestroyed = false;
};

#endif
