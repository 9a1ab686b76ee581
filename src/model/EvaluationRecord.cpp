/*
 * Writes the evaluation record of each process as a text file and answers questions from those
 * files. ScanRecords finds the files, cuts them into lines and drives a RecordReader with OnHeader
 * before OnLine and OnEndOfFile after each file; a reader that returns false from OnLine stops the
 * scan. Three readers pick the best line, test for domination, or look up an already evaluated
 * parameter set. Columns are located through the header, so MapRecordColumns depends on the order
 * in which WriteRecordHeader and WriteRecordLine put them. OpenRecordForAppend marks a
 * half-written last line before anything follows it.
 */
#include "model/EvaluationRecord.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/Precision.h"
#include "core/Processes.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "model/ObservationGroup.h"
#include "model/ResponseVarGroup.h"
#include "parameters/ParameterGroup.h"

namespace {

constexpr double LARGEST_DOUBLE = std::numeric_limits<double>::max();
constexpr const char* RECORD_SUFFIX = ".txt";

bool IsRecordSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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
    // The pieces "WSSE(ab" and ")" become "WSSE(ab)", which keeps header and record positions
    // equal. Without a closing parenthesis the rest of the header is joined.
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

// WriteRecordLine prints the run number left-aligned, so a record line has a digit in its very
// first position.
bool IsRecordLine(const std::string& line) {
  return !line.empty() && line[0] >= '0' && line[0] <= '9';
}

// WriteRecordHeader starts its line with this word, so a header repeated further down is
// recognised and the columns are mapped again.
bool IsLaterHeader(const std::string& line) { return line.compare(0, 3, "Run") == 0; }

std::string RecordFileName(const char* prefix, int i, const char* suffix) {
  char name[TEXT_SIZE];
  std::snprintf(name, sizeof(name), "%s%d%s", prefix, i, suffix);
  return name;
}

bool IsRealParam(const ParameterABC* param) { return std::strcmp(param->GetType(), "real") == 0; }

// The best line of all files. Parameters are found by name, so observations
// or response variables marked for the record never shift them; without names
// they are taken right behind the objective.
class BestReader : public RecordReader {
 public:
  BestReader(const std::vector<std::string>& names, int numParams)
      : m_Names(names), m_NumParams(numParams), m_Rank(ProcessNumber()) {
    m_Result.objective = LARGEST_DOUBLE;
  }
  void OnHeader(int /*file*/, const std::string& header) override {
    // A name list of the wrong length is not used; the parameters are then taken by position.
    const bool byName = (static_cast<int>(m_Names.size()) == m_NumParams);
    const std::vector<std::string> none;
    if (MapRecordColumns(header.c_str(), byName ? m_Names : none, &m_ObjCol, &m_ParamCols) &&
        byName) {
      return;
    }
    // MapRecordColumns sets the objective column even when it fails, and may leave some parameter
    // columns behind, hence the clear. With the objective in column 1, two parameters are taken
    // from columns 2 and 3.
    m_ParamCols.clear();
    for (int i = 0; i < m_NumParams; i++) m_ParamCols.push_back(m_ObjCol + 1 + i);
  }
  bool OnLine(int /*file*/, const std::vector<std::string>& words) override {
    // Taken before the objective is checked, so a line with an unreadable objective still counts
    // for the last run number.
    m_LastRun = std::atoi(words[0].c_str());
    double obj;
    if (m_ObjCol >= static_cast<int>(words.size()) || !ParseRecordNumber(words[m_ObjCol], &obj)) {
      return true;
    }
    // Strictly smaller keeps the earliest of equal lines, and the negated form also rejects NaN.
    if (!(obj < m_Best)) return true;
    // A line cut short (another process may be writing it) cannot be the
    // best one: every value must be on the line.
    std::vector<std::string> paramWords;
    for (int col : m_ParamCols) {
      if (col >= static_cast<int>(words.size())) return true;
      paramWords.push_back(words[col]);
    }
    m_Best = obj;
    m_Result.found = true;
    m_Result.objective = obj;
    m_Result.paramWords = paramWords;
    return true;
  }
  void OnEndOfFile(int file) override {
    // Only the file numbered like this process supplies ownLastRun; the reset stops a run number
    // from carrying over to the next file.
    if (file == m_Rank) m_Result.ownLastRun = m_LastRun;
    m_LastRun = 0;
  }
  const BestRecord& Result() const { return m_Result; }

 private:
  // A reference, not a copy: the caller's vector must outlive the reader.
  const std::vector<std::string>& m_Names;
  const int m_NumParams;
  const int m_Rank;
  int m_ObjCol = 1;
  std::vector<int> m_ParamCols;
  int m_LastRun = 0;
  // Infinity rather than the largest double, so that a recorded largest double still counts as
  // found.
  double m_Best = std::numeric_limits<double>::infinity();
  BestRecord m_Result;
};

// Whether some line is strictly better in every objective. The objectives are
// the per-group columns when the header names them, else the columns right
// behind the run number.
class DominationReader : public RecordReader {
 public:
  DominationReader(const double* objectives, int count) : m_Obj(objectives), m_Count(count) {}
  void OnHeader(int /*file*/, const std::string& header) override {
    std::vector<std::string> words = SplitHeaderWords(header.c_str());
    m_Cols.clear();
    for (size_t i = 0; i < words.size(); i++) {
      if (words[i].compare(0, 5, "WSSE(") == 0) m_Cols.push_back(static_cast<int>(i));
    }
    if (static_cast<int>(m_Cols.size()) < m_Count) {
      m_Cols.clear();
      for (int l = 0; l < m_Count; l++) m_Cols.push_back(1 + l);
    }
  }
  bool OnLine(int /*file*/, const std::vector<std::string>& words) override {
    for (int l = 0; l < m_Count; l++) {
      double v;
      const int col = m_Cols[l];
      // A value missing from the line cannot dominate.
      if (col >= static_cast<int>(words.size()) || !ParseRecordNumber(words[col], &v)) return true;
      // Equality is enough to fail: against objectives 5 and 3, a line with 4 and 2 dominates, one
      // with 4 and 3 does not.
      if (!(m_Obj[l] > v)) return true;
    }
    m_Dominated = true;
    return false;
  }
  bool Dominated() const { return m_Dominated; }

 private:
  const double* m_Obj;
  const int m_Count;
  std::vector<int> m_Cols;
  bool m_Dominated = false;
};

// The first line whose parameters match the group's current values. Lines
// below a header that lacks some parameter take no part.
class CacheReader : public RecordReader {
 public:
  CacheReader(const ParameterGroup* group, double tolerance)
      : m_Group(group), m_Tolerance(tolerance) {
    for (int i = 0; i < group->GetNumParams(); i++) {
      const ParameterABC* p = group->GetParamPtr(i);
      m_Names.emplace_back(p->GetName());
      m_Current.push_back(p->GetEstVal());
      m_Real.push_back(IsRealParam(p));
      // Real parameters get an empty placeholder to keep the index in step with m_Names and
      // m_Current; the others are compared as text.
      m_Words.push_back(m_Real.back() ? "" : RecordWord(p));
    }
  }
  void OnHeader(int /*file*/, const std::string& header) override {
    m_Usable = MapRecordColumns(header.c_str(), m_Names, &m_ObjCol, &m_Cols);
  }
  bool OnLine(int /*file*/, const std::vector<std::string>& words) override {
    if (!m_Usable) return true;
    double obj = 0.0;
    if (m_ObjCol >= static_cast<int>(words.size()) || !ParseRecordNumber(words[m_ObjCol], &obj)) {
      return true;
    }
    std::string key;
    for (size_t k = 0; k < m_Cols.size(); k++) {
      const int col = m_Cols[k];
      if (col >= static_cast<int>(words.size())) return true;
      const std::string& word = words[static_cast<size_t>(col)];
      if (m_Real[k]) {
        double v = 0.0;
        if (!ParseRecordNumber(word, &v)) return true;
        const ParameterABC* p = m_Group->GetParamPtr(static_cast<int>(k));
        // The recorded value is converted back before it is compared with the estimate. For a
        // tolerance of 0.01, a converted 2.495 matches 2.5; a NaN difference fails.
        if (!(std::fabs(p->ConvertOutValBack(v) - m_Current[k]) <= m_Tolerance)) return true;
      } else if (word != m_Words[k]) {
        return true;
      }
      if (k > 0) key += ' ';
      // The key is built from the recorded words, joined as in RecordKey, and so may differ from
      // the text of the current values within the tolerance.
      key += word;
    }
    m_Hit = true;
    m_Objective = obj;
    m_Key = key;
    return false;
  }
  bool Hit() const { return m_Hit; }
  double Objective() const { return m_Objective; }
  const std::string& Key() const { return m_Key; }

 private:
  const ParameterGroup* m_Group;
  const double m_Tolerance;
  std::vector<std::string> m_Names;
  std::vector<double> m_Current;
  std::vector<bool> m_Real;
  std::vector<std::string> m_Words;
  bool m_Usable = false;
  int m_ObjCol = 1;
  std::vector<int> m_Cols;
  bool m_Hit = false;
  double m_Objective = 0.0;
  std::string m_Key;
};

// Where the last line of the file begins when it lacks its line end; -1 when
// the file is empty or ends with a line end.
long TornLineStart(FILE* file) {
  if (std::fseek(file, 0, SEEK_END) != 0) return -1;
  long pos = std::ftell(file);
  bool last = true;
  char buffer[4096];
  while (pos > 0) {
    // Blocks are read backwards from the end, so only the tail of a long file is touched; the
    // block at the start may be shorter.
    const long n =
        (pos < static_cast<long>(sizeof(buffer))) ? pos : static_cast<long>(sizeof(buffer));
    pos -= n;
    if (std::fseek(file, pos, SEEK_SET) != 0) return -1;
    if (std::fread(buffer, 1, static_cast<size_t>(n), file) != static_cast<size_t>(n)) return -1;
    for (long i = n - 1; i >= 0; i--) {
      // A newline as the very last byte means a complete line. For ab, newline, cd the scan goes
      // back from d to the newline at 2 and returns 3.
      if (buffer[i] == '\n') return last ? -1 : pos + i + 1;
      last = false;
    }
  }
  // No newline at all: a non-empty file is one torn line from position 0.
  return last ? -1 : 0;
}

}  // namespace

/******************************************************************************
Finding the record files
******************************************************************************/
int GetNumOutputFiles(const char* prefix, const char* suffix) {
  // Counting stops at the first gap: with files 0, 1 and 3 present the result is 2.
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
    // Each name is allocated with new[] and belongs to the caller, who also supplies room for
    // count pointers.
    names[i] = new char[TEXT_SIZE];
    std::snprintf(names[i], TEXT_SIZE, "%s%d%s", prefix, i, suffix);
  }
}

const char* GetRecordPrefix() {
  const char* dir = GetExeDirName();
  if (dir == nullptr || dir[0] == '\0' || dir[0] == '.') return "VorModel";
  // Inside the run folder exactly when "../<run folder>" is the current folder.
  std::string up = std::string("../") + dir;
  // With a null buffer realpath allocates its result, which must be freed, and returns null for a
  // path that does not resolve; hence the null tests before the comparison.
  char* there = realpath(up.c_str(), nullptr);
  char* here = realpath(".", nullptr);
  bool inside = (there != nullptr) && (here != nullptr) && (std::strcmp(there, here) == 0);
  std::free(there);
  std::free(here);
  return inside ? "../VorModel" : "VorModel";
}

std::string RecordFilePath(int process) {
  return RecordFileName(GetRecordPrefix(), process, RECORD_SUFFIX);
}

ParameterGroup* GetGroupFor(int numParams) {
  ModelABC* model = GetRegisteredModelPtr();
  if (model == nullptr) return nullptr;
  ParameterGroup* group = model->GetParamGroupPtr();
  // A group smaller than asked for counts as none, which makes GetBestObjFunc go on without names
  // and by position.
  if (group == nullptr || group->GetNumParams() < numParams) return nullptr;
  return group;
}

/******************************************************************************
Lines and words
******************************************************************************/
bool ReadRecordLine(FILE* file, std::string* line, bool* ended) {
  line->clear();
  int c;
  bool any = false;
  bool end = false;
  while ((c = std::fgetc(file)) != EOF) {
    any = true;
    if (c == '\n') {
      end = true;
      break;
    }
    line->push_back(static_cast<char>(c));
  }
  if (ended != nullptr) *ended = end;
  // True for an empty line too, since its newline was read; false only when nothing was left.
  return any;
}

bool ParseRecordNumber(const std::string& word, double* value) {
  const char* text = word.c_str();
  char* end = nullptr;
  double v = std::strtod(text, &end);
  // The whole word must be a number: "1.5x" stops at x and is refused. The output is then left as
  // it was.
  if (end == text || *end != '\0') return false;
  *value = v;
  return true;
}

std::vector<std::string> SplitRecordWords(const char* line) {
  if (line == nullptr) return {};
  return SplitWords(line);
}

int FindRecordColumn(const char* header, const char* name) {
  if (header == nullptr || name == nullptr) return -1;
  // Counts the rejoined header words, so the result fits GetRecordValue, and -1 for an unknown
  // name is refused there.
  return FindWord(SplitHeaderWords(header), name);
}

bool GetRecordValue(const char* line, int column, double* value) {
  if (line == nullptr || column < 0) return false;
  std::vector<std::string> words = SplitWords(line);
  if (column >= static_cast<int>(words.size())) return false;
  return ParseRecordNumber(words[column], value);
}

std::string RecordText(const ParameterABC* param) {
  char* buffer = nullptr;
  size_t size = 0;
  FILE* mem = open_memstream(&buffer, &size);
  if (mem == nullptr) return "";
  param->Write(mem, WRITE_SCI);
  // Closing the stream completes buffer; it is read only afterwards and freed here because
  // open_memstream allocated it.
  std::fclose(mem);
  std::string text = (buffer != nullptr) ? buffer : "";
  std::free(buffer);
  return text;
}

std::string RecordWord(const ParameterABC* param) {
  std::vector<std::string> words = SplitWords(RecordText(param).c_str());
  return words.empty() ? "" : words[0];
}

bool MapRecordColumns(const char* header, const std::vector<std::string>& names, int* objective,
                      std::vector<int>* params) {
  std::vector<std::string> words = SplitHeaderWords((header != nullptr) ? header : "");
  const int obj = FindWord(words, RECORD_OBJ_HEADER);
  *objective = (obj >= 0) ? obj : 1;
  params->clear();
  const int n = static_cast<int>(names.size());
  const int total = static_cast<int>(words.size());
  // WriteRecordHeader puts the parameters last, so the last n words are tried first; this keeps an
  // observation with a parameter's name from being taken. With 5 words and 2 names the columns are
  // 3 and 4. Column 0 is the run number and is excluded.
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
    // The list may be partly filled here; callers must not use it after a false result.
    if (col < 0) return false;
    params->push_back(col);
  }
  return true;
}

/******************************************************************************
The scanner and its readers
******************************************************************************/
void ScanRecords(RecordReader* reader, int only) {
  const char* prefix = GetRecordPrefix();
  const int first = (only >= 0) ? only : 0;
  const int last = (only >= 0) ? only + 1 : GetNumOutputFiles(prefix, RECORD_SUFFIX);
  for (int f = first; f < last; f++) {
    FILE* file = std::fopen(RecordFileName(prefix, f, RECORD_SUFFIX).c_str(), "r");
    if (file == nullptr) break;
    std::string line;
    bool ended = true;
    bool header = true;
    bool go = true;
    while (go && ReadRecordLine(file, &line, &ended)) {
      if (!ended) break;  // cut while it was written
      // The first line goes to OnHeader whatever it says, so a reader has its columns before the
      // first OnLine of the file.
      if (header || (!IsRecordLine(line) && IsLaterHeader(line))) {
        reader->OnHeader(f, line);
        header = false;
        continue;
      }
      if (!IsRecordLine(line)) continue;
      go = reader->OnLine(f, SplitWords(line.c_str()));
    }
    std::fclose(file);
    reader->OnEndOfFile(f);
    if (!go) break;
  }
}

BestRecord FindBestRecord(const std::vector<std::string>& names, int numParams) {
  if (numParams < 0) numParams = 0;
  BestReader reader(names, numParams);
  // Before any header the columns are those of a header without names.
  reader.OnHeader(-1, "");
  ScanRecords(&reader);
  return reader.Result();
}

double GetBestObjFunc(int numParams) {
  if (numParams < 0) numParams = 0;
  std::vector<std::string> names;
  if (ParameterGroup* group = GetGroupFor(numParams)) {
    for (int i = 0; i < numParams; i++) names.emplace_back(group->GetParamPtr(i)->GetName());
  }
  return FindBestRecord(names, numParams).objective;
}

bool IsNonDominated(const double* objectives, int count) {
  if (count <= 0) return true;
  DominationReader reader(objectives, count);
  ScanRecords(&reader);
  return !reader.Dominated();
}

bool FindRecordedSet(const ParameterGroup* group, double tolerance, double* objective,
                     std::string* key) {
  if (group == nullptr) return false;
  CacheReader reader(group, tolerance);
  // Only file 0 is searched, and the outputs are written only on a match.
  ScanRecords(&reader, 0);
  if (!reader.Hit()) return false;
  *objective = reader.Objective();
  *key = reader.Key();
  return true;
}

// Gives the same form as the key of FindRecordedSet: one word for each parameter, in group order,
// with single blanks between.
std::string RecordKey(const ParameterGroup* group) {
  std::string key;
  if (group == nullptr) return key;
  for (int i = 0; i < group->GetNumParams(); i++) {
    if (i > 0) key += ' ';
    key += RecordWord(group->GetParamPtr(i));
  }
  return key;
}

/******************************************************************************
Writing
******************************************************************************/
void WriteRecordHeader(FILE* file, const RecordLayout& layout) {
  // The order of the parts must match WriteRecordLine, or the header would name the wrong columns.
  std::fprintf(file, "Run   ");
  if (layout.objectiveColumn) std::fprintf(file, "%s   ", RECORD_OBJ_HEADER);
  if (layout.observations != nullptr) layout.observations->Write(file, WRITE_BNR, nullptr);
  if (layout.responses != nullptr) layout.responses->Write(file, WRITE_BNR);
  if (layout.params != nullptr) layout.params->Write(file, WRITE_BNR);
  std::fprintf(file, "\n");
}

void WriteRecordLine(FILE* file, int run, double value, const RecordLayout& layout) {
  std::fprintf(file, "%-4d  ", run);
  if (layout.objectiveColumn) {
    WritePreciseNumber(file, value);
    std::fprintf(file, "  ");
  }
  if (layout.observations != nullptr) {
    layout.observations->Write(file, WRITE_SCI, layout.groupObjectives);
  }
  if (layout.responses != nullptr) layout.responses->Write(file, WRITE_SCI);
  if (layout.params != nullptr) layout.params->Write(file, WRITE_SCI);
  std::fprintf(file, "\n");
}

FILE* OpenRecordForAppend(const char* name) {
  // Opened for reading and writing, since append mode could not read or rewrite the torn end; a
  // missing file is created by the second open.
  FILE* file = std::fopen(name, "r+");
  if (file == nullptr) return std::fopen(name, "a");
  const long start = TornLineStart(file);
  if (start >= 0) {
    // Marked so that no reader takes it for a record line, now or after a
    // later warm start: its last number may have lost digits.
    std::string torn;
    std::fseek(file, start, SEEK_SET);
    for (int c; (c = std::fgetc(file)) != EOF;) torn.push_back(static_cast<char>(c));
    // The truncation works on the descriptor beneath the stream, so the stream is flushed before
    // it and repositioned after.
    std::fflush(file);
    if (ftruncate(fileno(file), start) == 0) {
      std::fseek(file, start, SEEK_SET);
      std::fputs(RECORD_CUT_MARK, file);
      std::fwrite(torn.data(), 1, torn.size(), file);
    }
    std::fseek(file, 0, SEEK_END);
    std::fputc('\n', file);
  }
  // The stream is not in append mode, so the caller's first write lands at the end only because
  // the position is set here.
  std::fseek(file, 0, SEEK_END);
  return file;
}
