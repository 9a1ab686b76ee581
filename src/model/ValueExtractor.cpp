#include "model/ValueExtractor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "model/ModelCommand.h"

namespace {
// Logs one failed-extraction message (error code 2).
void LogExtractFailure(const char* format, const char* arg) { LogErrorF(ERR_FILE_IO, format, arg); }

// Below this many distinct keywords, searching for each is the faster way.
constexpr size_t kScanFromKeywords = 16;
constexpr uint64_t kHashBase = 1000003;

uint64_t HashOf(const unsigned char* text, size_t len) {
  uint64_t h = 0;
  for (size_t i = 0; i < len; i++) h = h * kHashBase + text[i];
  return h;
}

// Bit of the 65,536-bit prefilter that a hash sets.
uint32_t FilterBit(uint64_t h) { return static_cast<uint32_t>((h * 0x9E3779B97F4A7C15ULL) >> 48); }

// How many living nodes read each output file. Never freed, so that nodes
// released during the exit still find it.
std::map<std::string, int>& FilesInUse() {
  static std::map<std::string, int>* files = new std::map<std::string, int>();
  return *files;
}
}  // namespace

ValueExtractor::ValueExtractor(const char* fileName, bool quit, double fillVal, const char* user,
                               bool modelOutput)
    : m_FileName((fileName != nullptr) ? fileName : ""),
      m_Text(1, '\0'),
      m_bQuit(quit),
      m_FillVal(fillVal),
      m_User((user != nullptr) ? user : ""),
      m_bModelOutput(modelOutput) {
  if (m_bModelOutput && !m_FileName.empty()) {
    FilesInUse()[m_FileName]++;
    m_bRegistered = true;
  }
  IncCtorCount();
}

ValueExtractor::~ValueExtractor() { Destroy(); }

void ValueExtractor::Destroy() {
  if (m_bRegistered) {
    auto entry = FilesInUse().find(m_FileName);
    if (entry != FilesInUse().end() && --entry->second <= 0) FilesInUse().erase(entry);
    m_bRegistered = false;
  }
  // Unlink iteratively, so a long list cannot exhaust the stack.
  std::unique_ptr<ValueExtractor> next = std::move(m_pNext);
  while (next != nullptr) {
    std::unique_ptr<ValueExtractor> after = std::move(next->m_pNext);
    next.reset();
    next = std::move(after);
  }
  if (!m_Text.empty()) {
    m_Text.clear();
    m_Text.shrink_to_fit();
    m_TextLen = 0;
    m_bIndexed = false;
    m_LineStarts.clear();
    m_Keywords.clear();
    m_Plan.clear();
    m_bPlanStale = true;
    IncDtorCount();
  }
}

void ValueExtractor::Insert(const char* fileName, const char* user) {
  if (fileName == nullptr) return;
  ValueExtractor* last = this;
  for (ValueExtractor* node = this; node != nullptr; node = node->m_pNext.get()) {
    if (node->m_FileName == fileName) return;
    last = node;
  }
  last->m_pNext =
      std::make_unique<ValueExtractor>(fileName, m_bQuit, m_FillVal, user, m_bModelOutput);
}

void ValueExtractor::ReadOutputFiles() {
  for (ValueExtractor* node = this; node != nullptr; node = node->m_pNext.get()) {
    node->FileToString();
  }
}

void ValueExtractor::FileToString() {
  FILE* file = std::fopen(m_FileName.c_str(), "r");
  if (file == nullptr) {
    if (!m_User.empty()) {
      LogErrorF(ERR_FILE_IO, "Model output file |%s| (needed for %s) could not be read",
                m_FileName.c_str(), m_User.c_str());
    }
    ExplainFailedModelRun();
    FileOpenFailure("ValueExtractor::CTOR", m_FileName.c_str());
  }

  // The text keeps its capacity between passes and only grows.
  long count = 0;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
    if (count + static_cast<long>(got) + 1 > static_cast<long>(INT_MAX)) {
      std::fclose(file);
      MemCheck(nullptr, __LINE__, "ValueExtractor.cpp");
    }
    size_t needed = static_cast<size_t>(count) + got + 1;
    if (needed > m_Text.size())
      m_Text.resize(needed < 2 * m_Text.size() ? 2 * m_Text.size() : needed);
    std::memcpy(m_Text.data() + count, chunk, got);
    count += static_cast<long>(got);
  }
  std::fclose(file);
  m_Text[static_cast<size_t>(count)] = '\0';
  m_TextLen = static_cast<int>(count);
  m_bIndexed = false;
}

void ValueExtractor::IndexText() {
  if (m_bIndexed) return;
  // C-string semantics: the text ends at its first zero byte.
  const char* text = m_Text.empty() ? "" : m_Text.data();
  const int len = static_cast<int>(std::strlen(text));
  m_LineStarts.clear();
  m_LineStarts.push_back(0);
  int longest = 0;
  for (const char* lf = static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(len)));
       lf != nullptr; lf = static_cast<const char*>(
                          std::memchr(lf + 1, '\n', static_cast<size_t>(len - (lf + 1 - text))))) {
    const int next = static_cast<int>(lf + 1 - text);
    longest = std::max(longest, next - 1 - m_LineStarts.back());
    m_LineStarts.push_back(next);
  }
  // The same size as GetMaxLineSizeInString gives: the longest line counting
  // the last one's terminator, plus one.
  longest = std::max(longest, len - m_LineStarts.back() + 1);
  m_MaxLineSize = (len == 0) ? 1 : longest + 1;
  m_Pass++;
  FindKnownKeywords(text, len);
  m_bIndexed = true;
}

void ValueExtractor::PlanKeywordScan() {
  m_Plan.clear();
  std::map<size_t, ScanGroup> byWidth;
  for (auto& entry : m_Keywords) {
    const std::string& keyword = entry.first;
    ScanGroup& group = byWidth[keyword.size()];
    if (group.filter.empty()) {
      group.width = keyword.size();
      group.filter.assign(1024, 0);
      for (size_t i = 1; i < group.width; i++) group.power *= kHashBase;
    }
    const uint64_t h =
        HashOf(reinterpret_cast<const unsigned char*>(keyword.data()), keyword.size());
    group.wanted[h].emplace_back(&keyword, &entry.second);
    const uint32_t bit = FilterBit(h);
    group.filter[bit >> 6] |= (1ULL << (bit & 63));
    group.count++;
  }
  for (auto& entry : byWidth) m_Plan.push_back(std::move(entry.second));
  m_bPlanStale = false;
}

void ValueExtractor::FindKnownKeywords(const char* text, int len) {
  if (m_Keywords.size() < kScanFromKeywords) return;
  if (m_bPlanStale) PlanKeywordScan();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const size_t size = static_cast<size_t>(len);
  // Rolling hashes over every window of each width; a window whose hash is
  // a keyword's is compared in full, and the first full match counts.
  for (ScanGroup& group : m_Plan) {
    const size_t width = group.width;
    size_t missing = group.count;
    if (width == 0) {
      for (auto& wanted : group.wanted) {
        for (auto& keyword : wanted.second) *keyword.second = {0, m_Pass};
      }
      continue;
    }
    uint64_t h = (width <= size) ? HashOf(bytes, width) : 0;
    for (size_t pos = 0; width <= size && missing > 0; pos++) {
      const uint32_t bit = FilterBit(h);
      if ((group.filter[bit >> 6] >> (bit & 63)) & 1ULL) {
        auto hit = group.wanted.find(h);
        if (hit != group.wanted.end()) {
          for (auto& keyword : hit->second) {
            if (keyword.second->pass != m_Pass &&
                std::memcmp(bytes + pos, keyword.first->data(), width) == 0) {
              *keyword.second = {static_cast<int>(pos), m_Pass};
              missing--;
            }
          }
        }
      }
      if (pos + width >= size) break;
      h = (h - bytes[pos] * group.power) * kHashBase + bytes[pos + width];
    }
    if (missing == 0) continue;
    for (auto& wanted : group.wanted) {
      for (auto& keyword : wanted.second) {
        if (keyword.second->pass != m_Pass) *keyword.second = {-1, m_Pass};
      }
    }
  }
}

bool ValueExtractor::ExtractValue(const char* fileName, const char* keyword, int line, int column,
                                  char token, double* result) {
  ValueExtractor* node = GetByName(fileName);
  if (node == nullptr) {
    // Callers insert every file first; a name that was never inserted is a
    // failed extraction rather than a read of some other file.
    LogExtractFailure("extractValue(): no output file |%s| in the extraction list",
                      (fileName != nullptr) ? fileName : "");
    *result = m_FillVal;
    return !m_bQuit;
  }
  return node->ExtractValue(keyword, line, column, token, result);
}

bool ValueExtractor::ExtractValue(const char* keyword, int line, int column, char token,
                                  double* result) {
  std::string value;
  if (!FindValueText(keyword, line, column, token, value)) {
    *result = m_FillVal;
    return !m_bQuit;
  }
  // Exponents written with a D (double-precision notation) read as E.
  std::string text = value;
  for (char& c : text) {
    if (c == 'D') c = 'E';
  }
  for (char& c : text) {
    if (c == 'd') c = 'E';
  }
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) {
    // A word, a header, a unit or an empty field: taking it as 0 would
    // score the run with a value the model never wrote.
    LogErrorF(ERR_FILE_IO,
              "extractValue(): |%s| in |%s| (keyword |%s|, line %d, column %d) is not a number",
              value.c_str(), m_FileName.c_str(), (keyword != nullptr) ? keyword : "", line, column);
    *result = m_FillVal;
    return !m_bQuit;
  }
  if (!std::isfinite(number)) {
    // nan, inf and out-of-range numbers are no model result: the same
    // failure as a value that cannot be found.
    LogErrorF(ERR_FILE_IO,
              "extractValue(): |%s| in |%s| (keyword |%s|, line %d, column %d) is not a finite "
              "number",
              value.c_str(), m_FileName.c_str(), (keyword != nullptr) ? keyword : "", line, column);
    *result = m_FillVal;
    return !m_bQuit;
  }
  *result = number;
  return true;
}

bool ValueExtractor::FindValueText(const char* keyword, int line, int column, char token,
                                   std::string& value) {
  const char* text = m_Text.empty() ? "" : m_Text.data();
  if (text[0] == '\0') {
    // An empty output file holds no value; without this check a VOR_NULL
    // recipe would quietly read an empty field as 0.0.
    LogExtractFailure("extractValue(): output file |%s| is empty", m_FileName.c_str());
    return false;
  }
  if (column < 1) {
    LogErrorF(ERR_FILE_IO, "extractValue(): invalid column number (%d) for |%s|", column,
              (keyword != nullptr) ? keyword : "");
    return false;
  }

  IndexText();
  int offset = 0;
  if (keyword == nullptr || std::strcmp(keyword, VOR_NULL_KEYWORD) != 0) {
    const std::string key = (keyword != nullptr) ? keyword : "";
    auto cached = m_Keywords.find(key);
    if (cached == m_Keywords.end()) {
      cached = m_Keywords.emplace(key, KeywordPos()).first;
      m_bPlanStale = true;
    }
    KeywordPos& found = cached->second;
    if (found.pass != m_Pass) {
      const char* hit = std::strstr(text, key.c_str());
      found = {(hit == nullptr) ? -1 : static_cast<int>(hit - text), m_Pass};
    }
    if (found.pos < 0) {
      LogExtractFailure("extractValue(): strstr() failed : couldn't find |%s|", keyword);
      return false;
    }
    offset = found.pos;
  }

  if (line > 0) {
    // Passing `line` line feeds from the starting point leads to the start
    // of the line that many below the starting point's line.
    const size_t here =
        static_cast<size_t>(std::upper_bound(m_LineStarts.begin(), m_LineStarts.end(), offset) -
                            m_LineStarts.begin() - 1);
    const size_t target = here + static_cast<size_t>(line);
    // A target past the last line feed, or the empty end after it, does not
    // exist.
    if (target >= m_LineStarts.size() || text[m_LineStarts[target]] == '\0') {
      LogError(ERR_FILE_IO, "extractValue(): could not locate line");
      return false;
    }
    offset = m_LineStarts[target];
  }

  if (m_Field.size() < static_cast<size_t>(m_MaxLineSize)) {
    m_Field.resize(static_cast<size_t>(m_MaxLineSize));
  }
  char* field = m_Field.data();
  field[0] = '\0';
  const size_t size = static_cast<size_t>(m_MaxLineSize);
  const char* pos = text + offset;
  for (int j = 0; j < column; j++) {
    int next = (token == ' ') ? ExtractString(pos, field, size)
                              : ExtractColString(pos, field, token, size);
    if (next == -1) {
      if (j < column - 1) {
        CheckExtraction(-1, j, column, "ExtractValue()");
        return false;
      }
      break;
    }
    pos += next;
  }
  value = field;
  return true;
}

std::vector<std::string> ValueExtractor::FileNamesInUse() {
  std::vector<std::string> names;
  for (const auto& entry : FilesInUse()) names.push_back(entry.first);
  return names;
}

ValueExtractor* ValueExtractor::GetByName(const char* fileName) {
  if (fileName == nullptr) return nullptr;
  for (ValueExtractor* node = this; node != nullptr; node = node->m_pNext.get()) {
    if (node->m_FileName == fileName) return node;
  }
  return nullptr;
}

int RecipeWordToInt(const char* word) {
  errno = 0;
  long value = std::strtol(word, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

int RecipeNumber(const char* word, const char* subject, int atLeast) {
  const int value = WordInt(word, subject);
  if (value < atLeast) {
    const std::string why = "must be at least " + std::to_string(atLeast);
    RefuseWord(word, subject, why.c_str());
  }
  return value;
}

int ExtractRecipe(const char* text, int pos, int fileItem, int numItems, const char* caller,
                  char* file, char* keyword, char* lineWord, char* colWord, size_t size) {
  // The file name ends at ";" or a tab; it may contain blanks.
  pos += ExtractFileName(text + pos, file, size);

  int next = ExtractString(text + pos, keyword, size);
  pos += ValidateExtraction(next, fileItem + 1, numItems, caller);

  next = ExtractString(text + pos, lineWord, size);
  pos += ValidateExtraction(next, fileItem + 2, numItems, caller);

  next = ExtractString(text + pos, colWord, size);
  if (next == -1) return -1;
  return pos + next;
}

void LogRecipeFailure(const char* what, const char* name, const char* file, int line, int column,
                      const char* keyword, char token) {
  LogErrorF(ERR_CONTINUE, "Vorlane failed to process the following %s:", what);
  LogErrorF(ERR_CONTINUE, "Name    : %s", name);
  LogErrorF(ERR_CONTINUE, "File    : %s", file);
  LogErrorF(ERR_CONTINUE, "Line    : %d", line);
  LogErrorF(ERR_CONTINUE, "Column  : %d", column);
  LogErrorF(ERR_CONTINUE, "Keyword : %s", keyword);
  LogErrorF(ERR_CONTINUE, "Token   : '%c'", token);
}
