// Ctrl-C during a model run: the model ("faultmodel") ends itself with SIGINT
// or SIGQUIT on a chosen run, which the run takes as a user stop. Whatever
// run is hit, the optimal set of the report must be one that was evaluated
// and recorded, with the objective of that record line. Observation i
// (measured i + 1) reads value i, so each line's objective is checkable.
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::RunFixture;
using vortest::RunResult;

struct Evaluation {
  double obj = NAN;
  std::vector<double> params;
};

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-6 * (1.0 + std::fabs(b)); }

// The evaluation lines of a record file: run, objective, three parameters.
std::vector<Evaluation> RecordLines(const std::string& text) {
  std::vector<Evaluation> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] < '0' || line[0] > '9') continue;
    std::istringstream words(line);
    int run = 0;
    Evaluation e;
    words >> run >> e.obj;
    double v;
    while (words >> v) e.params.push_back(v);
    if (e.params.size() == 3) out.push_back(e);
  }
  return out;
}

// The last optimal set of a report; no parameters when there is none.
Evaluation OptimalSet(const std::string& report) {
  Evaluation e;
  const size_t at = report.rfind("Optimal Parameter Set");
  if (at == std::string::npos) return e;
  std::istringstream in(report.substr(at));
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line) && line.find(" : ") != std::string::npos) {
    const double value = std::strtod(line.c_str() + line.find(" : ") + 3, nullptr);
    if (line.compare(0, 18, "Objective Function") == 0)
      e.obj = value;
    else
      e.params.push_back(value);
  }
  return e;
}

class InterruptedRunE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    vortest::WriteFaultModel(*this);
  }

  void WriteInput(const std::string& program, bool runFolders) const {
    Write("vorIn.txt",
          "ProgramType " + program +
              "\nObjectiveFunction wsse\nModelExecutable ./faultmodel\nRandomSeed 4321\n" +
              (runFolders ? "ModelSubdir mod\n" : "") + vortest::kAbcFilePairs +
              vortest::AbcParams() + vortest::FaultObservations());
  }

  // Runs the program with the model interrupted at its run k and checks the
  // optimal set. On several processes only the model of process `hit` is
  // interrupted (each model counts the runs in its own folder); the others
  // stop on the stop file whenever they meet it.
  void ExpectRecordedOptimum(const std::string& program, int k, const std::string& sig, int np,
                             int hit = 0) {
    SCOPED_TRACE(program + ", model run " + std::to_string(k) + " of process " +
                 std::to_string(hit) + " ends by signal " + sig + ", processes " +
                 std::to_string(np));
    std::system(("rm -rf " + vortest::Quote(dir.string()) + "/mod* " +
                 vortest::Quote(dir.string()) + "/Vor*.txt " + vortest::Quote(Path("runs.txt")))
                    .c_str());
    const std::string hitFolder = (np > 1) ? "mod" + std::to_string(hit) + "/" : "";
    Write(hitFolder + "fault.txt", std::to_string(k) + " signal " + sig + "\n");
    WriteInput(program, np > 1);
    const RunResult r = (np > 1) ? RunMpi(np) : RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string errors = Read("VorErrors" + std::to_string(hit) + ".txt");
    ASSERT_NE(errors.find("was interrupted by signal " + sig), std::string::npos) << errors;

    std::vector<Evaluation> records;
    for (int p = 0; p < np; p++) {
      for (const Evaluation& e : RecordLines(Read("VorModel" + std::to_string(p) + ".txt")))
        records.push_back(e);
    }
    // Process 0's report, and those of the other processes that report one.
    ASSERT_NE(Read("VorOutput0.txt").find("Optimal Parameter Set"), std::string::npos);
    for (int p = 0; p < np; p++) {
      const std::string report = Read("VorOutput" + std::to_string(p) + ".txt");
      const Evaluation best = OptimalSet(report);
      if (best.params.empty()) continue;
      ASSERT_EQ(best.params.size(), 3u) << report;
      bool recorded = false;
      for (const Evaluation& e : records) {
        bool same = Near(e.obj, best.obj);
        for (size_t j = 0; j < 3; j++) same = same && Near(e.params[j], best.params[j]);
        recorded = recorded || same;
      }
      EXPECT_TRUE(recorded) << "optimal set of process " << p << " with objective " << best.obj
                            << " is no record line\n"
                            << report;
    }
  }
};

// The searches that take the objective of the run just made as their new
// best when it is no worse, and the sampler that keeps the best of a batch.
TEST_F(InterruptedRunE2E, OptimalSetIsARecordedEvaluationWhicheverRunIsInterrupted) {
  const struct {
    const char* program;
    const char* sig;
  } cases[] = {{"dds", "2"}, {"discretedds", "3"}, {"metropolissampler", "2"}};
  for (const auto& c : cases) {
    for (int k = 2; k <= 16; k++) ExpectRecordedOptimum(c.program, k, c.sig, 1);
  }
}

TEST_F(InterruptedRunE2E, OptimalSetIsARecordedEvaluationOnThreeProcesses) {
  VOR_REQUIRE_MPI();
  // The master of paralleldds runs no model: a worker's model is hit.
  const struct {
    const char* program;
    int hit;
  } cases[] = {{"dds", 0}, {"discretedds", 0}, {"paralleldds", 1}};
  for (const auto& c : cases) {
    for (int k = 2; k <= 10; k++) ExpectRecordedOptimum(c.program, k, "2", 3, c.hit);
  }
}

}  // namespace
