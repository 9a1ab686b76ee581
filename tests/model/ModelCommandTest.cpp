#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "model/ModelCommand.h"

namespace {

namespace fs = std::filesystem;

TEST(ModelCommandTest, ShellCommandReportsItsExitAndTheSignalThatEndedIt) {
  const struct {
    const char* command;
    int exitStatus;
    int signal;
  } cases[] = {
      {"exit 0", 0, 0},
      {"exit 3", 3, 0},
      // The shell itself is ended by the signal.
      {"kill -TERM $$", -1, SIGTERM},
      // A command of the shell is ended: the shell reports 128 + n.
      {"sh -c 'kill -KILL $$'; exit $?", 128 + SIGKILL, SIGKILL},
      {"sh -c 'kill -INT $$'", 128 + SIGINT, SIGINT},
  };
  for (const auto& c : cases) {
    const CommandEnd end = RunShellCommand(c.command);
    EXPECT_TRUE(end.started) << c.command;
    EXPECT_EQ(end.exitStatus, c.exitStatus) << c.command;
    EXPECT_EQ(end.signal, c.signal) << c.command;
  }
  EXPECT_EQ(SignalName(SIGINT), "SIGINT");
  EXPECT_EQ(SignalName(SIGQUIT), "SIGQUIT");
  EXPECT_EQ(SignalName(77), "signal 77");
}

TEST(ModelCommandTest, CommandKeepsItsRedirectionAndTheIgnoredInterrupt) {
  std::string tmpl = (fs::temp_directory_path() / "vorlane-cmd-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl;
  const std::string out = (dir / "out file.txt").string();
  RunShellCommand("{ echo out; echo err >&2; } > " + ShellQuote(out) + " 2>&1");
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "out\nerr\n");

  // An interrupt the caller was started ignoring stays ignored in the command.
  struct sigaction ignore = {};
  struct sigaction old = {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ignore, &old);
  const CommandEnd end = RunShellCommand("kill -INT $$; exit 5");
  sigaction(SIGINT, &old, nullptr);
  EXPECT_EQ(end.exitStatus, 5);
  EXPECT_EQ(end.signal, 0);
  // And the caller's own disposition is back after the command.
  struct sigaction now = {};
  sigaction(SIGINT, nullptr, &now);
  EXPECT_EQ(now.sa_handler, old.sa_handler);

  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
