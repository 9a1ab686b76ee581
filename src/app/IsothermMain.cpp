// The isotherm-fitting program: turns the laboratory data of "SorpixIn.txt"
// into "IsothermIn.tpl" and "vorIn.txt" and runs the serial program that
// stands beside this one on them, once per program type named on the
// command line (levenberg-marquardt when none is). Each stage after the
// first starts from the optimal set of the one before; the statistics are
// asked for in the last stage only.
#include <mpi.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/ProgramType.h"
#include "core/StringUtility.h"
#include "core/TextSize.h"
#include "isotherm/IsothermFitting.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;

constexpr const char* kUsage = "usage: VorlaneIsotherm [ProgramType ...]";

// The serial program in the folder of the running executable, so that the
// calibration runs the build that this program belongs to, wherever it was
// started from.
std::string CalibrationProgram(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec || self.empty()) self = fs::absolute(fs::path((argv0 != nullptr) ? argv0 : ""), ec);
  const fs::path exe = self.parent_path() / "Vorlane";
  if (access(exe.c_str(), X_OK) != 0)
    FatalF(ERR_FILE_IO, "VorlaneIsotherm : the calibration program |%s| was not found",
           exe.c_str());
  return exe.string();
}

// Runs the program in the current folder without a shell; its exit status,
// or 1 when it could not be started or did not exit.
int RunProgram(const std::string& exe) {
  std::fflush(stdout);
  std::string arg0 = exe;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ) != 0) return 1;
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid, &status, 0);
  } while (got == -1 && errno == EINTR);
  if (got != pid || !WIFEXITED(status)) return 1;
  return WEXITSTATUS(status);
}
}  // namespace

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  InitErrors();

  std::vector<std::string> stages;
  for (int i = 1; i < argc; i++) {
    char word[TEXT_SIZE];
    std::snprintf(word, sizeof(word), "%s", argv[i]);
    MyStrLwr(word);
    MyTrim(word);
    // The word goes into the generated input, so it has to be one word.
    if (ProgramTypeFromWord(word) == 0 || std::strpbrk(argv[i], " \t\r\n") != nullptr) {
      std::printf("%s\n", kUsage);
      FatalF(ERR_BAD_ARGS, "VorlaneIsotherm : unknown program type |%.200s|", argv[i]);
    }
    stages.emplace_back(word);
  }
  if (stages.empty()) stages.emplace_back("levenberg-marquardt");
  const std::string program = CalibrationProgram((argc > 0) ? argv[0] : nullptr);

  ISO_SETTINGS_STRUCT settings;
  ISO_ReadSorpixFile(&settings);
  auto params = std::make_unique<IsoParamList>();
  ISO_CreateParamList(params.get(), &settings);
  ISO_CreateTemplateFile(&settings);

  int status = 0;
  for (size_t k = 0; k < stages.size(); k++) {
    if (k > 0) ISO_RefreshParamList(params.get());
    ISO_CreateVorlaneFile(stages[k].c_str(), params.get(), k + 1 == stages.size(), &settings);
    status = RunProgram(program);
    // A failed stage leaves nothing to continue from, and a user stop ends
    // the fit where it stands.
    if (status != 0 || fs::exists("VorQuit.txt")) break;
  }
  MPI_Finalize();
  // The calibration wrote the error report; writing ours would replace it.
  return status;
}
