#include "model/NetCDFConverter.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/MatrixRoutines.h"
#include "core/TextSize.h"
#include "model/ModelCommand.h"

namespace {
void NextWord(const char** p, char* word) {
  const int next = ExtractString(*p, word, TEXT_SIZE);
  *p = (next < 0) ? *p + std::strlen(*p) : *p + next;
}
}  // namespace

NetCDFConverter::NetCDFConverter() {
  Clear();
  m_bEmpty = true;
  IncCtorCount();
}

NetCDFConverter::~NetCDFConverter() {
  Destroy();
  IncDtorCount();
}

void NetCDFConverter::Destroy() {
  delete m_pNext;
  m_pNext = nullptr;
}

void NetCDFConverter::Clear() {
  m_Command[0] = '\0';
  m_Operation[0] = '\0';
  m_FileName[0] = '\0';
  m_Variable[0] = '\0';
  m_Index[0] = '\0';
  m_WriteName[0] = '\0';
  m_ReadName[0] = '\0';
}

void NetCDFConverter::Initialize(const char* line) {
  m_bEmpty = false;
  Clear();
  const char* p = (line != nullptr) ? line : "";
  NextWord(&p, m_FileName);
  NextWord(&p, m_Operation);
  NextWord(&p, m_Variable);
  NextWord(&p, m_Index);
  char name[TEXT_SIZE];
  NextWord(&p, name);
  if (std::strncmp(m_Operation, "Read", 4) == 0) {
    std::snprintf(m_ReadName, sizeof(m_ReadName), "%s", name);
  } else if (std::strncmp(m_Operation, "Write", 5) == 0) {
    std::snprintf(m_WriteName, sizeof(m_WriteName), "%s", name);
  }
}

bool NetCDFConverter::ReadFromFile() {
  ReadConversionLines("NetCDF", "NetCDFConverter::ReadFromFile()", [this](const char* rest) {
    if (m_bEmpty) {
      Initialize(rest);
      return;
    }
    NetCDFConverter* converter = new NetCDFConverter();
    MemCheck(converter, __LINE__, "NetCDFConverter.cpp");
    converter->Initialize(rest);
    InsertDbase(converter);
  });
  return !m_bEmpty;
}

void NetCDFConverter::InsertDbase(DatabaseABC* converter) {
  if (m_pNext == nullptr)
    m_pNext = converter;
  else
    m_pNext->InsertDbase(converter);
}

std::string NetCDFConverter::Entry() const { return std::string(m_Variable) + "[" + m_Index + "]"; }

// Every word from the input file is quoted, so that no name can change what
// the shell does.
std::string NetCDFConverter::WriteCommand(const char* value) const {
  return "echo " + ShellQuote(value) + " | text2nc " + ShellQuote(m_FileName) + " " +
         ShellQuote(Entry());
}

// The tool's output is the text export that observations read.
std::string NetCDFConverter::ReadCommand() const {
  return "nc2text " + ShellQuote(m_FileName) + " " + ShellQuote(Entry()) + " > " +
         ShellQuote(DbaseTextFileName(m_FileName));
}

bool NetCDFConverter::WriteParameter(const char* name, const char* value) {
  if (std::strcmp(name, m_WriteName) != 0 || std::strcmp(m_Operation, "Write") != 0) return false;
  ExecuteCommandLine(WriteCommand(value).c_str());
  return true;
}

void NetCDFConverter::ReadResponse() {
  if (std::strncmp(m_Operation, "Read", 4) != 0) return;
  ExecuteCommandLine(ReadCommand().c_str());
}

void NetCDFConverter::DeleteASCIIFile() {
  if (std::strncmp(m_Operation, "Read", 4) != 0) return;
  std::remove(DbaseTextFileName(m_FileName).c_str());
}
