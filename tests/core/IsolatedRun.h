// Runs a piece of code in a child process inside a given folder, so that module state starts
// fresh and a fatal exit ends only the child. The parent then inspects the files it left.
#ifndef VORLANE_TESTS_CORE_ISOLATEDRUN_H
#define VORLANE_TESTS_CORE_ISOLATEDRUN_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "core/Exception.h"
#include "core/ProgramType.h"

namespace vortest {

// Status a child returns when its body ran to the end (a fatal exit never gets there).
constexpr int kBodyDone = 42;

class IsolatedRun : public ::testing::Test {
 protected:
  std::filesystem::path dir;

  void SetUp() override {
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorlane-unit-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void Write(const std::string& name, const std::string& content) const {
    std::ofstream f(dir / name, std::ios::binary);
    f << content;
  }
  std::string Read(const std::string& name) const {
    std::ifstream f(dir / name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

  // Runs body in a child inside dir, set up as the entry point does; returns the child's exit
  // status (kBodyDone when body returned). The child's standard output goes to "child.out".
  int Run(const std::function<void()>& body) const {
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(90);
      if (freopen("child.out", "w", stdout) == nullptr) _exit(91);
      InitErrors();
      // As the entry point names the main input file.
      snprintf(GetVorFileName(), PROG_NAME_SIZE, "%s", "vorIn.txt");
      body();
      fflush(stdout);
      _exit(kBodyDone);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

}  // namespace vortest

#endif
