/*
 * Parses one conversion line into fixed text buffers and turns them into command lines for the
 * outside tools. Initialize has to run first: until then the operation text is empty, so writes,
 * reads and the removal of the export do nothing. ReadResponse produces the text export that
 * DeleteASCIIFile later removes. Converters form a linked chain in which each one owns its
 * successor.
 */
#include "model/NetCDFConverter.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Exception.h"
#include "core/MatrixRoutines.h"
#include "core/TextSize.h"
#include "model/ConverterChain.h"
#include "model/ModelCommand.h"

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
  // Deleting the successor runs its destructor, which takes down the rest of a chain of these
  // converters; the null makes a second call harmless.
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
  // Word order matters: with "a.nc Write K 3 p1" the entry becomes K[3] and p1 is the name stored
  // for the operation.
  NextConversionWord(&p, m_FileName);
  NextConversionWord(&p, m_Operation);
  NextConversionWord(&p, m_Variable);
  NextConversionWord(&p, m_Index);
  char name[TEXT_SIZE];
  NextConversionWord(&p, name);
  StoreConversionName(m_Operation, name, m_ReadName, m_WriteName);
}

bool NetCDFConverter::ReadFromFile() {
  return ReadConverterChain(this, "NetCDF", "NetCDFConverter::ReadFromFile()");
}

void NetCDFConverter::InsertDbase(DatabaseABC* converter) { AppendConverter(&m_pNext, converter); }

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
  // False tells the caller that this converter does not write that name. "Write" must match in
  // full, whereas reads need just the prefix "Read".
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
