#include "model/AccessConverter.h"

#include <cstdio>
#include <cstring>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/TextSize.h"
#include "model/ADOConnection.h"

namespace {
constexpr const char* kProvider = "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=";

// The next word of *p into word; *p moves behind it (to the end of the text
// when the word ended the line).
void NextWord(const char** p, char* word) {
  const int next = ExtractString(*p, word, TEXT_SIZE);
  *p = (next < 0) ? *p + std::strlen(*p) : *p + next;
}
}  // namespace

AccessConverter::AccessConverter() {
  Clear();
  m_bEmpty = true;
  IncCtorCount();
}

AccessConverter::~AccessConverter() {
  Destroy();
  IncDtorCount();
}

void AccessConverter::Destroy() {
  delete m_pNext;
  m_pNext = nullptr;
}

void AccessConverter::Clear() {
  m_ConnectionString[0] = '\0';
  m_Operation[0] = '\0';
  m_DbaseFile[0] = '\0';
  for (auto& locator : m_Locators) locator[0] = '\0';
  m_WriteName[0] = '\0';
  m_ReadName[0] = '\0';
}

void AccessConverter::Initialize(const char* line) {
  m_bEmpty = false;
  Clear();
  const char* p = (line != nullptr) ? line : "";
  NextWord(&p, m_DbaseFile);
  NextWord(&p, m_Operation);
  for (auto& locator : m_Locators) NextWord(&p, locator);
  char name[TEXT_SIZE];
  NextWord(&p, name);
  if (std::strncmp(m_Operation, "Read", 4) == 0) {
    std::snprintf(m_ReadName, sizeof(m_ReadName), "%s", name);
  } else if (std::strncmp(m_Operation, "Write", 5) == 0) {
    std::snprintf(m_WriteName, sizeof(m_WriteName), "%s", name);
  }
}

bool AccessConverter::ReadFromFile() {
  ReadConversionLines("Access", "AccessConverter::ReadFromFile()", [this](const char* rest) {
    if (m_bEmpty) {
      Initialize(rest);
      return;
    }
    AccessConverter* converter = new AccessConverter();
    MemCheck(converter, __LINE__, "AccessConverter.cpp");
    converter->Initialize(rest);
    InsertDbase(converter);
  });
  return !m_bEmpty;
}

void AccessConverter::InsertDbase(DatabaseABC* converter) {
  if (m_pNext == nullptr)
    m_pNext = converter;
  else
    m_pNext->InsertDbase(converter);
}

void AccessConverter::CreateConnectionString() {
  std::snprintf(m_ConnectionString, sizeof(m_ConnectionString), "%s%s", kProvider, m_DbaseFile);
}

bool AccessConverter::WriteParameter(const char* name, const char* value) {
  if (std::strcmp(name, m_WriteName) != 0 || std::strcmp(m_Operation, "Write") != 0) return false;
  CreateConnectionString();
  ADOConnection connection(m_ConnectionString);
  connection.Write(m_Locators[0], m_Locators[1], m_Locators[2], m_Locators[3], value);
  return true;
}

void AccessConverter::ReadResponse() {
  if (std::strncmp(m_Operation, "Read", 4) != 0) return;
  CreateConnectionString();
  ADOConnection connection(m_ConnectionString);
  connection.Read(m_Locators[0], m_Locators[1], m_Locators[2], m_Locators[3], m_ReadName,
                  m_DbaseFile);
}

void AccessConverter::DeleteASCIIFile() {
  if (std::strncmp(m_Operation, "Read", 4) != 0) return;
  std::remove(DbaseTextFileName(m_DbaseFile).c_str());
}

void AccessConverter::Convert() {
  CreateConnectionString();
  ADOConnection connection(m_ConnectionString);
  if (std::strncmp(m_Operation, "Read", 4) == 0) {
    connection.Read(m_Locators[0], m_Locators[1], m_Locators[2], m_Locators[3], m_ReadName,
                    m_DbaseFile);
  } else if (std::strncmp(m_Operation, "Write", 5) == 0) {
    connection.Write(m_Locators[0], m_Locators[1], m_Locators[2], m_Locators[3], "50.00");
  }
}
