#include "core/KeywordTable.h"

#include <cctype>
#include <cstring>
#include <utility>

#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/TextSize.h"

namespace {
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}  // namespace

const char* TextAfterFirstWord(const char* line) {
  const char* p = line;
  while (IsSpace(*p)) p++;
  while ((*p != '\0') && !IsSpace(*p)) p++;
  return p;
}

std::string KeywordTable::KeywordValue(const char* line) {
  const char* p = TextAfterFirstWord(line);
  while (IsSpace(*p)) p++;
  std::string value;
  while ((*p != '\0') && !IsSpace(*p) && (value.size() < TEXT_SIZE - 1)) {
    value.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
    p++;
  }
  return value;
}

KeywordTable& KeywordTable::Real(const char* keyword, double* target) {
  const std::string name = keyword;
  return Call(keyword, [target, name](char* line) {
    *target = InputReal(TextAfterFirstWord(line), *target, name.c_str());
  });
}

KeywordTable& KeywordTable::Int(const char* keyword, int* target) {
  const std::string name = keyword;
  return Call(keyword, [target, name](char* line) {
    *target = InputInt(TextAfterFirstWord(line), *target, name.c_str());
  });
}

KeywordTable& KeywordTable::Set(const char* keyword, bool* target, bool value) {
  return Call(keyword, [target, value](char*) { *target = value; });
}

KeywordTable& KeywordTable::YesNo(const char* keyword, bool* target) {
  return Call(keyword,
              [target](char* line) { *target = (KeywordValue(line).compare(0, 3, "yes") == 0); });
}

KeywordTable& KeywordTable::Call(const char* keyword, Action action) {
  m_Entries.push_back(Entry{keyword, std::move(action)});
  return *this;
}

bool KeywordTable::Take(char* line) const {
  for (const Entry& entry : m_Entries) {
    if (std::strstr(line, entry.keyword.c_str()) != nullptr) {
      entry.action(line);
      return true;
    }
  }
  return false;
}

void KeywordTable::TakeEach(FILE* file) const {
  for (const Entry& entry : m_Entries) {
    std::rewind(file);
    if (!CheckToken(file, entry.keyword.c_str())) continue;
    std::string copy(GetCurDataLine());
    entry.action(&copy[0]);
  }
}
