#include "run/WarmStart.h"

#include <mpi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/ProgramType.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "parameters/ParameterGroup.h"
#include "parameters/RealParam.h"

namespace {

constexpr double LARGEST_DOUBLE = std::numeric_limits<double>::max();
constexpr const char* RECORD_SUFFIX = ".txt";

bool IsRecordSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Words of a record line, cut at blanks and tabs.
std::vector<std::string> SplitWords(const char* line) {
  std::vector<std::string> words;
  const char* p = line;
  while (*p != '\0') {
    while (*p != '\0' && IsRecordSeparator(*p)) p++;
    if (*p == '\0') break;
    const char* start = p;
    while (*p != '\0' && !IsRecordSeparator(*p)) p++;
    words.emplace_back(start, p - start);
  }
  return words;
}

// Words of a header line; a group header "WSSE(ab    )" written with padding
// is rejoined into one word, since its value is one word of the record line.
std::vector<std::string> SplitHeaderWords(const char* header) {
  std::vector<std::string> raw = SplitWords(header);
  std::vector<std::string> words;
  for (size_t i = 0; i < raw.size(); i++) {
    std::string word = raw[i];
    if (word.compare(0, 5, "WSSE(") == 0) {
      while (word.find(')') == std::string::npos && i + 1 < raw.size()) word += raw[++i];
    }
    words.push_back(word);
  }
  return words;
}

int FindWord(const std::vector<std::string>& words, const char* name) {
  for (size_t i = 0; i < words.size(); i++) {
    if (words[i] == name) return static_cast<int>(i);
  }
  return -1;
}

bool IsRecordLine(const std::string& line) {
  return !line.empty() && line[0] >= '0' && line[0] <= '9';
}

std::string RecordFileName(const char* prefix, int i, const char* suffix) {
  char name[RECORD_NAME_SIZE];
  std::snprintf(name, sizeof(name), "%s%d%s", prefix, i, suffix);
  return name;
}

// The registered model's parameter group when it holds at least numParams
// parameters, else null.
ParameterGroup* GetGroupFor(int numParams) {
  ModelABC* model = GetRegisteredModelPtr();
  if (model == nullptr) return nullptr;
  ParameterGroup* group = model->GetParamGroupPtr();
  if (group == nullptr || group->GetNumParams() < numParams) return nullptr;
  return group;
}

// Where the objective and each parameter stand in the lines that follow a
// header. Parameters are found by name, so observations or response variables
// marked for the record never shift them; without names the parameters are
// taken right behind the objective.
struct RecordColumns {
  int objective = 1;
  std::vector<int> params;
};

RecordColumns MapColumns(const char* header, const std::vector<std::string>& names, int numParams) {
  RecordColumns cols;
  const bool byName = (static_cast<int>(names.size()) == numParams);
  const std::vector<std::string> none;
  if (MapRecordColumns(header, byName ? names : none, &cols.objective, &cols.params) && byName) {
    return cols;
  }
  // Without names the parameters are taken right behind the objective.
  cols.params.clear();
  for (int i = 0; i < numParams; i++) cols.params.push_back(cols.objective + 1 + i);
  return cols;
}

struct ScanResult {
  bool found = false;
  double bestObj = LARGEST_DOUBLE;
  std::vector<double> bestParams;
  std::vector<std::string> bestWords;
  int ownLastRun = 0;
};

// One pass over the record files of all processes, from the working folder.
ScanResult ScanRecords(int numParams) {
  ScanResult result;
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);

  std::vector<std::string> names;
  if (ParameterGroup* group = GetGroupFor(numParams)) {
    for (int i = 0; i < numParams; i++) names.emplace_back(group->GetParamPtr(i)->GetName());
  }

  const char* prefix = GetRecordPrefix();
  int numFiles = GetNumOutputFiles(prefix, RECORD_SUFFIX);
  double best = std::numeric_limits<double>::infinity();
  for (int f = 0; f < numFiles; f++) {
    FILE* file = std::fopen(RecordFileName(prefix, f, RECORD_SUFFIX).c_str(), "r");
    if (file == nullptr) break;
    std::string line;
    RecordColumns cols = MapColumns("", names, numParams);
    bool first = true;
    int lastRun = 0;
    while (ReadRecordLine(file, &line)) {
      if (first || (!IsRecordLine(line) && line.compare(0, 3, "Run") == 0)) {
        // A header, also one repeated by a warm-started run, describes the
        // lines below it.
        cols = MapColumns(line.c_str(), names, numParams);
        first = false;
        continue;
      }
      if (!IsRecordLine(line)) continue;
      std::vector<std::string> words = SplitWords(line.c_str());
      lastRun = std::atoi(words[0].c_str());
      double obj;
      if (cols.objective >= static_cast<int>(words.size()) ||
          !ParseRecordNumber(words[cols.objective], &obj)) {
        continue;
      }
      if (!(obj < best)) continue;
      // A line cut short (another process may be writing it) cannot be the
      // best one: every value must be on the line.
      std::vector<double> params(numParams);
      std::vector<std::string> paramWords(numParams);
      bool complete = true;
      for (int i = 0; complete && i < numParams; i++) {
        int col = cols.params[i];
        complete = col < static_cast<int>(words.size());
        // A word that is not a number (a combinatorial text value) reads as 0.
        if (complete) {
          params[i] = std::atof(words[col].c_str());
          paramWords[i] = words[col];
        }
      }
      if (!complete) continue;
      best = obj;
      result.found = true;
      result.bestObj = obj;
      result.bestParams = params;
      result.bestWords = paramWords;
    }
    std::fclose(file);
    if (f == rank) result.ownLastRun = lastRun;
  }
  return result;
}

// The word a parameter writes into a record line for its current value.
std::string RecordWordOf(const ParameterABC* param) {
  std::vector<std::string> words = SplitWords(RecordText(param).c_str());
  return words.empty() ? "" : words[0];
}

// A combinatorial parameter records its value, while its estimate is the
// position of that value in its list: the position whose value writes the
// recorded word, or the current one when no value does.
double ComboIndexOf(ParameterABC* param, const std::string& word) {
  const double current = param->GetEstVal();
  double found = current;
  const int last = static_cast<int>(param->GetUprBnd());
  for (int j = 0; j <= last; j++) {
    param->SetEstVal(j);
    if (RecordWordOf(param) == word) {
      found = j;
      break;
    }
  }
  param->SetEstVal(current);
  return found;
}

bool IsComboParam(const ParameterABC* param) {
  return std::strncmp(param->GetType(), "combinatorial", 13) == 0;
}

}  // namespace

bool ReadRecordLine(FILE* file, std::string* line) {
  line->clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') break;
    line->push_back(static_cast<char>(c));
  }
  return any;
}

bool ParseRecordNumber(const std::string& word, double* value) {
  const char* text = word.c_str();
  char* end = nullptr;
  double v = std::strtod(text, &end);
  if (end == text || *end != '\0') return false;
  *value = v;
  return true;
}

int GetNumOutputFiles(const char* prefix, const char* suffix) {
  int n = 0;
  for (;;) {
    FILE* file = std::fopen(RecordFileName(prefix, n, suffix).c_str(), "r");
    if (file == nullptr) return n;
    std::fclose(file);
    n++;
  }
}

void GetOutputFiles(const char* prefix, const char* suffix, int count, char** names) {
  for (int i = 0; i < count; i++) {
    names[i] = new char[RECORD_NAME_SIZE];
    MemCheck(names[i], __LINE__, __FILE__);
    std::snprintf(names[i], RECORD_NAME_SIZE, "%s%d%s", prefix, i, suffix);
  }
}

int SimpleWarmStart(int numParams, double* values) {
  if (numParams < 0) numParams = 0;
  ScanResult scan = ScanRecords(numParams);
  if (scan.found) {
    ParameterGroup* group = GetGroupFor(numParams);
    for (int i = 0; i < numParams; i++) {
      const double v = scan.bestParams[i];
      if (group == nullptr) {
        values[i] = v;
      } else if (IsComboParam(group->GetParamPtr(i))) {
        values[i] = ComboIndexOf(group->GetParamPtr(i), scan.bestWords[i]);
      } else {
        values[i] = RecordToSearchVal(group->GetParamPtr(i), v);
      }
    }
    values[numParams] = scan.bestObj;
    return scan.ownLastRun;
  }
  // Nothing to resume from: hand back the current values so that the caller
  // writing them into the group leaves the parameters as they are.
  if (ParameterGroup* group = GetGroupFor(numParams)) {
    std::vector<double> current(group->GetNumParams());
    group->ReadParams(current.data());
    for (int i = 0; i < numParams; i++) values[i] = current[i];
  }
  values[numParams] = LARGEST_DOUBLE;
  std::printf("Warm start found no recorded evaluation; the current parameter values are kept.\n");
  LogError(ERR_FILE_IO,
           "SimpleWarmStart(): no record line in VorModel*.txt, current parameter values kept");
  return scan.ownLastRun;
}

double GetBestObjFunc(int numParams) {
  if (numParams < 0) numParams = 0;
  return ScanRecords(numParams).bestObj;
}

bool IsNonDominated(const double* objectives, int count) {
  if (count <= 0) return true;
  const char* prefix = GetRecordPrefix();
  int numFiles = GetNumOutputFiles(prefix, RECORD_SUFFIX);
  bool dominated = false;
  for (int f = 0; f < numFiles && !dominated; f++) {
    FILE* file = std::fopen(RecordFileName(prefix, f, RECORD_SUFFIX).c_str(), "r");
    if (file == nullptr) break;
    std::string line;
    std::vector<int> cols;
    bool first = true;
    while (!dominated && ReadRecordLine(file, &line)) {
      if (first || (!IsRecordLine(line) && line.compare(0, 3, "Run") == 0)) {
        // The objectives are the per-group columns when the header names them,
        // else the columns right behind the run number.
        std::vector<std::string> words = SplitHeaderWords(line.c_str());
        cols.clear();
        for (size_t i = 0; i < words.size(); i++) {
          if (words[i].compare(0, 5, "WSSE(") == 0) cols.push_back(static_cast<int>(i));
        }
        if (static_cast<int>(cols.size()) < count) {
          cols.clear();
          for (int l = 0; l < count; l++) cols.push_back(1 + l);
        }
        first = false;
        continue;
      }
      if (!IsRecordLine(line)) continue;
      std::vector<std::string> words = SplitWords(line.c_str());
      bool better = true;
      for (int l = 0; better && l < count; l++) {
        double v;
        int col = cols[l];
        // A value missing from the line cannot dominate.
        if (col >= static_cast<int>(words.size()) || !ParseRecordNumber(words[col], &v)) {
          better = false;
        } else {
          better = objectives[l] > v;
        }
      }
      if (better) dominated = true;
    }
    std::fclose(file);
  }
  return !dominated;
}

const char* GetRecordPrefix() {
  const char* dir = GetExeDirName();
  if (dir == nullptr || dir[0] == '\0' || dir[0] == '.') return "VorModel";
  // Inside the run folder exactly when "../<run folder>" is the current folder.
  std::string up = std::string("../") + dir;
  char* there = realpath(up.c_str(), nullptr);
  char* here = realpath(".", nullptr);
  bool inside = (there != nullptr) && (here != nullptr) && (std::strcmp(there, here) == 0);
  std::free(there);
  std::free(here);
  return inside ? "../VorModel" : "VorModel";
}

int FindRecordColumn(const char* header, const char* name) {
  if (header == nullptr || name == nullptr) return -1;
  return FindWord(SplitHeaderWords(header), name);
}

bool GetRecordValue(const char* line, int column, double* value) {
  if (line == nullptr || column < 0) return false;
  std::vector<std::string> words = SplitWords(line);
  if (column >= static_cast<int>(words.size())) return false;
  return ParseRecordNumber(words[column], value);
}

std::vector<std::string> SplitRecordWords(const char* line) {
  if (line == nullptr) return {};
  return SplitWords(line);
}

std::string RecordText(const ParameterABC* param) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* mem = open_memstream(&buffer, &size);
  if (mem == nullptr) return "";
  param->Write(mem, WRITE_SCI);
  std::fclose(mem);
  std::string text = (buffer != nullptr) ? buffer : "";
  std::free(buffer);
  return text;
}

bool MapRecordColumns(const char* header, const std::vector<std::string>& names, int* objective,
                      std::vector<int>* params) {
  std::vector<std::string> words = SplitHeaderWords((header != nullptr) ? header : "");
  const int obj = FindWord(words, RECORD_OBJ_HEADER);
  *objective = (obj >= 0) ? obj : 1;
  params->clear();
  const int n = static_cast<int>(names.size());
  const int total = static_cast<int>(words.size());
  bool tail = (n <= total - 1);
  for (int i = 0; tail && i < n; i++) tail = (words[total - n + i] == names[i]);
  if (tail) {
    for (int i = 0; i < n; i++) params->push_back(total - n + i);
    return true;
  }
  // A header of another layout: the last column of each name.
  for (int i = 0; i < n; i++) {
    int col = -1;
    for (int k = total - 1; k > 0 && col < 0; k--) {
      if (words[k] == names[i]) col = k;
    }
    if (col < 0) return false;
    params->push_back(col);
  }
  return true;
}

double RecordToSearchVal(const ParameterABC* param, double value) {
  const RealParam* real = dynamic_cast<const RealParam*>(param);
  if (real == nullptr) return value;
  const int vor = real->GetTransformation(TX_VOR);
  const int out = real->GetTransformation(TX_OUT);
  if (vor == out) return value;
  double model = value;
  if (out == TX_LOG10)
    model = std::pow(10.0, value);
  else if (out == TX_LN)
    model = std::exp(value);
  return real->ConvertModelVal(model);
}
