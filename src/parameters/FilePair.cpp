/*
 * Turns a template text into a model input file: the template is loaded once, names are replaced
 * in a working copy, and writing that copy out resets it for the next round. A FilePair loads its
 * pipe in the constructor, so the template file must exist by then. Calls of FindAndReplace add up
 * on the working copy until StringToFile. The pairs own their successors through plain pointers,
 * so a pair handed to the list must come from new and is deleted with it.
 */
#include "parameters/FilePair.h"

#include <cstdio>
#include <string>

#include "core/Exception.h"
#include "core/StringUtility.h"

/******************************************************************************
FilePipe
******************************************************************************/
FilePipe::FilePipe(const char* templateFile, const char* modelInputFile)
    : m_TplFile(templateFile != nullptr ? templateFile : ""),
      m_OutFile(modelInputFile != nullptr ? modelInputFile : "") {
  IncCtorCount();
}

FilePipe::~FilePipe() {
  Destroy();
  IncDtorCount();
}

void FilePipe::Destroy() {
  m_TplFile.clear();
  m_OutFile.clear();
  // Swapping with a temporary gives the memory back, which clear need not do.
  std::string().swap(m_Template);
  std::string().swap(m_Working);
}

void FilePipe::FileToString() {
  FILE* file = std::fopen(m_TplFile.c_str(), "rb");
  if (file == nullptr) FileOpenFailure("FilePipe::CTOR", m_TplFile.c_str());

  std::string text;
  char chunk[4096];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) text.append(chunk, got);
  std::fclose(file);

  // The template is a terminated text: a zero byte ends it.
  size_t zero = text.find('\0');
  if (zero != std::string::npos) text.resize(zero);

  m_Template = text;
  m_Working = m_Template;
}

int FilePipe::FindAndReplace(const char* name, const char* text) {
  // An empty name would match without advancing, so the loop below would never end.
  if (name == nullptr || name[0] == '\0') return 0;
  if (MyStrOccur(m_Working.c_str(), name) == 0) return 0;

  const std::string from(name);
  const std::string to(text != nullptr ? text : "");
  std::string result;
  result.reserve(m_Working.size() + to.size());
  size_t pos = 0;
  size_t hit = 0;
  // The search goes on behind each hit in the old text, so an inserted text that itself contains
  // the name is not replaced again.
  while ((hit = m_Working.find(from, pos)) != std::string::npos) {
    result.append(m_Working, pos, hit - pos);
    result += to;
    pos = hit + from.size();
  }
  result.append(m_Working, pos, std::string::npos);
  m_Working.swap(result);
  return 1;
}

void FilePipe::SetWorkingText(const char* text) { m_Working = (text != nullptr) ? text : ""; }

void FilePipe::StringToFile() {
  FILE* file = std::fopen(m_OutFile.c_str(), "wb");
  if (file == nullptr) {
    FatalF(ERR_FILE_IO, "Couldn't open model output file: |%s|", m_OutFile.c_str());
  }
  std::fwrite(m_Working.data(), 1, m_Working.size(), file);
  std::fclose(file);
  m_Working = m_Template;
}

/******************************************************************************
FilePair
******************************************************************************/
FilePair::FilePair(const char* templateFile, const char* modelInputFile) {
  m_pPipe = std::make_unique<FilePipe>(templateFile, modelInputFile);
  m_pPipe->FileToString();
  m_TplFile = (templateFile != nullptr) ? templateFile : "";
  m_OutFile = (modelInputFile != nullptr) ? modelInputFile : "";
  IncCtorCount();
}

FilePair::~FilePair() {
  Destroy();
  IncDtorCount();
}

void FilePair::Destroy() {
  m_TplFile.clear();
  m_OutFile.clear();
  m_pPipe.reset();
  // Iterative, so that a long list cannot exhaust the stack.
  FilePair* next = m_pNext;
  m_pNext = nullptr;
  while (next != nullptr) {
    FilePair* after = next->m_pNext;
    next->m_pNext = nullptr;
    delete next;
    next = after;
  }
}

void FilePair::InsertPair(FilePair* pair) {
  // Whatever already hangs behind pair comes along, as its own link is left as it is.
  FilePair* last = this;
  while (last->m_pNext != nullptr) last = last->m_pNext;
  last->m_pNext = pair;
}

void FilePair::SetNext(FilePair* pair) {
  // The old rest is deleted first, so pair must not be part of it.
  delete m_pNext;
  m_pNext = pair;
}
