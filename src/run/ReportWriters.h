// Writers of the records of the main report "VorOutput%d.txt": banner, setup
// block, run-record header and lines, optimal set with its design summaries
// and the algorithm's metrics. Each writer opens the report for appending,
// writes, closes it and writes the same record to standard output.
#ifndef VORLANE_RUN_REPORTWRITERS_H
#define VORLANE_RUN_REPORTWRITERS_H

#include <cstdio>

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

// Progress record of a search, filled by the caller.
struct STATUS_STRUCT {
  float pct;    // percent complete
  int maxIter;  // maximum number of iterations
  int curIter;  // current iteration
  int numRuns;  // model runs so far
};

// Process 0 rewrites its progress file "VorStatus0.txt"; other processes
// write nothing. A file that cannot be opened is skipped without a message.
void WriteStatus(STATUS_STRUCT* status);
// Console progress of an inner evaluation loop: a code from -16 to -4 starts
// a phase, -3 ends it, any other code is one item ("%4d" and the marker three
// times, ten to a line).
void WriteInnerEval(int code, int evals, char marker);
// Console progress of the line search: 0 starts a Brent search, -1 a
// golden-section search (each announcing count evaluations), -2 reports the
// switch from Brent to golden section, -3 ends the search; any other code is
// one evaluation ("%4d...", a line end after every multiple of 10).
void Write1dSearch(int code, int count);

#endif
