// The shared evaluation schemes under mpirun, through the test driver that
// evaluates generations of candidates on the analytic fixture model: the
// block scheme and its variant for samplers, the task farm with and without
// the fixed receive cycle, fewer candidates than processes, and a stop.
#include <cfloat>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::Quote;
using vortest::RunFixture;

// Candidate j of generation g has a = 1 + j + 10 g, b = c = 0: the four
// outputs all equal a, so the objective is 4 a^2.
double Objective(int j, int g) {
  const double a = 1.0 + j + 10.0 * g;
  return 4.0 * a * a;
}

std::string Results(int count, int g) {
  std::string text;
  char line[64];
  for (int j = 0; j < count; j++) {
    std::snprintf(line, sizeof(line), "res %d %.10g\n", j, Objective(j, g));
    text += line;
  }
  return text;
}

// The driver's file without the farm's "take" lines.
std::string WithoutTakes(const std::string& text) {
  std::istringstream in(text);
  std::string line, out;
  while (std::getline(in, line))
    if (line.rfind("take ", 0) != 0) out += line + "\n";
  return out;
}

class SchemesE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    CopyFixture("analytic");
    // The model of a candidate whose value text matches "stoptrigger"
    // creates the stop file in the working folder.
    WriteScript("model.sh",
                "../analytic\n"
                "if [ -f ../stoptrigger ] && grep -q \"$(cat ../stoptrigger)\" model.in; then\n"
                "  : > ../VorQuit.txt\nfi\n");
    Write("model.tpl", "linear aaa bbb ccc\n");
  }

  void WriteInput(bool synch) {
    std::string obs;
    for (int i = 1; i <= 4; i++) {
      const std::string y = "y" + std::to_string(i);
      obs += y + " 0 1 model.out ; " + y + " 0 2 ' ' no A\n";
    }
    Write("vorIn.txt",
          "ProgramType DDS\nObjectiveFunction wsse\nModelExecutable ./model.sh\n"
          "ModelSubdir mod\n" +
              std::string(synch ? "SynchReceives yes\n" : "") +
              "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n"
              "BeginParams\naaa 1 0 1000 none none none\n"
              "bbb 0 -10 10 none none none\nccc 0 -10 10 none none none\nEndParams\n"
              "BeginObservations\n" +
              obs + "EndObservations\n");
  }

  vortest::RunResult Drive(int np, const std::string& scheme, int count, int gens,
                           const std::string& env = "") {
    // Records of an earlier case in the same folder must not count.
    for (int rank = 0; rank < 4; rank++) {
      std::remove(Path("VorModel" + std::to_string(rank) + ".txt").c_str());
      std::remove(Path("VorDriver" + std::to_string(rank) + ".txt").c_str());
    }
    const std::string args =
        " " + scheme + " " + std::to_string(count) + " " + std::to_string(gens);
    if (np == 0) {
      return RunCommand(env + Quote(std::string(VORLANE_DRIVER_DIR) + "/schemedriver_serial") +
                        args);
    }
    return RunCommand(
        "env OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 "
        "OMPI_MCA_rmaps_base_oversubscribe=1 " +
        env + Quote(VORLANE_MPIRUN) + " --oversubscribe -np " + std::to_string(np) + " " +
        Quote(std::string(VORLANE_DRIVER_DIR) + "/schemedriver_mpi") + args);
  }

  std::string Driver(int rank) const { return Read("VorDriver" + std::to_string(rank) + ".txt"); }

  // Evaluation lines in a process's record (its header excluded).
  int RecordLines(int rank) const {
    std::istringstream in(Read("VorModel" + std::to_string(rank) + ".txt"));
    std::string line;
    int n = 0;
    while (std::getline(in, line))
      if (!line.empty() && line[0] >= '0' && line[0] <= '9') n++;
    return n;
  }
};

// Every process holds every result, also the processes that evaluated
// nothing, and each evaluated candidates rank, rank + P, ...
TEST_F(SchemesE2E, BlockGivesEveryProcessEveryResult) {
  VOR_REQUIRE_MPI();
  struct Case {
    int np, count, gens;
  } cases[] = {{4, 10, 1}, {4, 8, 1}, {3, 2, 1}, {2, 5, 2}};
  WriteInput(false);
  for (const Case& c : cases) {
    SCOPED_TRACE("np " + std::to_string(c.np) + " count " + std::to_string(c.count));
    vortest::RunResult r = Drive(c.np, "block", c.count, c.gens);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string expected;
    for (int g = 0; g < c.gens; g++)
      expected += "gen " + std::to_string(g) + " stop 0\n" + Results(c.count, g);
    for (int rank = 0; rank < c.np; rank++) {
      EXPECT_EQ(Driver(rank), expected) << "process " << rank;
      int share = 0;
      for (int j = rank; j < c.count; j += c.np) share++;
      EXPECT_EQ(RecordLines(rank), share * c.gens) << "process " << rank;
    }
  }
}

// Results go to process 0 alone; every process learns the accepted count.
TEST_F(SchemesE2E, SamplersVariantSendsResultsToProcessZero) {
  VOR_REQUIRE_MPI();
  WriteInput(false);
  vortest::RunResult r = Drive(3, "root", 20, 1);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // 4 a^2 < 1000 holds for a = 1 .. 15.
  EXPECT_EQ(Driver(0), "gen 0 stop 0\naccepted 15\n" + Results(20, 0));
  EXPECT_EQ(Driver(1), "gen 0 stop 0\naccepted 15\n");
  EXPECT_EQ(Driver(2), "gen 0 stop 0\naccepted 15\n");
}

// With the fixed receive cycle the order of results is fixed too, and the
// cycle passes over workers that were told to stop.
TEST_F(SchemesE2E, FarmWithSynchReceivesTakesResultsInTheCycle) {
  VOR_REQUIRE_MPI();
  WriteInput(true);
  struct Case {
    int np, count;
    const char* takes;
  } cases[] = {
      {4, 5, "take 0 1\ntake 1 2\ntake 2 3\ntake 3 1\ntake 4 2\n"},
      {4, 1, "take 0 1\n"},
      {3, 4, "take 0 1\ntake 1 2\ntake 2 1\ntake 3 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("np " + std::to_string(c.np) + " count " + std::to_string(c.count));
    vortest::RunResult r = Drive(c.np, "farm", c.count, 2);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Driver(0), "gen 0 stop 0\n" + Results(c.count, 0) + c.takes + "gen 1 stop 0\n" +
                             Results(c.count, 1) + c.takes);
    for (int rank = 1; rank < c.np; rank++) {
      EXPECT_EQ(Driver(rank), "gen 0 stop 0\ngen 1 stop 0\n") << "process " << rank;
    }
    // The master evaluates nothing.
    EXPECT_EQ(RecordLines(0), 0);
  }
}

// Without the cycle results come in any order; each lands on its candidate.
TEST_F(SchemesE2E, FarmWithoutCycleFewerCandidatesThanWorkers) {
  VOR_REQUIRE_MPI();
  WriteInput(false);
  struct Case {
    int np, count;
  } cases[] = {{4, 2}, {2, 7}, {3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("np " + std::to_string(c.np) + " count " + std::to_string(c.count));
    vortest::RunResult r = Drive(c.np, "farm", c.count, 1);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(WithoutTakes(Driver(0)), "gen 0 stop 0\n" + Results(c.count, 0));
    int evaluated = 0;
    for (int rank = 1; rank < c.np; rank++) evaluated += RecordLines(rank);
    EXPECT_EQ(evaluated, c.count);
  }
  // Shared results reach every process.
  vortest::RunResult r = Drive(3, "farm", 6, 1, "DRIVER_SHARE=1 ");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (int rank = 0; rank < 3; rank++)
    EXPECT_EQ(WithoutTakes(Driver(rank)), "gen 0 stop 0\n" + Results(6, 0)) << rank;
}

// A stop file made during the first generation stops every process after
// that generation, in order (status 0), whatever the scheme. Candidates not
// run before the stop carry the largest double.
TEST_F(SchemesE2E, StopMidRunEndsEveryProcessInTheSameGeneration) {
  VOR_REQUIRE_MPI();
  WriteInput(false);
  for (const char* scheme : {"block", "root", "farm"}) {
    SCOPED_TRACE(scheme);
    Write("stoptrigger", "linear 3.000000E+00\n");  // candidate 2
    vortest::RunResult r = Drive(3, scheme, 12, 3);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (int rank = 0; rank < 3; rank++) {
      EXPECT_EQ(Driver(rank).rfind("gen 0 stop 1\n", 0), 0u) << rank << Driver(rank);
      EXPECT_EQ(Driver(rank).find("gen 1"), std::string::npos) << rank;
    }
    std::istringstream in(Driver(0));
    std::string word;
    int j = 0, seen = 0;
    double v = 0.0;
    std::string line;
    while (std::getline(in, line)) {
      if (std::sscanf(line.c_str(), "res %d %lf", &j, &v) != 2) continue;
      seen++;
      if (j == 2)
        EXPECT_EQ(v, Objective(2, 0));
      else
        EXPECT_TRUE(v == Objective(j, 0) || v > 1e308) << line;
    }
    EXPECT_EQ(seen, 12);
    EXPECT_NE(Read("VorErrors0.txt").find("stop file detected"), std::string::npos);
  }
}

// One process: no scheme runs, the candidates are evaluated in turn.
TEST_F(SchemesE2E, OneProcessEvaluatesInTurn) {
  WriteInput(true);
  for (const char* scheme : {"block", "root", "farm"}) {
    SCOPED_TRACE(scheme);
    vortest::RunResult r = Drive(0, scheme, 4, 2);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::string accepted = std::string(scheme) == "root" ? "accepted 4\n" : "";
    std::string expected =
        "gen 0 stop 0\n" + accepted + Results(4, 0) + "gen 1 stop 0\n" + accepted + Results(4, 1);
    EXPECT_EQ(WithoutTakes(Driver(0)), expected);
  }
}

}  // namespace
