// Runs a piece of code in a child process inside a given folder, so that module state starts
// fresh and a fatal exit ends only the child. The parent then inspects the files it left.
#ifndef VORLANE_TESTS_SUPPORT_ISOLATEDRUN_H
#define VORLANE_TESTS_SUPPORT_ISOLATEDRUN_H

#include <fcntl.h>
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

#include "Text.h"
#include "core/Exception.h"
#include "core/ProgramType.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"

namespace vortest {

// Status a child returns when its body ran to the end (a fatal exit never gets there).
constexpr int kBodyDone = 42;

// Hands every failed expectation of a child process to the parent through a pipe, so that
// EXPECT_* and ASSERT_* inside a child fail the test with their own messages. The text is
// capped so that a child with very many failures never blocks on a full pipe.
class ChildFailureForwarder : public ::testing::EmptyTestEventListener {
 public:
  explicit ChildFailureForwarder(int fd) : m_Fd(fd) {}
  void OnTestPartResult(const ::testing::TestPartResult& result) override {
    if (!result.failed() || m_Sent > kCap) return;
    std::string text = std::string(result.file_name() ? result.file_name() : "?") + ":" +
                       std::to_string(result.line_number()) + ": " + result.message() + "\n";
    if (m_Sent + text.size() > kCap) text = "... more failures\n";
    m_Sent += text.size();
    if (write(m_Fd, text.data(), text.size()) < 0) m_Sent = kCap + 1;
  }

 private:
  static constexpr size_t kCap = 32768;
  int m_Fd;
  size_t m_Sent = 0;
};

// Runs child in a forked process that exits with the status child returns, its standard output
// flushed. The parent runs inParent (if any) meanwhile, then waits; returns the child's exit
// status, -1 when it did not exit. Expectations the child fails fail the test in the parent.
inline int ForkAndWait(const std::function<int()>& child,
                       const std::function<void()>& inParent = nullptr) {
  int failures[2];
  if (pipe2(failures, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "no pipe for the child's failures";
    return -1;
  }
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    close(failures[0]);
    close(failures[1]);
    ADD_FAILURE() << "fork failed";
    return -1;
  }
  if (pid == 0) {
    close(failures[0]);
    ::testing::UnitTest::GetInstance()->listeners().Append(new ChildFailureForwarder(failures[1]));
    int code = child();
    std::fflush(stdout);
    _exit(code);
  }
  close(failures[1]);
  if (inParent) inParent();
  std::string failed;
  char buf[4096];
  ssize_t n;
  while ((n = read(failures[0], buf, sizeof(buf))) > 0) failed.append(buf, static_cast<size_t>(n));
  close(failures[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!failed.empty()) ADD_FAILURE() << "in the child process:\n" << failed;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Sets a child up as the entry point does: error reporting and the name of the main input file.
inline void StartAsEntryPoint() {
  InitErrors();
  snprintf(GetVorFileName(), TEXT_SIZE, "%s", "vorIn.txt");
}

struct ChildResult {
  int status = -1;     // exit status; kBodyDone when the body returned
  std::string result;  // what the body returned
};

// Runs body in a child process, in the current folder with its standard output discarded, so
// that process-wide state starts afresh and a fatal exit ends only the child. What body returns
// reaches the parent through a pipe.
inline ChildResult RunInChild(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  ChildResult r;
  r.status = ForkAndWait(
      [&] {
        close(fds[0]);
        if (std::freopen("/dev/null", "w", stdout) == nullptr) return 90;
        std::string out = body();
        if (write(fds[1], out.data(), out.size()) < 0) return 91;
        return kBodyDone;
      },
      [&] {
        close(fds[1]);
        char buf[4096];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof(buf))) > 0)
          r.result.append(buf, static_cast<size_t>(n));
        close(fds[0]);
      });
  return r;
}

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
  std::string Read(const std::string& name) const { return ReadFile((dir / name).string()); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir / name); }

  // Runs body in a child inside dir, set up as the entry point does; returns the child's exit
  // status (kBodyDone when body returned). The child's standard output goes to "child.out".
  int Run(const std::function<void()>& body) const {
    return ForkAndWait([&] {
      if (chdir(dir.c_str()) != 0) return 90;
      if (freopen("child.out", "w", stdout) == nullptr) return 91;
      StartAsEntryPoint();
      body();
      return kBodyDone;
    });
  }
};

// IsolatedRun whose folder is also the working folder of the test itself.
class IsolatedInFolder : public IsolatedRun {
 protected:
  std::filesystem::path previous;

  void SetUp() override {
    IsolatedRun::SetUp();
    if (HasFatalFailure()) return;
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    if (!previous.empty()) std::filesystem::current_path(previous);
    IsolatedRun::TearDown();
  }
};

}  // namespace vortest

#endif
