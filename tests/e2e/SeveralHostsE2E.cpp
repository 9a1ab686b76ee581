// Runs of the parallel deliverable over several machines with plain Open MPI. Three network
// namespaces on one bridge stand for three hosts, each named in the hostfile by its link-local
// address; mpirun starts on the first of them and reaches the other two through a remote shell
// that enters a namespace (tests/support/netns-agent.sh). The processes talk over TCP alone, so
// nothing goes through shared memory. Every host sees the same file system, as the hosts of a
// cluster see one shared file system: the same install path, the same working folder.

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::Quote;
using vortest::RunFixture;
using vortest::RunResult;
namespace fs = std::filesystem;

constexpr int kHosts = 3;
constexpr int kSlots = 2;
constexpr int kProcesses = kHosts * kSlots;

// Objectives of the evaluation lines of a record file, in order.
std::vector<double> RecordObjectives(const std::string& text) {
  std::vector<double> values;
  for (const std::string& l : Lines(text)) {
    int run = 0;
    double objective = 0.0;
    if (!l.empty() && std::isdigit(static_cast<unsigned char>(l[0])) &&
        std::sscanf(l.c_str(), "%d %lf", &run, &objective) == 2)
      values.push_back(objective);
  }
  return values;
}

// Best values of the run-record lines ("iter best ... percent") of a main report.
std::vector<double> RunRecordBests(const std::string& report) {
  std::vector<double> bests;
  const size_t head = report.find("Vorlane Run Record");
  if (head == std::string::npos) return bests;
  for (const std::string& l : Lines(report.substr(head))) {
    int iter = 0;
    double best = 0.0;
    if (!l.empty() && std::isdigit(static_cast<unsigned char>(l[0])) &&
        std::sscanf(l.c_str(), "%d %lf", &iter, &best) == 2)
      bests.push_back(best);
  }
  return bests;
}

// Value of "Objective Function : value" in the optimal-set block; NaN if absent.
double OptimalObjective(const std::string& report) {
  const size_t block = report.find("Optimal Parameter Set");
  if (block == std::string::npos) return std::nan("");
  const size_t line = report.find("Objective Function", block);
  if (line == std::string::npos) return std::nan("");
  return std::stod(report.substr(report.find(':', line) + 1));
}

// Output of a shell command, trailing line feeds removed.
std::string Capture(const std::string& command) {
  std::string text;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), p)) > 0) text.append(buf, n);
    pclose(p);
  }
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

class SeveralHostsE2E : public RunFixture {
 protected:
  std::string ip;   // the ip program
  std::string tag;  // prefix of every namespace and interface name of this run
  bool networkUp = false;
  FILE* guard = nullptr;  // our end of the pipe that keeps the hosts' guard waiting

  static std::string Support(const std::string& name) {
    return vortest::SourceDir() + "/tests/support/" + name;
  }

  void SetUp() override {
    RunFixture::SetUp();
    if (HasFatalFailure()) return;
    if (!vortest::MpiAvailable()) GTEST_SKIP() << "parallel deliverable not built";
    if (geteuid() != 0) GTEST_SKIP() << "making network namespaces needs root";
    ip = Capture("PATH=\"$PATH:/usr/sbin:/sbin\" command -v ip");
    if (ip.empty()) GTEST_SKIP() << "no ip program (iproute2) to make network namespaces";
    tag = "vor" + std::to_string(getpid());
    const std::string probe = tag + "probe";
    const std::string refused = Capture(Quote(ip) + " netns add " + probe + " 2>&1 && " +
                                        Quote(ip) + " netns delete " + probe + " 2>&1");
    if (!refused.empty())
      GTEST_SKIP() << "ip netns cannot make a network namespace here: " << refused;

    // The guard removes the hosts once this process lets go of the pipe, in TearDown or when
    // the process dies; it runs in a session of its own, so that a signal to this process's
    // group leaves it to clean up.
    guard = popen(
        ("exec setsid " + Quote(Support("netns-hosts.sh")) + " guard " + tag + " > /dev/null 2>&1")
            .c_str(),
        "we");
    ASSERT_NE(guard, nullptr) << "no guard for the stand-in hosts";
    const RunResult up =
        RunCommand(Quote(Support("netns-hosts.sh")) + " up " + tag + " " +
                       Quote(Path("hosts.map").string()) + " " + Quote(Path("omp").string()),
                   60);
    networkUp = true;
    ASSERT_EQ(up.status, 0) << "stand-in hosts not made:\n" << up.out << up.err;
    // The hostfile names each host by its address, with two slots apiece.
    std::string hostfile;
    for (int h = 1; h <= kHosts; h++)
      hostfile += "169.254.10." + std::to_string(h) + " slots=" + std::to_string(kSlots) + "\n";
    Write("hostfile", hostfile);
  }

  void TearDown() override {
    if (guard != nullptr) {
      EXPECT_EQ(pclose(guard), 0) << "the guard could not remove the hosts";
    }
    if (networkUp) {
      const RunResult down = RunCommand(Quote(Support("netns-hosts.sh")) + " down " + tag, 60);
      EXPECT_EQ(down.status, 0) << down.out << down.err;
      EXPECT_EQ(Capture(Quote(ip) + " netns list | awk '$1 ~ /^" + tag + "(h[0-9]|sw)$/'"), "")
          << "namespaces left behind";
    }
    RunFixture::TearDown();
  }

  // The parallel deliverable on every slot of the three hosts, started from the first one. The
  // daemons and the processes talk over the bridge's link-local subnet, and over TCP alone.
  RunResult RunOnHosts() const {
    const std::string cmd =
        Quote(ip) + " netns exec " + tag +
        "h1 env OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 "
        "VORLANE_NETNS_MAP=" +
        Quote(Path("hosts.map").string()) + " TMPDIR=" + Quote(Path("omp/h1").string()) + " " +
        Quote(VORLANE_MPIRUN) + " --hostfile hostfile -np " + std::to_string(kProcesses) +
        " --mca plm_rsh_agent " + Quote(Support("netns-agent.sh")) +
        " --mca btl tcp,self --mca oob_tcp_if_include 169.254.0.0/16"
        " --mca btl_tcp_if_include 169.254.0.0/16 " +
        Quote(vortest::MpiExe());
    return RunCommand(cmd, 120);
  }

  // A model script that runs the fixture program and notes the host it ran on beside the run
  // folder, in "host_<run folder>.txt".
  void WriteModel(const std::string& program) const {
    CopyFixture(program);
    WriteScript("model.sh", "../" + program + " || exit 1\n" + Quote(ip) +
                                " netns identify > ../host_$(basename \"$PWD\").txt\nexit 0\n");
  }

  // Checks that the processes ran on the hosts the hostfile gives them: two to a host, in
  // order of rank. The master of a farm (rank 0) may run no model.
  void ExpectPlacement(int firstRank) const {
    for (int p = firstRank; p < kProcesses; p++) {
      EXPECT_EQ(vortest::ReadFile(Path("host_mod" + std::to_string(p) + ".txt").string()),
                tag + "h" + std::to_string(1 + p / kSlots) + "\n")
          << "process " << p;
    }
  }
};

// The linear kind of the analytic fixture; the objective is the weighted distance of the four
// outputs from 1.
void WriteEvaluationInput(const RunFixture& f, int sets) {
  std::string list;
  for (int s = 0; s < sets; s++) {
    char line[160];
    std::snprintf(line, sizeof(line), "%.10g %.10g %.10g\n", 0.2 + 0.1 * ((s * 7) % 11),
                  0.05 * (s % 4) - 0.05, 0.01 * (s % 3));
    list += line;
  }
  f.Write("model.tpl", "linear aaa bbb ccc\n");
  f.Write("vorIn.txt",
          "ProgramType modelevaluation\nObjectiveFunction wsse\nModelExecutable ./model.sh\n"
          "ModelSubdir mod\nNumDigitsOfPrecision 14\n"
          "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n"
          "BeginParams\naaa 0 -10 10 none none none\nbbb 0 -10 10 none none none\n"
          "ccc 0 -1 1 none none none\nEndParams\nBeginObservations\n"
          "y1 1.0 1.0 model.out ; y1 0 2 ' ' no A\ny2 1.0 2.0 model.out ; y2 0 2 ' ' no A\n"
          "y3 1.0 0.5 model.out ; y3 0 2 ' ' no A\ny4 1.0 1.0 model.out ; y4 0 2 ' ' no A\n"
          "EndObservations\nBeginInitParams\n" +
              list + "EndInitParams\n");
}

TEST_F(SeveralHostsE2E, ModelEvaluationOverThreeHostsRecordsTheSerialObjectives) {
  const int sets = 15;
  WriteModel("analytic");
  WriteEvaluationInput(*this, sets);
  RunResult r = RunSerial(60);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<double> serial = RecordObjectives(Read("VorModel0.txt"));
  ASSERT_EQ(serial.size(), static_cast<size_t>(sets));
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    const bool runFolder = name.size() > 3 && name.compare(0, 3, "mod") == 0 &&
                           std::isdigit(static_cast<unsigned char>(name[3]));
    if (runFolder || name.rfind("Vor", 0) == 0 || name.rfind("host_", 0) == 0)
      fs::remove_all(e.path());
  }

  r = RunOnHosts();
  ASSERT_NE(r.status, 124) << "timed out";
  ASSERT_EQ(r.status, 0) << r.out << r.err << Read("VorErrors0.txt");
  ExpectPlacement(0);

  // Process p evaluates the sets p, p + 6, ... of the list, one set a batch.
  for (int p = 0; p < kProcesses; p++) {
    SCOPED_TRACE("process " + std::to_string(p));
    const std::vector<double> mine =
        RecordObjectives(Read("VorModel" + std::to_string(p) + ".txt"));
    std::vector<double> expected;
    for (int s = p; s < sets; s += kProcesses) expected.push_back(serial[s]);
    ASSERT_EQ(mine.size(), expected.size());
    for (size_t k = 0; k < mine.size(); k++) EXPECT_DOUBLE_EQ(mine[k], expected[k]) << "set " << k;
  }
  // The run record after each batch holds the best of the serial run's sets so far.
  const std::vector<double> bests = RunRecordBests(Read("VorOutput0.txt"));
  ASSERT_EQ(bests.size(), static_cast<size_t>((sets + kProcesses - 1) / kProcesses))
      << Read("VorOutput0.txt");
  for (size_t b = 0; b < bests.size(); b++) {
    const size_t done = std::min(static_cast<size_t>(sets), (b + 1) * kProcesses);
    EXPECT_DOUBLE_EQ(bests[b], *std::min_element(serial.begin(), serial.begin() + done))
        << "batch " << b;
  }
}

TEST_F(SeveralHostsE2E, StopFileFromTheLastHostEndsAParallelDDSJobInOrder) {
  WriteModel("expdecay");
  Write("decay.tpl", "amp aaa\nrate kkk\n");
  Write("vorIn.txt",
        "ProgramType paralleldds\nObjectiveFunction wsse\nModelExecutable ./model.sh\n"
        // Results taken in turn make the search repeat exactly.
        "ModelSubdir mod\nRandomSeed 777\nSynchReceives yes\n" +
            std::string(vortest::kDecayFilePairs) + vortest::kDecayParams +
            vortest::DecayObservations() +
            "BeginParallelDDSAlg\nMaxIterations 300\nEndParallelDDSAlg\n");
  // The fourth run of the last process, on the third host, makes the stop file in the working
  // folder, where the master on the first host finds it.
  const int last = kProcesses - 1;
  Write("stop_after_mod" + std::to_string(last) + ".txt", "4\n");

  const RunResult r = RunOnHosts();
  ASSERT_NE(r.status, 124) << "timed out";
  const std::string errors = Read("VorErrors0.txt");
  EXPECT_EQ(r.status, 0) << r.out << r.err << errors;
  EXPECT_NE(errors.find("stop file detected"), std::string::npos) << errors;
  ExpectPlacement(1);

  std::vector<double> evaluated;
  for (int p = 1; p < kProcesses; p++) {
    const std::vector<double> v = RecordObjectives(Read("VorModel" + std::to_string(p) + ".txt"));
    if (p == last) {
      EXPECT_EQ(v.size(), 4u);
    }
    evaluated.insert(evaluated.end(), v.begin(), v.end());
  }
  ASSERT_FALSE(evaluated.empty());
  EXPECT_LT(evaluated.size(), 300u);
  const std::string report = Read("VorOutput0.txt");
  EXPECT_DOUBLE_EQ(OptimalObjective(report), *std::min_element(evaluated.begin(), evaluated.end()))
      << report;
  EXPECT_EQ(vortest::Count(r.out, "termination signal received by process"), kProcesses - 1)
      << r.out;
}

}  // namespace
