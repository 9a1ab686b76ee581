#include "model/ValueExtractor.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Exception.h"
#include "core/LineReader.h"

namespace {
// Logs one failed-extraction message (error code 2).
void LogExtractFailure(const char* format, const char* arg) { LogErrorF(ERR_FILE_IO, format, arg); }
}  // namespace

ValueExtractor::ValueExtractor(const char* fileName, bool quit, double fillVal, const char* user)
    : m_FileName((fileName != nullptr) ? fileName : ""),
      m_Text(1, '\0'),
      m_bQuit(quit),
      m_FillVal(fillVal),
      m_User((user != nullptr) ? user : "") {
  IncCtorCount();
}

ValueExtractor::~ValueExtractor() { Destroy(); }

void ValueExtractor::Destroy() {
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
  last->m_pNext = std::make_unique<ValueExtractor>(fileName, m_bQuit, m_FillVal, user);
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
  for (char& c : value) {
    if (c == 'D') c = 'E';
  }
  for (char& c : value) {
    if (c == 'd') c = 'E';
  }
  *result = std::strtod(value.c_str(), nullptr);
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

  const char* start = text;
  if (keyword == nullptr || std::strcmp(keyword, VOR_NULL_KEYWORD) != 0) {
    start = std::strstr(text, (keyword != nullptr) ? keyword : "");
    if (start == nullptr) {
      LogExtractFailure("extractValue(): strstr() failed : couldn't find |%s|", keyword);
      return false;
    }
  }

  for (int i = 0; i < line; i++) {
    const char* lf = std::strchr(start, '\n');
    if (lf == nullptr) {
      LogError(ERR_FILE_IO, "extractValue(): could not locate line");
      return false;
    }
    start = lf + 1;
  }
  if (line > 0 && *start == '\0') {
    // The last line feed ends the file: the line asked for does not exist.
    LogError(ERR_FILE_IO, "extractValue(): could not locate line");
    return false;
  }

  // One line always fits the work buffer.
  std::vector<char> field(static_cast<size_t>(GetMaxLineSizeInString(text)), '\0');
  const char* pos = start;
  for (int j = 0; j < column; j++) {
    int next = (token == ' ') ? ExtractString(pos, field.data(), field.size())
                              : ExtractColString(pos, field.data(), token, field.size());
    if (next == -1) {
      if (j < column - 1) {
        CheckExtraction(-1, j, column, "ExtractValue()");
        return false;
      }
      break;
    }
    pos += next;
  }
  value = field.data();
  return true;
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
