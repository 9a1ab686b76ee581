// Writers of the records of the main report "VorOutput%d.txt": banner, setup
// block, run-record header and lines, optimal set with its design summaries
// and the algorithm's metrics. Each writer opens the report for appending,
// writes, closes it and writes the same record to standard output.
#ifndef VORLANE_RUN_REPORTWRITERS_H
#define VORLANE_RUN_REPORTWRITERS_H

#include <cstdio>
#include <vector>

#include "core/ProgressWriters.h"

class ModelABC;
class AlgorithmABC;

// Name of the calling process's main report ("VorOutput%d.txt").
const char* GetReportFileName();

// Version numbers from a build date such as "Apr 27 2018": year - 2000, month
// number (0 for an unknown abbreviation) and day.
void GetBuildVersion(const char* buildDate, int* year, int* month, int* day);

// Banner with this build's date and time.
void WriteDisclaimer(FILE* file);
// Banner with the given build stamp.
void WriteDisclaimerWithStamp(FILE* file, const char* buildDate, const char* buildTime);

void WriteSetupToFile(FILE* file, ModelABC* model, const char* algName);
// A warm start was asked of a program that does not resume: from now on the
// setup blocks say that it starts afresh (WriteFreshStartNote).
void NoteFreshStart();
// That setup line, when NoteFreshStart was called; nothing otherwise.
void WriteFreshStartNote(FILE* file);
// Starts a fresh report: banner, setup block, SuperMUSE settings.
void WriteSetup(ModelABC* model, const char* algName);
// Appends a further setup block to a running report.
void WriteSetupNoDisclaimer(ModelABC* model, const char* algName);

void WriteBannerToFile(FILE* file, ModelABC* model, const char* title, const char* trailer);
void WriteBanner(ModelABC* model, const char* title, const char* trailer);

void WriteRecordToFile(FILE* file, ModelABC* model, int iter, double objFunc, double last);
void WriteRecord(ModelABC* model, int iter, double objFunc, double last);

void WriteOptimalToFile(FILE* file, ModelABC* model, double objFunc);
void WriteCostToFile(FILE* file, ModelABC* model);
void WriteConstraintsToFile(FILE* file, ModelABC* model);
void WriteWellsToFile(FILE* file, ModelABC* model);
void WriteOptimal(ModelABC* model, double objFunc);

void WriteAlgMetrics(AlgorithmABC* algorithm);
// Note in the main report and on standard output that a search ended before
// its first evaluation, so its reported optimum is no result.
void WriteNoEvaluationNote();

// Progress of an annealing melting phase, to the main report and the console:
// code 0 starts it, code -1 with evals -1 ends it, any other code is an item
// (a line ends after each code that is a multiple of 10).
void WriteMelt(int code, int evals, char marker);
// One solution of a multi-objective archive: nF objective values, nX
// parameter values in the search space, a selection weight and a probability.
struct ARCHIVE_STRUCT {
  std::vector<double> F;
  std::vector<double> X;
  double Z = 0.0;
  double P = 0.0;
  int nX = 0;
  int nF = 0;
  ARCHIVE_STRUCT* pNext = nullptr;
};

// Archive lines: generation, objectives, output-space parameters and last.
void WriteMultiObjRecordToFile(FILE* file, ModelABC* model, int gen, ARCHIVE_STRUCT* list,
                               double last);
// The archive lines to the main report and the console; rewrites
// "VorNonDomSolutions%d.txt" with the run-record header and the same lines.
void WriteMultiObjRecord(ModelABC* model, int gen, ARCHIVE_STRUCT* list, double last);
// The tables of non-dominated and dominated solutions and their counts.
void WriteMultiObjOptimalToFile(FILE* file, ModelABC* model, ARCHIVE_STRUCT* nonDom,
                                ARCHIVE_STRUCT* dom);
// The final tables and the design summaries, to the main report and the console.
void WriteMultiObjOptimal(ModelABC* model, ARCHIVE_STRUCT* nonDom, ARCHIVE_STRUCT* dom);

// One mini-grid of the grid search: a parameter vector per sample (in the
// parameter group's order), the objective of each sample, the grid spacing.
struct GridStruct {
  std::vector<std::vector<double>> points;
  std::vector<double> values;
  std::vector<double> steps;
  int numParams = 0;
};

// Appends the first count samples to "VorGrid%d.csv"; the first call of the
// run (while no sample was written) starts the file with its header.
void WriteGrid(GridStruct* grid, int count);

#endif
