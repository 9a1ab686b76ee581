#include "core/RunSettings.h"

#include <mpi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/Processes.h"
#include "core/ProgramType.h"
#include "core/StringUtility.h"
#include "core/TextSize.h"

namespace {

char gVorExePath[TEXT_SIZE] = "";
char gVorFileName[TEXT_SIZE] = "";
char gExeDirName[TEXT_SIZE] = "";

char m_InFileName[TEXT_SIZE] = "";
bool m_InDecided = false;
bool m_InBusy = false;  // set while the first call runs, so the fatal path cannot re-enter
bool m_InCopyMade = false;

char m_SrgFileName[TEXT_SIZE] = "";
bool m_SrgMade = false;

char m_DynFileName[TEXT_SIZE] = "";
bool m_DynMade = false;

char m_VorExeOut[TEXT_SIZE] = "";
bool m_VorExeOutSet = false;

bool m_SynchReceives = false;
bool m_SynchDecided = false;

int m_TempCounter = 0;

constexpr const char* SRG_BEGIN = kBeginSurrogateModels;
constexpr const char* SRG_END = kEndSurrogateModels;
constexpr const char* kExeOutKey = "ModelOutputRedirectionFile";
// Length of "ModelOutputRedirectionFile": its value is what stands behind
// that many characters of the trimmed line.
constexpr size_t EXE_OUT_KEY_LEN = 26;
constexpr const char* kSynchKey = "SynchReceives";
// Length of "SynchReceives", which has to open its line.
constexpr size_t SYNCH_KEY_LEN = 13;

// Reads one whole line, line feed included when there is one; false when no
// line is left. A last line without a line feed is returned like any other.
bool ReadRawLine(FILE* file, std::string& line) {
  line.clear();
  char chunk[512];
  while (std::fgets(chunk, sizeof(chunk), file) != nullptr) {
    line += chunk;
    if (!line.empty() && line.back() == '\n') return true;
  }
  return !line.empty();
}

bool IsCommentLine(const std::string& line) { return !line.empty() && line[0] == '#'; }

bool Holds(const std::string& line, const std::string& token) {
  return line.find(token) != std::string::npos;
}

// Copies from the first non-comment line holding begin through the first
// following non-comment line holding end. Returns 0 when done, 1 when there
// was no begin line, 2 when the end line was missing.
int CopyBlock(FILE* in, FILE* out, const std::string& begin, const std::string& end) {
  std::string line;
  bool inside = false;
  while (ReadRawLine(in, line)) {
    if (IsCommentLine(line)) continue;
    if (!inside) {
      if (!Holds(line, begin)) continue;
      inside = true;
      std::fputs(line.c_str(), out);
      // A begin line that also holds the end marker still needs a later end line.
      continue;
    }
    std::fputs(line.c_str(), out);
    if (Holds(line, end)) return 0;
  }
  return inside ? 2 : 1;
}

// Closes a finished copy; false when its contents may not all have reached the disk.
bool CloseCopy(FILE* out) {
  bool ok = std::ferror(out) == 0;
  return std::fclose(out) == 0 && ok;
}

// The word behind the first word of line as written, cut at TEXT_SIZE - 1
// characters.
std::string SecondWord(const char* line) {
  char word[TEXT_SIZE];
  return FirstWordOf(TextAfterFirstWord(line), word, TEXT_SIZE);
}

}  // namespace

KeywordTable RunWideSettings::Keywords(RunWideSettings* s) {
  KeywordTable table;
  table
      .Call(
          kSynchKey,
          [s](char* line) {
            // The keyword has to open the line.
            if (std::strncmp(line, kSynchKey, SYNCH_KEY_LEN) != 0) return;
            char* rest = line + SYNCH_KEY_LEN;
            MyStrLwr(rest);
            MyTrim(rest);
            s->m_bSynchReceives = std::strcmp(rest, "yes") == 0;
          },
          "yes/no", "no")
      .Call(
          kExeOutKey,
          [s](char* line) {
            // The value is whatever stands behind the keyword's length, so
            // the keyword has to open the line.
            MyTrim(line);
            if (std::strlen(line) <= EXE_OUT_KEY_LEN) {
              s->m_bExeOutBad = true;
              return;
            }
            char* value = line + EXE_OUT_KEY_LEN;
            MyTrim(value);
            size_t len = std::strlen(value);
            if (len > 0 && value[0] == '"') value[0] = ' ';
            if (len > 0 && value[len - 1] == '"') value[len - 1] = ' ';
            MyTrim(value);
            s->m_ExeOut = value;
          },
          "text", "VorExeOut.txt")
      .Call(
          "ProgramType", ProgramTypeWords(),
          [s](char* line) {
            s->m_bProgramTypeGiven = true;
            s->m_ProgramType = SecondWord(line);
          },
          "levenberg-marquardt")
      .BigInt("RandomSeed", &s->m_RandomSeed, kClockSeed)
      .Between(-2147483648.0, 4294967295.0)
      .DefaultText("from the clock");
  return table;
}

char* GetInFileName() {
  if (m_InDecided || m_InBusy) return m_InFileName;
  m_InBusy = true;
  const char* mainName = GetVorFileName();
  // Until a copy is complete the main name is the answer, also for the exit
  // routine if the steps below fail.
  std::snprintf(m_InFileName, sizeof(m_InFileName), "%s", mainName);

  FILE* in = std::fopen(mainName, "r");
  // Every process asks first at start-up, so every process meets a missing file.
  if (in == nullptr) FileOpenFailureAll("GetInFileName()", mainName);

  if (!CheckToken(in, SRG_BEGIN)) {
    std::fclose(in);
    m_InDecided = true;
    m_InBusy = false;
    return m_InFileName;
  }
  std::rewind(in);

  char tempName[TEXT_SIZE];
  MyTempName(tempName);
  FILE* out = std::fopen(tempName, "w");
  if (out == nullptr) {
    std::fclose(in);
    FileOpenFailure("GetInFileName()", tempName);
  }

  std::string line;
  enum { BEFORE, INSIDE, AFTER } state = BEFORE;
  while (ReadRawLine(in, line)) {
    if (IsCommentLine(line)) continue;
    if (state == BEFORE && Holds(line, SRG_BEGIN)) {
      state = INSIDE;
      continue;
    }
    if (state == INSIDE) {
      if (Holds(line, SRG_END)) state = AFTER;
      continue;
    }
    std::fputs(line.c_str(), out);
  }
  std::fclose(in);
  bool written = CloseCopy(out);

  if (state == INSIDE) {
    std::remove(tempName);
    MissingTokenFailure(SRG_END, mainName);
  }
  if (!written) {
    std::remove(tempName);
    FileOpenFailure("GetInFileName()", tempName);
  }

  std::snprintf(m_InFileName, sizeof(m_InFileName), "%s", tempName);
  m_InCopyMade = true;
  m_InDecided = true;
  m_InBusy = false;
  return m_InFileName;
}

bool TempInputCopyMade() { return m_InCopyMade; }

char* GetSrgFileName() {
  if (m_SrgMade) return m_SrgFileName;
  const char* mainName = GetVorFileName();
  FILE* in = std::fopen(mainName, "r");
  if (in == nullptr) FileOpenFailure("GetSrgFileName()", mainName);

  char tempName[TEXT_SIZE];
  MyTempName(tempName);
  FILE* out = std::fopen(tempName, "w");
  if (out == nullptr) {
    std::fclose(in);
    FileOpenFailure("GetSrgFileName()", tempName);
  }

  int result = CopyBlock(in, out, SRG_BEGIN, SRG_END);
  std::fclose(in);
  bool written = CloseCopy(out);
  if (result != 0) {
    std::remove(tempName);
    if (result == 1) MissingTokenFailure(SRG_BEGIN, mainName);
    MissingTokenFailure(SRG_END, GetInFileName());
  }
  if (!written) {
    std::remove(tempName);
    FileOpenFailure("GetSrgFileName()", tempName);
  }

  std::snprintf(m_SrgFileName, sizeof(m_SrgFileName), "%s", tempName);
  m_SrgMade = true;
  return m_SrgFileName;
}

char* GetDynFileName(const char* modelName) {
  if (m_DynMade) {
    std::remove(m_DynFileName);
    m_DynMade = false;
  }
  if (modelName == nullptr) return nullptr;

  std::string begin = std::string("Begin_") + modelName + "_Model";
  std::string end = std::string("End_") + modelName + "_Model";

  const char* srgName = GetSrgFileName();
  FILE* in = std::fopen(srgName, "r");
  if (in == nullptr) FileOpenFailure("GetDynFileName()", srgName);

  char tempName[TEXT_SIZE];
  MyTempName(tempName);
  FILE* out = std::fopen(tempName, "w");
  if (out == nullptr) {
    std::fclose(in);
    FileOpenFailure("GetDynFileName()", tempName);
  }

  int result = CopyBlock(in, out, begin, end);
  std::fclose(in);
  bool written = CloseCopy(out);
  if (result != 0) {
    std::remove(tempName);
    MissingTokenFailure(result == 1 ? begin.c_str() : end.c_str(), srgName);
  }
  if (!written) {
    std::remove(tempName);
    FileOpenFailure("GetDynFileName()", tempName);
  }

  std::snprintf(m_DynFileName, sizeof(m_DynFileName), "%s", tempName);
  m_DynMade = true;
  return m_DynFileName;
}

char* MyTempName(char* buffer) {
  std::snprintf(buffer, TEXT_SIZE, "VorTemp_%02d_%02d.txt", ProcessNumber(), m_TempCounter);
  m_TempCounter++;
  return buffer;
}

char* GetVorExeOut() {
  if (m_VorExeOutSet) return m_VorExeOut;
  m_VorExeOutSet = true;
  std::snprintf(m_VorExeOut, sizeof(m_VorExeOut), "%s", "VorExeOut.txt");

  FILE* file = std::fopen(GetVorFileName(), "r");
  if (file == nullptr) return m_VorExeOut;
  RunWideSettings settings;
  RunWideSettings::Keywords(&settings).TakeEach(file);
  std::fclose(file);
  if (settings.m_bExeOutBad) {
    LogError(ERR_PARSE, "Bad ModelOutputRedirectionFile");
    ExitProgram(1);
  }
  std::snprintf(m_VorExeOut, sizeof(m_VorExeOut), "%s", settings.m_ExeOut.c_str());
  return m_VorExeOut;
}

bool SynchReceives() {
  if (m_SynchDecided) return m_SynchReceives;
  m_SynchDecided = true;
  m_SynchReceives = false;

  const char* mainName = GetVorFileName();
  int size = GetMaxLineSizeInFile(mainName);
  FILE* file = std::fopen(mainName, "r");
  if (file == nullptr) return m_SynchReceives;
  if (size < 2) size = 2;
  std::vector<char> buffer(static_cast<size_t>(size));
  // The first line that begins with the keyword decides, not the first that
  // holds it.
  RunWideSettings settings;
  const KeywordTable table = RunWideSettings::Keywords(&settings);
  while (std::fgets(buffer.data(), size, file) != nullptr) {
    if (std::strncmp(buffer.data(), kSynchKey, SYNCH_KEY_LEN) != 0) continue;
    table.Take(buffer.data());
    break;
  }
  std::fclose(file);
  m_SynchReceives = settings.m_bSynchReceives;
  return m_SynchReceives;
}

void SetVorExePath(const char* path) {
  std::snprintf(gVorExePath, sizeof(gVorExePath), "%s", (path != nullptr) ? path : "");
}

char* GetVorExePath() { return gVorExePath; }
char* GetVorFileName() { return gVorFileName; }
char* GetExeDirName() { return gExeDirName; }
