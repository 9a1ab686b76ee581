/*
 * Turns one conversion line into a database read or write that is passed to an ADOConnection.
 * Initialize must come first, since it fills the file name, operation, locators and name that the
 * other methods test and pass on. The operation word decides which methods act, and the connection
 * string is rebuilt before each use. Converters form a linked list through m_pNext, which Destroy
 * deletes.
 */
#include "model/AccessConverter.h"

#include <cstdio>
#include <cstring>

#include "core/Exception.h"
#include "core/TextSize.h"
#include "model/ADOConnection.h"
#include "model/ConverterChain.h"

namespace {
constexpr const char* kProvider = "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=";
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
  // Clearing first keeps words of an earlier line from surviving when the new one is shorter. The
  // words are then taken in a fixed order: file, operation, four locators, name.
  m_bEmpty = false;
  Clear();
  const char* p = (line != nullptr) ? line : "";
  NextConversionWord(&p, m_DbaseFile);
  NextConversionWord(&p, m_Operation);
  for (auto& locator : m_Locators) NextConversionWord(&p, locator);
  char name[TEXT_SIZE];
  NextConversionWord(&p, name);
  StoreConversionName(m_Operation, name, m_ReadName, m_WriteName);
}

bool AccessConverter::ReadFromFile() {
  return ReadConverterChain(this, "Access", "AccessConverter::ReadFromFile()");
}

// Whatever ends up in m_pNext is deleted by Destroy, so the converter must come from new and not
// be deleted by the caller.
void AccessConverter::InsertDbase(DatabaseABC* converter) { AppendConverter(&m_pNext, converter); }

void AccessConverter::CreateConnectionString() {
  // A file name too long for the buffer is cut off, and the string stays terminated.
  std::snprintf(m_ConnectionString, sizeof(m_ConnectionString), "%s%s", kProvider, m_DbaseFile);
}

bool AccessConverter::WriteParameter(const char* name, const char* value) {
  // False tells the caller that this converter does not write the given name; both name and
  // operation must match exactly.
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
  // The result of remove is ignored, so a file that does not exist is no error.
  std::remove(DbaseTextFileName(m_DbaseFile).c_str());
}

void AccessConverter::Convert() {
  CreateConnectionString();
  ADOConnection connection(m_ConnectionString);
  // Only the start of the word is compared, so longer words beginning with Read or Write are
  // accepted too.
  if (std::strncmp(m_Operation, "Read", 4) == 0) {
    connection.Read(m_Locators[0], m_Locators[1], m_Locators[2], m_Locators[3], m_ReadName,
                    m_DbaseFile);
  } else if (std::strncmp(m_Operation, "Write", 5) == 0) {
    connection.Write(m_Locators[0], m_Locators[1], m_Locators[2], m_Locators[3], "50.00");
  }
}
