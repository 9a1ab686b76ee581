// Run-wide settings, each decided once per process and then cached: the file
// the section readers open (the main input file or a copy of it without the
// surrogate block), the model-output redirection file, the receive order of
// master processes; and the temporary copies of the surrogate block.
#ifndef VORLANE_CORE_RUNSETTINGS_H
#define VORLANE_CORE_RUNSETTINGS_H

#include <string>

#include "core/KeywordTable.h"
#include "core/TextSize.h"

// The surrogate block of the input file.
constexpr const char* kBeginSurrogateModels = "BeginSurrogateModels";
constexpr const char* kEndSurrogateModels = "EndSurrogateModels";

// The keywords of the whole input file that the core reads, each looked up in
// the whole file. Every reader takes the one it needs from a table over a
// struct of its own; the actions only record what the line says.
struct RunWideSettings {
  // Marks a RandomSeed that is absent: the seed then comes from the clock.
  static constexpr long long kClockSeed = -(1LL << 40);

  // "SynchReceives yes" at the start of a line (any capitals): masters take
  // worker results in the order of the workers' numbers.
  bool m_bSynchReceives = false;
  // The text behind the keyword's 26 characters of the trimmed line, one
  // pair of enclosing double quotes removed.
  std::string m_ExeOut = "VorExeOut.txt";
  // A ModelOutputRedirectionFile line with nothing behind the keyword.
  bool m_bExeOutBad = false;
  // The word behind ProgramType as written; "" when the keyword is absent
  // or stands alone.
  bool m_bProgramTypeGiven = false;
  std::string m_ProgramType;
  // The 32-bit pattern is the seed, so that the unsigned seed a report
  // prints can be given back.
  long long m_RandomSeed = kClockSeed;

  static KeywordTable Keywords(RunWideSettings* s);
};

// Run-wide names: the path the program was started as, the main input file
// and the folder where the model runs. The buffers hold TEXT_SIZE
// characters and are written by their users.
void SetVorExePath(const char* path);
char* GetVorExePath();
char* GetVorFileName();
char* GetExeDirName();

// Name of the file every section reader opens. The first call decides, and
// makes the temporary copy without the surrogate block when there is one.
char* GetInFileName();
// True when GetInFileName made a complete temporary copy of the main input
// file, which the exit routine then removes. Never opens or creates a file, so
// it is safe on the fatal path.
bool TempInputCopyMade();
// Name of the temporary copy of the surrogate block; made at the first call.
char* GetSrgFileName();
// Name of a new temporary file with the named surrogate model's part of the
// block; removes the file of the previous call. A null name only removes it
// and returns null.
char* GetDynFileName(const char* modelName);
// Writes the next temporary name "VorTemp_%02d_%02d.txt" (process number,
// counter) into buffer (TEXT_SIZE characters) and returns it.
char* MyTempName(char* buffer);
// Name of the file that receives the model's standard output and error.
char* GetVorExeOut();
// True when masters take worker results in the order of the workers' numbers.
bool SynchReceives();

#endif
