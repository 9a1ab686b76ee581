/*
 * Builds the parameters of a surrogate from the lines of one section and puts their values into
 * its template texts. Each line goes through ParseLine, which looks up the named parameters of the
 * complex model and picks the tied kind from the relationship word and the number of names. The
 * objects are kept in file order, and substitution, template checks and record output all walk
 * them in that order. Input errors end the run during construction, while a name missing from the
 * templates is only logged.
 */
#include "model/SurrogateParameterGroup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/TextSize.h"
#include "parameters/FilePair.h"
#include "parameters/ParameterGroup.h"
#include "parameters/TiedParam.h"

namespace {
constexpr const char* kReader = "SurrogateParameterGroup::InitTiedParams()";

// The next word of *p, which must be followed by more text when required;
// *p moves behind the word (to the end of the text when it ended the line).
std::string NextWord(const char** p, bool mustContinue) {
  char word[TEXT_SIZE];
  const int j = ExtractString(*p, word);
  // A negative offset means that the word ended the line. That is an error while more words must
  // follow; otherwise the pointer goes to the terminating zero.
  if (mustContinue) ValidateExtraction(j, 0, 2, kReader);
  *p = (j >= 0) ? *p + j : *p + std::strlen(*p);
  return word;
}

// One line: name, count n, n names of the complex model, the relationship
// word and its settings. The complex model's wsum and constant kinds are not
// accepted here.
std::unique_ptr<TiedParamABC> ParseLine(const char* line, const ParameterGroup* group) {
  // In "Kx 1 K1 linear 2.0 0.0" the name is Kx, the count 1, the only reference K1 and the kind
  // linear; the two numbers are left in rest for the tied parameter's own constructor to read.
  const char* p = line;
  const std::string name = NextWord(&p, true);
  const std::string countWord = NextWord(&p, true);
  const std::string subject = "Tied parameter " + name + ", count";
  const int np = WordInt(countWord.c_str(), subject.c_str());

  // A count of zero or less reads no names. It then matches no constructor below and ends in the
  // message about the number of parameters.
  std::vector<META_PARAMETER> refs;
  for (int k = 0; k < np; k++) {
    const std::string ref = NextWord(&p, true);
    const META_PARAMETER meta = group->GetMetaParam(ref.c_str());
    if (meta.type == 0 || meta.pParam == nullptr) {
      FatalAllF(ERR_FILE_IO, "InitTiedParams(): unknown parameter |%s|", ref.c_str());
    }
    refs.push_back(meta);
  }

  char word[TEXT_SIZE];
  // Extracted directly rather than with NextWord because the offset is needed afterwards: it tells
  // whether any settings follow.
  const int j = ExtractString(p, word);
  const std::string kind = word;
  // A distance's format is optional; every other kind has settings.
  if (kind != "dist") ValidateExtraction(j, 0, 2, kReader);
  // Null when the line ends at the relationship word, which only a dist line gets past the check
  // above.
  const char* rest = (j >= 0) ? p + j : nullptr;
  const char* n = name.c_str();

  // A known kind with the wrong count returns nothing here and drops to the last message, so
  // linear with 3 names is reported as a wrong count, not as an unknown kind.
  if (kind == "linear") {
    if (np == 1) return std::make_unique<TiedParamLin1>(n, &refs[0], rest);
    if (np == 2) return std::make_unique<TiedParamLin2>(n, &refs[0], &refs[1], rest);
  } else if (kind == "ratio") {
    if (np == 2) return std::make_unique<TiedParamSimpleRatio>(n, &refs[0], &refs[1], rest);
    if (np == 3) {
      return std::make_unique<TiedParamComplexRatio>(n, &refs[0], &refs[1], &refs[2], rest);
    }
  } else if (kind == "exp") {
    if (np == 1) return std::make_unique<TiedParamExp>(n, &refs[0], rest);
  } else if (kind == "log") {
    if (np == 1) return std::make_unique<TiedParamLog>(n, &refs[0], rest);
  } else if (kind == "dist") {
    if (np == 4) {
      return std::make_unique<TiedDistXY>(n, &refs[0], &refs[1], &refs[2], &refs[3], rest);
    }
  } else {
    FatalAllF(ERR_FILE_IO, "InitTiedParams(): unknown relationship type |%s|", kind.c_str());
  }
  FatalAllF(ERR_FILE_IO, "InitTiedParams(): invalid # of params (%d) for type (%s)", np,
            kind.c_str());
}
}  // namespace

SurrogateParameterGroup::SurrogateParameterGroup(const char* fileName,
                                                 ParameterGroup* complexGroup) {
  InitTiedParams(fileName, complexGroup);
  IncCtorCount();
}

SurrogateParameterGroup::~SurrogateParameterGroup() { Destroy(); }

// Safe to repeat: the flag keeps the destructor from counting a second time after an explicit
// call.
void SurrogateParameterGroup::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_pTied.clear();
  m_NumTied = 0;
  IncDtorCount();
}

// Makes two passes over the section: the first counts its lines and rejects an empty section, the
// second parses exactly that many. The search for both markers beforehand proves that the end
// marker follows the begin marker, so the counting loop has a line to stop at.
void SurrogateParameterGroup::InitTiedParams(const char* fileName, ParameterGroup* complexGroup) {
  FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) FileOpenFailure("InitTiedParams()", fileName);
  FindToken(file, kBeginTiedParams, fileName);
  FindToken(file, kEndTiedParams, fileName);
  std::rewind(file);
  FindToken(file, kBeginTiedParams, fileName);
  int count = 0;
  while (std::strstr(GetNxtDataLine(file, fileName), kEndTiedParams) == nullptr) count++;
  if (count == 0) {
    std::fclose(file);
    FatalAllF(ERR_PARSE, "Surrogate model must have at least one tied parameter");
  }

  std::rewind(file);
  FindToken(file, kBeginTiedParams, fileName);
  // Entries of an earlier call are dropped, so calling this again replaces the list instead of
  // extending it.
  m_pTied.clear();
  for (int i = 0; i < count; i++) {
    const std::string line = GetNxtDataLine(file, fileName);
    m_pTied.push_back(ParseLine(line.c_str(), complexGroup));
  }
  m_NumTied = count;
  std::fclose(file);
}

// Values are asked for at the moment of the call, so they follow the complex model's current
// parameters. The file is written once, after the last replacement.
void SurrogateParameterGroup::SubIntoFile(FilePipe* pipe) {
  char text[TEXT_SIZE];
  for (const auto& tied : m_pTied) {
    tied->GetValAsStr(text);
    pipe->FindAndReplace(tied->GetName(), text);
  }
  pipe->StringToFile();
}

void SurrogateParameterGroup::CheckTemplateFiles(FilePair* list) {
  for (const auto& tied : m_pTied) {
    bool found = false;
    for (FilePair* pair = list; pair != nullptr && !found; pair = pair->GetNext()) {
      // The search for a name stops at the first template that holds it, so a name in the second
      // and third templates is replaced in the second only. With a null list each name is logged
      // and no file is written.
      found = (pair->GetPipe()->FindAndReplace(tied->GetName(), "0.00") > 0);
    }
    if (!found) {
      LogErrorF(ERR_FILE_IO, "Parameter |%s| not found in any template file", tied->GetName());
    }
  }
  for (FilePair* pair = list; pair != nullptr; pair = pair->GetNext()) {
    pair->GetPipe()->StringToFile();
  }
}

// The fixed order keeps the header and the rows of the surrogate's record in the same columns,
// whichever mode is passed.
void SurrogateParameterGroup::Write(FILE* file, int mode) {
  for (const auto& tied : m_pTied) tied->Write(file, mode);
}

// Matches the whole name, case included. The group keeps ownership, so the pointer is valid only
// until Destroy or another InitTiedParams.
TiedParamABC* SurrogateParameterGroup::GetTiedParamPtr(const char* name) {
  for (const auto& tied : m_pTied) {
    if (std::strcmp(tied->GetName(), name) == 0) return tied.get();
  }
  return nullptr;
}
