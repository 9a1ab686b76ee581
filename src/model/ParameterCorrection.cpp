#include "model/ParameterCorrection.h"

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/Processes.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "model/ModelCommand.h"
#include "model/ResponseVarGroup.h"
#include "parameters/FilePair.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"

namespace {
constexpr const char* kBegin = "BeginParameterCorrection";
constexpr const char* kEnd = "EndParameterCorrection";
constexpr const char* kCaller = "ParameterCorrection()";
constexpr const char* kOutput = "VorParameterCorrectionOut.txt";
constexpr double kAbsTolerance = 1e-6;
constexpr double kRelTolerance = 1e-4;

[[noreturn]] void TooShort() { FatalAllF(ERR_FILE_IO, "%s : Unexpected end of input", kCaller); }

// The text after the line's first word; the keyword alone is too short.
const char* AfterKeyword(const char* line) {
  char word[TEXT_SIZE];
  const int pos = ExtractString(line, word);
  if (pos == -1) TooShort();
  return line + pos;
}
}  // namespace

const SectionMarkers& ParameterCorrectionSettings::Sections() {
  static const SectionMarkers markers = {{kBegin, kEnd}};
  return markers;
}

KeywordTable ParameterCorrectionSettings::Keywords(ParameterCorrectionSettings* s) {
  KeywordTable table(kBegin);
  table
      .Call(
          "Executable",
          [s](char* line) {
            char name[TEXT_SIZE];
            ExtractFileName(AfterKeyword(line), name);
            const std::string program = Unquote(name);
            if (program.empty()) TooShort();
            if (access(program.c_str(), F_OK) != 0) {
              FatalAllF(ERR_FILE_IO, "Parameter correction executable (|%s|) not found",
                        program.c_str());
            }
            // The shell takes the name as one word whatever it holds. A name
            // without a folder is the file just tested, not one searched for
            // on the path; in a run folder the program is reached in the
            // working folder.
            std::string word = program;
            if (s->m_bInRunFolder && program[0] != '/') {
              word = std::string(GetWorkingFolder()) + "/" + program;
            } else if (!HasFolderPart(program)) {
              word = "./" + program;
            }
            s->m_ExecCmd = ShellQuote(word) + " > " + kOutput + " 2>&1";
          },
          "text", "")
      .Call(
          "Template",
          [s](char* line) {
            if (std::strchr(line, ';') == nullptr && std::strchr(line, '\t') == nullptr) {
              LogError(ERR_FILE_IO,
                       "ParameterCorrection::CTOR(): missing separator (;) in file pair.");
            }
            const char* rest = AfterKeyword(line);
            char tpl[TEXT_SIZE];
            char out[TEXT_SIZE];
            const int pos = ExtractFileName(rest, tpl);
            ExtractFileName(rest + pos, out);
            // A pair needs both names: one name alone would write the
            // template over itself or write a file without a name.
            if (tpl[0] == '\0' || out[0] == '\0') TooShort();
            s->m_Templates.emplace_back(tpl, out);
          },
          "text", "");
  return table;
}

ParameterCorrection::ParameterCorrection(ParameterGroup* group) : m_pParamGroup(group) {
  const char* path = GetInFileName();
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) FileOpenFailure("ParameterCorrection::CTOR", path);

  // Checked before anything runs: with several processes in one folder the
  // generated files, the program's output and its report would be shared.
  if (NumProcesses() > 1) {
    if (!RunFolderInUse()) {
      std::fclose(file);
      FatalAllF(ERR_BAD_ARGS,
                "Parameter correction on several processes needs ModelSubdir: the processes "
                "would overwrite each other's correction files in the working folder");
    }
    m_bInRunFolder = true;
  }

  FindToken(file, kBegin, path);
  FindToken(file, kEnd, path);
  std::rewind(file);
  FindToken(file, kBegin, path);
  const KeywordTable keywords = Keywords(this);
  for (;;) {
    // Only a line that reads exactly the end marker ends the section.
    std::string line = GetNxtDataLine(file, path);
    if (line == kEnd) break;
    if (!keywords.TakeByBeginning(&line[0])) {
      LogErrorF(ERR_FILE_IO, "Unknown token: %s (not a keyword of %s)", line.c_str(), kBegin);
    }
  }
  std::fclose(file);
  // The pairs load their templates, each in the order given.
  for (const auto& names : m_Templates) {
    AddFilePair(std::make_unique<FilePair>(names.first.c_str(), names.second.c_str()).release());
  }

  // The corrections are read from the program's files, not the model's.
  m_pCorrections = std::make_unique<ResponseVarGroup>("Corrections", m_pParamGroup, false);
  IncCtorCount();
}

ParameterCorrection::~ParameterCorrection() { Destroy(); }

void ParameterCorrection::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_pCorrections.reset();
  m_pFilePairs.reset();
  m_ExecCmd.clear();
  IncDtorCount();
}

void ParameterCorrection::SetExecCmd(const char* cmd) { m_ExecCmd = (cmd != nullptr) ? cmd : ""; }

void ParameterCorrection::AddFilePair(FilePair* pair) {
  if (m_pFilePairs == nullptr)
    m_pFilePairs.reset(pair);
  else
    m_pFilePairs->InsertPair(pair);
}

void ParameterCorrection::Execute() {
  if (m_bInRunFolder && !EnterRunFolder(GetExeDirName())) {
    FatalF(ERR_FILE_IO, "Unable to enter the run folder |%s| for the parameter correction",
           GetExeDirName());
  }
  for (FilePair* pair = m_pFilePairs.get(); pair != nullptr; pair = pair->GetNext()) {
    m_pParamGroup->SubIntoFile(pair->GetPipe());
  }
  if (!m_ExecCmd.empty()) RunShellCommand(m_ExecCmd);
  m_pCorrections->ExtractVals();
  if (m_bInRunFolder) LeaveRunFolder();

  for (int i = 0; i < m_pCorrections->GetNumRespVars(); i++) {
    RespVarABC* correction = m_pCorrections->GetRespVarPtr(i);
    ParameterABC* param = m_pParamGroup->GetParamPtr(correction->GetName());
    if (param == nullptr) continue;
    const double corrected = correction->GetCurrentVal();
    if (!std::isfinite(corrected)) {
      LogErrorF(ERR_FILE_IO, "Parameter correction of |%s| is not a finite number; ignored",
                correction->GetName());
      continue;
    }
    if (NearlyEqual(param->GetEstVal(), corrected)) continue;
    param->SetEstVal(corrected);
    m_NumCorrections++;
  }
}

bool ParameterCorrection::NearlyEqual(double a, double b) {
  if (a == b) return true;
  const double d = std::fabs(a - b);
  if (d <= kAbsTolerance) return true;
  return d / std::fmax(std::fabs(a), std::fabs(b)) <= kRelTolerance;
}

void ParameterCorrection::WriteMetrics(FILE* file) const {
  std::fprintf(file, "Total Parameter Corrections : %d\n", m_NumCorrections);
}
