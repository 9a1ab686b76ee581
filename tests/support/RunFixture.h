// Shared fixture of the end-to-end tests: a fresh folder per test, files
// written into it, a real run of a deliverable, and the files it leaves.
#ifndef VORLANE_TESTS_SUPPORT_RUNFIXTURE_H
#define VORLANE_TESTS_SUPPORT_RUNFIXTURE_H

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Text.h"

namespace vortest {

namespace fs = std::filesystem;

struct RunResult {
  int status = -1;  // exit status of the process (or of mpirun)
  std::string out;  // standard output
  std::string err;  // standard error
};

// Wraps s in single quotes so the shell takes it as one literal word. A quote inside s closes the
// string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

inline std::string SerialExe() { return VORLANE_SERIAL_EXE; }
inline std::string MpiExe() { return VORLANE_MPI_EXE; }
inline std::string FixtureDir() { return VORLANE_FIXTURE_DIR; }
inline std::string SourceDir() { return VORLANE_SOURCE_DIR; }
// Both macros must be defined as string literals; an empty one means that part is absent.
inline bool MpiAvailable() {
  return std::string(VORLANE_MPI_EXE) != "" && std::string(VORLANE_MPIRUN) != "";
}

class RunFixture : public ::testing::Test {
 public:
  fs::path dir;

  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vorlane-e2e-XXXXXX").string();
    // mkdtemp replaces the X's in tmpl's own buffer, so tmpl holds the real folder name only after
    // this call.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }

  void TearDown() override {
    // The folder is deleted only after a pass with VORLANE_KEEP_E2E unset; setting it to any
    // value, even an empty one, keeps the folder.
    if (std::getenv("VORLANE_KEEP_E2E") == nullptr && !HasFailure()) {
      std::error_code ec;
      fs::remove_all(dir, ec);
    } else {
      std::printf("test folder kept: %s\n", dir.c_str());
    }
  }

  fs::path Path(const std::string& rel) const { return dir / rel; }

  void Write(const std::string& rel, const std::string& content, bool executable = false) const {
    fs::path p = dir / rel;
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    std::ofstream f(p, std::ios::binary);
    f << content;
    // Closing flushes the content and ends write access before a caller runs the file; Linux
    // refuses to execute a file still open for writing.
    f.close();
    if (executable) chmod(p.c_str(), 0755);
  }

  // A shell-script model written into the folder.
  void WriteScript(const std::string& rel, const std::string& body) const {
    Write(rel, "#!/bin/sh\n" + body, true);
  }

  bool Exists(const std::string& rel) const { return fs::exists(dir / rel); }

  std::string Read(const std::string& rel) const { return ReadFile((dir / rel).string()); }

  // Copies a fixture program built by the tests into the folder.
  void CopyFixture(const std::string& name, const std::string& as = "") const {
    fs::path dest = dir / (as.empty() ? name : as);
    fs::copy_file(fs::path(FixtureDir()) / name, dest, fs::copy_options::overwrite_existing);
  }

  // command goes into the shell line unquoted, so callers quote its words themselves. It should be
  // one simple command: after a ; or && in it, the time limit would cover only the first part and
  // the redirections only the last.
  RunResult RunCommand(const std::string& command, int timeoutSeconds = 300) const {
    RunResult r;
    fs::path out = dir / ".stdout", err = dir / ".stderr";
    std::string cmd = "cd " + Quote(dir.string()) + " && timeout " +
                      std::to_string(timeoutSeconds) + " " + command + " > " + Quote(out.string()) +
                      " 2> " + Quote(err.string()) + " < /dev/null";
    int rc = std::system(cmd.c_str());
    // A run cut off by the time limit normally yields 124, the exit status of timeout; -1 means
    // the shell itself did not exit normally.
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = ReadFile(out.string());
    r.err = ReadFile(err.string());
    // Both captures are already in r, so removing them leaves the folder without files the run did
    // not make.
    fs::remove(out);
    fs::remove(err);
    return r;
  }

  // The serial deliverable, started in the folder.
  RunResult RunSerial(int timeoutSeconds = 300) const {
    return RunCommand(Quote(SerialExe()), timeoutSeconds);
  }

  // The parallel deliverable under mpirun with np processes.
  RunResult RunMpi(int np, int timeoutSeconds = 300) const {
    // timeout executes its argument directly rather than through a shell, so the variable
    // assignments need env in front.
    std::string cmd =
        "env OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 "
        "OMPI_MCA_rmaps_base_oversubscribe=1 " +
        Quote(VORLANE_MPIRUN) + " --oversubscribe -np " + std::to_string(np) + " " +
        Quote(MpiExe());
    return RunCommand(cmd, timeoutSeconds);
  }
};

}  // namespace vortest

// A macro because GTEST_SKIP returns from the enclosing function, which must be the test body or
// SetUp itself.
#define VOR_REQUIRE_MPI()                                                           \
  do {                                                                              \
    if (!vortest::MpiAvailable()) GTEST_SKIP() << "parallel deliverable not built"; \
  } while (0)

#endif
