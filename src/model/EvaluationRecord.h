// The evaluation record "VorModel<process>.txt": one header line, then one line
// per evaluation (run number, objective, the observations marked for the
// record, the parameters in their output space). This file writes it and reads
// it back for the warm start, the best-objective and non-domination tests and
// the cache. Processes share the records through the working folder only.
#ifndef VORLANE_MODEL_EVALUATIONRECORD_H
#define VORLANE_MODEL_EVALUATIONRECORD_H

#include <cstdio>
#include <string>
#include <vector>

#include "core/TextSize.h"

class ObservationGroup;
class ParameterABC;
class ParameterGroup;
class ResponseVarGroup;

// Header word of the objective column of a single-objective record.
constexpr const char* RECORD_OBJ_HEADER = "obj.function";

/******************************************************************************
Finding the record files
******************************************************************************/
// Number n such that "%s%d%s" (prefix, i, suffix) opens for reading for
// i = 0 .. n-1 and not for i = n.
int GetNumOutputFiles(const char* prefix, const char* suffix);
// Fills names[0 .. count-1] with new TEXT_SIZE buffers holding
// "%s%d%s"; the caller frees them with delete[].
void GetOutputFiles(const char* prefix, const char* suffix, int count, char** names);

// Prefix of the record file names as seen from the current folder: "VorModel"
// in the working folder, "../VorModel" inside this process's run folder.
// Records always lie in the working folder; every reader finds them this way.
const char* GetRecordPrefix();
// Name of the record file of a process as seen from the current folder.
std::string RecordFilePath(int process);
// The registered model's parameter group when it holds at least numParams
// parameters, else null: the group whose names a record is read by.
ParameterGroup* GetGroupFor(int numParams);

/******************************************************************************
Lines and words
******************************************************************************/
// Reads the next line of any length without its line end; false when no line
// is left. ended (when given) tells whether the line had its line end: a last
// line without one was cut while it was written.
bool ReadRecordLine(FILE* file, std::string* line, bool* ended = nullptr);
// A whole record word as a number; false (value unchanged) when it is not one.
bool ParseRecordNumber(const std::string& word, double* value);
// Words of a record line, cut at blanks and tabs.
std::vector<std::string> SplitRecordWords(const char* line);
// Column (from 0) of the header word equal to name in a record header line,
// or -1. Header words are cut like the record line's words, except that a
// multi-objective group header "WSSE(name  )" padded with blanks counts as one
// column, as its value does in the record lines.
int FindRecordColumn(const char* header, const char* name);
// Reads word number column (from 0) of a record line as a double. False when
// the line has fewer words or the word is not a number (value unchanged).
bool GetRecordValue(const char* line, int column, double* value);
// What the parameter writes for its current value in a record line, as
// written (blanks included); empty when it cannot be captured.
std::string RecordText(const ParameterABC* param);
// The one word the parameter writes for its current value.
std::string RecordWord(const ParameterABC* param);
// Columns (from 0) of the objective and of each named parameter in the lines
// below a record header. The objective stands under "obj.function", else right
// behind the run number. Parameters are the last columns of a header, so they
// are matched there first; an observation or response variable of the same
// name never takes a parameter's place. False (params incomplete) when some
// name is not in the header.
bool MapRecordColumns(const char* header, const std::vector<std::string>& names, int* objective,
                      std::vector<int>* params);

/******************************************************************************
The scanner
******************************************************************************/
// What a reader of the record files does with their lines. The first line of
// each file is a header, and so is every later line that begins with "Run" (a
// warm-started run appends its header again); a record line begins with a
// digit; any other line takes no part, and neither does a last line without
// its line end (it was cut while it was written).
class RecordReader {
 public:
  virtual ~RecordReader() = default;
  // A header: the layout of the record lines below it in the same file.
  virtual void OnHeader(int file, const std::string& header) = 0;
  // A record line cut into words (never empty); returning false ends the scan.
  virtual bool OnLine(int file, const std::vector<std::string>& words) = 0;
  // After the last line of a file.
  virtual void OnEndOfFile(int /*file*/) {}
};

// Reads the record files 0, 1, ... up to the first that does not open, from
// the working folder also inside the run folder; with only >= 0 just the
// record file of that process.
void ScanRecords(RecordReader* reader, int only = -1);

// The best (lowest objective, the first read among equals) complete record
// line of all processes.
struct BestRecord {
  bool found = false;
  double objective = 0.0;  // the largest double without a record line
  // The recorded words of the parameters, in the order asked for.
  std::vector<std::string> paramWords;
  // Run number of the last record line of this process's own file; the last
  // one read before it when that file has none; 0 without a file.
  int ownLastRun = 0;
};
// names: the parameters, found in each header by name; with fewer names than
// numParams the numParams columns right behind the objective are taken.
BestRecord FindBestRecord(const std::vector<std::string>& names, int numParams);

// Objective of the best recorded evaluation; the largest double when there is
// no record line yet. The parameters of the registered model's group must be
// on the line.
double GetBestObjFunc(int numParams);
// False when some record line is strictly better in every one of the count
// objectives.
bool IsNonDominated(const double* objectives, int count);

// The first line of process 0's record whose parameters all match the group's
// current values: real parameters within tolerance in the search space, the
// others by the word they record. On a match returns true with the line's
// objective and its parameter words joined by blanks (as RecordKey forms
// them).
bool FindRecordedSet(const ParameterGroup* group, double tolerance, double* objective,
                     std::string* key);
// The parameter words the group's current values write into a record line,
// joined by blanks.
std::string RecordKey(const ParameterGroup* group);

/******************************************************************************
Writing
******************************************************************************/
// What a record line of the model holds, in column order.
struct RecordLayout {
  bool objectiveColumn = true;               // off in multi-objective programs
  ObservationGroup* observations = nullptr;  // marked observations (and groups)
  double* groupObjectives = nullptr;         // per-group values, multi-objective only
  ResponseVarGroup* responses = nullptr;     // marked response variables
  const ParameterGroup* params = nullptr;
};
void WriteRecordHeader(FILE* file, const RecordLayout& layout);
void WriteRecordLine(FILE* file, int run, double value, const RecordLayout& layout);

// Begins a line that was cut while it was written (a full disk or a kill) and
// that OpenRecordForAppend ended: readers pass it over like any line that does
// not begin with a digit.
constexpr const char* RECORD_CUT_MARK = "cut: ";

// Opens a record file for appending. A last line left without its line end
// is marked with RECORD_CUT_MARK and ended first, so that what follows starts
// a line of its own. Null when it cannot be opened.
FILE* OpenRecordForAppend(const char* name);

#endif
