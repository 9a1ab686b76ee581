/*
 * Runs a shell command line and looks after the folders and files around it. The working folder is
 * remembered once, and entering or leaving a run folder moves the current folder of the whole
 * process, so relative names mean something else in between. The CommandEnd that RunShellCommand
 * returns can be handed to RememberModelRun, from which ExplainFailedModelRun later builds its log
 * lines. The remembered folder and the last run are state shared by the whole process.
 */
#include "model/ModelCommand.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/Exception.h"
#include "core/ProgramType.h"
#include "core/RunSettings.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {
std::string m_WorkingFolder;

// The last model run, for ExplainFailedModelRun.
struct ModelRun {
  int run = 0;
  CommandEnd end;
  std::string redirection;  // absolute; empty when there is none
  std::string shown;
  // True from the start, so that asking for an explanation before any run logs nothing.
  bool explained = true;
};
ModelRun m_LastRun;
// How many of the redirection file's last lines the explanation shows.
constexpr int kShownLines = 5;
// Enough of the file's end for those lines.
constexpr long kTailBytes = 4096;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::string TrimBlanks(const std::string& text) {
  const char* ws = " \t\r\n";
  size_t first = text.find_first_not_of(ws);
  // Text of blanks alone has no first character to cut from; substr would throw on npos.
  if (first == std::string::npos) return "";
  size_t last = text.find_last_not_of(ws);
  return text.substr(first, last - first + 1);
}

// Stops at one character, so "runs//" becomes "runs" but the root "/" survives.
std::string WithoutTrailingSeparators(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && IsSeparator(p.back())) p.pop_back();
  return p;
}
}  // namespace

void RememberWorkingFolder() {
  // A later call may come from inside a run folder, which must not replace the remembered one.
  if (!m_WorkingFolder.empty()) return;
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  if (!ec) m_WorkingFolder = here.string();
}

const char* GetWorkingFolder() {
  RememberWorkingFolder();
  return m_WorkingFolder.c_str();
}

bool RunFolderInUse() {
  const char* name = GetExeDirName();
  // The test is on the first character alone, so "." and also "./run" count as no run folder.
  return name != nullptr && name[0] != '\0' && name[0] != '.';
}

bool EnterRunFolder(const char* folder) {
  // Must come before chdir; otherwise LeaveRunFolder could take the run folder itself for the
  // working folder.
  RememberWorkingFolder();
  if (folder == nullptr || folder[0] == '\0') return false;
  return chdir(folder) == 0;
}

void LeaveRunFolder() {
  const char* home = GetWorkingFolder();
  if (home[0] == '\0' || chdir(home) != 0) {
    FatalF(ERR_FILE_IO, "Unable to return to the working folder |%s|", home);
  }
}

std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    // Nothing can be escaped inside single quotes, so the quoting is closed, an escaped quote
    // added and the quoting reopened: it's becomes 'it'\''s'.
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  quoted += "'";
  return quoted;
}

std::string Unquote(const char* name) {
  std::string text = (name != nullptr) ? name : "";
  if (!text.empty() && text.front() == '"') {
    text.erase(0, 1);
    // A closing quote is dropped only after an opening one was; a lone quote gives an empty name.
    if (!text.empty() && text.back() == '"') text.pop_back();
  }
  return TrimBlanks(text);
}

std::string FileNamePart(const std::string& path) {
  // "runs/a/" gives "a". The root gives an empty name, which the copy helpers refuse.
  std::string p = WithoutTrailingSeparators(path);
  size_t pos = p.find_last_of("/\\");
  if (pos == std::string::npos) return p;
  return p.substr(pos + 1);
}

bool HasFolderPart(const std::string& path) {
  return path.find_first_of("/\\") != std::string::npos;
}

bool MakeFolder(const std::string& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  fs::create_directory(folder, ec);
  // Asking again, instead of using the result of the creation, also accepts a folder that another
  // process made in the meantime. Only the last level is created, so the parent must exist.
  return fs::is_directory(folder, ec);
}

bool CopyFileInto(const std::string& file, const std::string& folder) {
  const std::string name = FileNamePart(file);
  // These names would make the destination the folder itself or its parent.
  if (name.empty() || name == "." || name == "..") return false;
  std::error_code ec;
  const fs::path dest = fs::path(folder) / name;
  // A file already in place counts as copied, because copy_file reports an error when source and
  // destination are the same file.
  if (fs::exists(dest, ec) && fs::equivalent(file, dest, ec)) return true;
  fs::copy_file(file, dest, fs::copy_options::overwrite_existing, ec);
  return !ec;
}

bool CopyDirInto(const std::string& dir, const std::string& folder) {
  const std::string source = WithoutTrailingSeparators(dir);
  const std::string name = FileNamePart(source);
  if (name.empty() || name == "." || name == "..") return false;
  std::error_code ec;
  if (!fs::is_directory(source, ec)) return false;
  // Merges into a folder that is already there: files of the same name are overwritten, others
  // stay.
  fs::copy(source, fs::path(folder) / name,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
  return !ec;
}

void CopyCurrentFilesInto(const std::string& folder) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(".", ec)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // Each file has its own error code, so one that cannot be copied is skipped and the rest still
    // go.
    std::error_code fileEc;
    if (!entry.is_regular_file(fileEc)) continue;
    fs::copy_file(entry.path(), fs::path(folder) / name, fs::copy_options::overwrite_existing,
                  fileEc);
  }
}

std::string ResolvedPath(const std::string& name) {
  std::error_code ec;
  fs::path path = fs::weakly_canonical(fs::absolute(name, ec), ec);
  // When links cannot be resolved, the path is only tidied as text, with "." and ".." folded.
  if (ec) path = fs::absolute(name, ec).lexically_normal();
  return path.string();
}

OutputRemoval RemoveModelOutput(const std::string& name, const std::vector<std::string>& kept) {
  std::error_code ec;
  // Both paths are made canonical, so that a link on the way to the current folder cannot make an
  // inside file look like an outside one.
  const fs::path folder = fs::canonical(fs::current_path(ec), ec);
  if (ec) return OutputRemoval::kNone;
  // The file itself, every link followed: what a removal would delete.
  const fs::path target = fs::canonical(folder / name, ec);
  // A missing file ends here too, since canonical fails on it; having nothing to remove is not a
  // failure.
  if (ec || !fs::is_regular_file(target, ec)) return OutputRemoval::kNone;
  // With the folder /w/run, the target /w/run/out/a.txt gives "out/a.txt" and is inside, while
  // /w/obs.txt gives "../obs.txt" and is left alone.
  const fs::path inside = target.lexically_relative(folder);
  if (inside.empty() || *inside.begin() == "..") return OutputRemoval::kNone;
  for (const std::string& k : kept) {
    // A plain text comparison, which is why the kept paths must have their links resolved as well.
    if (k == target.string()) return OutputRemoval::kNone;
  }
  if (!fs::remove(target, ec) || ec) return OutputRemoval::kFailed;
  return OutputRemoval::kRemoved;
}

CommandEnd RunShellCommand(const std::string& command) {
  // Pushes out our own buffered text first, so that it comes before the command's output.
  std::fflush(stdout);
  CommandEnd end;

  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction oldInt = {};
  struct sigaction oldQuit = {};
  sigaction(SIGINT, &ignore, &oldInt);
  sigaction(SIGQUIT, &ignore, &oldQuit);
  sigset_t childMask;
  sigset_t oldMask;
  sigemptyset(&childMask);
  sigaddset(&childMask, SIGCHLD);
  // SIGCHLD stays blocked until the status is collected, so that a handler of the caller cannot
  // reap the child before waitpid does.
  sigprocmask(SIG_BLOCK, &childMask, &oldMask);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored signal stays ignored in a started program, so the ignoring set above would reach
  // the command. Resetting it to the default prevents that, except where the caller was already
  // ignoring the signal, as under nohup.
  if (oldInt.sa_handler != SIG_IGN) sigaddset(&defaults, SIGINT);
  if (oldQuit.sa_handler != SIG_IGN) sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  // The mask from before the block; otherwise the command would start with SIGCHLD blocked.
  posix_spawnattr_setsigmask(&attr, &oldMask);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::string shell = "sh";
  std::string option = "-c";
  std::string line = command;
  char* argv[] = {shell.data(), option.data(), line.data(), nullptr};
  pid_t pid = 0;
  // A failed spawn returns an error number and leaves started false; the signal settings below are
  // restored either way.
  if (posix_spawn(&pid, "/bin/sh", nullptr, &attr, argv, environ) == 0) {
    int status = 0;
    pid_t got;
    do {
      got = waitpid(pid, &status, 0);
    } while (got == -1 && errno == EINTR);
    if (got == pid) {
      end.started = true;
      if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
      } else if (WIFEXITED(status)) {
        end.exitStatus = WEXITSTATUS(status);
        // The shell reports a command that a signal ended as 128 + n.
        if (end.exitStatus > 128 && end.exitStatus <= 128 + 64) end.signal = end.exitStatus - 128;
      }
    }
  }
  posix_spawnattr_destroy(&attr);

  // The handlers go back before the mask, so a signal held pending meanwhile meets the caller's
  // own settings.
  sigaction(SIGINT, &oldInt, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  return end;
}

std::string SignalName(int signal) {
  static const struct {
    int number;
    const char* name;
  } kNames[] = {{SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"},
                {SIGILL, "SIGILL"},   {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"},
                {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"},
                {SIGUSR1, "SIGUSR1"}, {SIGSEGV, "SIGSEGV"}, {SIGUSR2, "SIGUSR2"},
                {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"},
                {SIGXCPU, "SIGXCPU"}, {SIGXFSZ, "SIGXFSZ"}};
  for (const auto& entry : kNames) {
    if (entry.number == signal) return entry.name;
  }
  return "signal " + std::to_string(signal);
}

void RememberModelRun(int run, const CommandEnd& end, const std::string& redirection,
                      const std::string& shown) {
  m_LastRun.run = run;
  m_LastRun.end = end;
  std::error_code ec;
  // Made absolute now, because the current folder may have changed by the time the file is read.
  m_LastRun.redirection =
      redirection.empty() ? "" : fs::absolute(redirection, ec).lexically_normal().string();
  m_LastRun.shown = shown;
  // A shell that never started keeps exit status -1 and so counts as a failure to explain.
  m_LastRun.explained = redirection.empty() || (end.exitStatus == 0 && end.signal == 0);
}

void ExplainFailedModelRun() {
  if (m_LastRun.explained) return;
  // Set before any logging, so that several failed reads after the same run explain it once.
  m_LastRun.explained = true;
  const CommandEnd& end = m_LastRun.end;
  char how[96];
  if (!end.started) {
    std::snprintf(how, sizeof(how), "could not be started");
  } else if (end.signal != 0) {
    std::snprintf(how, sizeof(how), "ended by signal %d (%s)", end.signal,
                  SignalName(end.signal).c_str());
  } else {
    std::snprintf(how, sizeof(how), "exited with status %d", end.exitStatus);
  }

  // The last lines of the file, from its last few kilobytes.
  std::vector<std::string> lines;
  if (FILE* file = std::fopen(m_LastRun.redirection.c_str(), "rb")) {
    std::string text;
    if (std::fseek(file, 0, SEEK_END) == 0) {
      const long size = std::ftell(file);
      // A file of 10000 bytes is read from byte 5904, so the first line collected may be the tail
      // of a longer one.
      const long from = (size > kTailBytes) ? size - kTailBytes : 0;
      std::fseek(file, from, SEEK_SET);
      char chunk[1024];
      size_t got;
      while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) text.append(chunk, got);
    }
    std::fclose(file);
    size_t start = 0;
    while (start < text.size()) {
      size_t lf = text.find('\n', start);
      // A last line without a line feed runs to the end of the text, and the step past it ends the
      // loop.
      if (lf == std::string::npos) lf = text.size();
      std::string line = text.substr(start, lf - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // Blank lines are dropped here so that they do not use up the few lines shown.
      if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
      start = lf + 1;
    }
  }
  if (lines.empty()) {
    LogErrorF(ERR_MODEL_EXE, "Model run %d %s and wrote nothing into |%s|", m_LastRun.run, how,
              m_LastRun.shown.c_str());
    return;
  }
  LogErrorF(ERR_MODEL_EXE, "Model run %d %s; the last lines it wrote into |%s|:", m_LastRun.run,
            how, m_LastRun.shown.c_str());
  // With 8 lines kept, showing starts at index 3 and gives the last five; with five or fewer, all
  // are shown.
  const size_t first = (lines.size() > kShownLines) ? lines.size() - kShownLines : 0;
  for (size_t i = first; i < lines.size(); i++) LogErrorF(ERR_CONTINUE, "  %s", lines[i].c_str());
}
