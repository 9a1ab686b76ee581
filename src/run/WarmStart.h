// Reading the evaluation records "VorModel%d.txt" of all processes back: the
// warm start from the best recorded evaluation, the best-objective test and
// the non-domination test of multi-objective programs. Processes share the
// records through the working folder only; nothing is exchanged by messages.
#ifndef VORLANE_RUN_WARMSTART_H
#define VORLANE_RUN_WARMSTART_H

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

class ParameterABC;

// Size of the names GetOutputFiles hands out.
constexpr int RECORD_NAME_SIZE = 320;

// Header word of the objective column of a single-objective record.
constexpr const char* RECORD_OBJ_HEADER = "obj.function";

// Number n such that "%s%d%s" (prefix, i, suffix) opens for reading for
// i = 0 .. n-1 and not for i = n.
int GetNumOutputFiles(const char* prefix, const char* suffix);
// Fills names[0 .. count-1] with new RECORD_NAME_SIZE buffers holding
// "%s%d%s"; the caller frees them with delete[].
void GetOutputFiles(const char* prefix, const char* suffix, int count, char** names);

// values must hold numParams + 1 entries: the parameter values of the best
// recorded evaluation of all processes, then its objective. The record holds
// output-space values; with a registered parameter group they are handed
// back in each parameter's search space, ready for WriteParams. Returns the
// run number of the last record line of this process's own file (0 without
// one).
// Without any record line the current values of the registered model's
// parameter group are kept (so writing them back changes nothing), the
// objective entry is the largest double, and this is logged.
int SimpleWarmStart(int numParams, double* values);
// Objective of the best recorded evaluation; the largest double when there is
// no record line yet.
double GetBestObjFunc(int numParams);
// False when some record line is strictly better in every one of the count
// objectives.
bool IsNonDominated(const double* objectives, int count);

// Prefix of the record file names as seen from the current folder: "VorModel"
// in the working folder, "../VorModel" inside this process's run folder.
// Records always lie in the working folder, so readers that may run inside the
// run folder (best-objective test, cache) build their names from this.
const char* GetRecordPrefix();

// Column (from 0) of the header word equal to name in a record header line,
// or -1. Header words are cut like the record line's words, except that a
// multi-objective group header "WSSE(name  )" padded with blanks counts as one
// column, as its value does in the record lines.
int FindRecordColumn(const char* header, const char* name);
// Reads word number column (from 0) of a record line as a double. False when
// the line has fewer words or the word is not a number (value unchanged).
bool GetRecordValue(const char* line, int column, double* value);

// Reads the next line of any length without its line end; false when no line
// is left. A last line without a line end counts like any other.
bool ReadRecordLine(FILE* file, std::string* line);
// A whole record word as a number; false (value unchanged) when it is not one.
bool ParseRecordNumber(const std::string& word, double* value);
// Words of a record line, cut at blanks and tabs.
std::vector<std::string> SplitRecordWords(const char* line);
// What the parameter writes for its current value in a record line, as
// written (blanks included); empty when it cannot be captured.
std::string RecordText(const ParameterABC* param);
// Columns (from 0) of the objective and of each named parameter in the lines
// below a record header. The objective stands under "obj.function", else right
// behind the run number. Parameters are the last columns of a header, so they
// are matched there first; an observation or response variable of the same
// name never takes a parameter's place. False (params incomplete) when some
// name is not in the header.
bool MapRecordColumns(const char* header, const std::vector<std::string>& names, int* objective,
                      std::vector<int>* params);
// A recorded parameter value (output space) in the parameter's search space;
// values of parameters without transformations come back unchanged.
double RecordToSearchVal(const ParameterABC* param, double value);

#endif
