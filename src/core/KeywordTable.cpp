#include "core/KeywordTable.h"

#include <cstring>
#include <utility>

#include "core/NumberText.h"

const char* TextAfterFirstWord(const char* line) {
  const char* p = line;
  while ((*p == ' ') || (*p == '\t') || (*p == '\r') || (*p == '\n')) p++;
  while ((*p != '\0') && (*p != ' ') && (*p != '\t') && (*p != '\r') && (*p != '\n')) p++;
  return p;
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
