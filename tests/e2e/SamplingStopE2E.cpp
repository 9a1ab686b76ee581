// A stop that lands at any point of a sampling program's batch. The model
// ("faultmodel") is interrupted on a chosen run: the interruption makes the
// stop file, and its candidate, like every later one of the batch, ends with
// the stand-in value of a run that was not made. Serially the stop comes on
// the first run of a batch and inside one; on three processes process 0's
// third run is interrupted, so which runs of the other processes still
// happen depends on timing. Whatever ran, the stand-ins never become
// results: the report holds no largest double, the optimum is a recorded
// evaluation, and the counts are those of the runs made.
#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::RunFixture;

// What the optimal set of the report must be.
enum class Optimum {
  kSmallest,     // the smallest objective recorded by every process
  kSmallestOwn,  // the smallest recorded by process 0 (independent processes)
  kRecorded,     // one of the recorded evaluations
  kNone,         // no single optimal set (the multi-objective archive)
};

struct Row {
  const char* name;
  const char* program;
  const char* section;
  Optimum optimum;
  // "Actual Iterations" counts the iterations of the run record.
  bool countsIterations;
};

const Row kRows[] = {
    {"Grid", "GridAlgorithm", "BeginGridAlg\nDimensions 5 5\nEvalsPerIter 5\nEndGridAlg\n",
     Optimum::kSmallest, true},
    // The default reference accepts every sample that ran.
    {"Rejection", "RejectionSampler",
     "BeginRejectionSampler\nSamplesPerIter 5\nNumDesired 30\nMaxSamples 40\n"
     "EndRejectionSampler\n",
     Optimum::kRecorded, false},
    {"Metropolis", "MetropolisSampler",
     "BeginMetropolisSampler\nSamplesPerIter 5\nNumDesired 30\nMaxSamples 40\n"
     "EndMetropolisSampler\n",
     Optimum::kRecorded, false},
    {"Adaptive", "SamplingAlgorithm", "BeginSamplingAlg\nMaxEvaluations 25\nEndSamplingAlg\n",
     Optimum::kSmallestOwn, false},
    {"GLUE", "GLUE",
     "BeginGLUE\nSamplesPerIter 5\nNumBehavioral 40\nMaxSamples 40\nThreshold 1e6\nEndGLUE\n",
     Optimum::kSmallest, false},
    {"SMOOTH", "SMOOTH", "BeginSMOOTH\nSamplesPerIter 5\nNumIterations 4\nEndSMOOTH\n",
     Optimum::kNone, true},
};

// Names the row in failure messages.
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

struct Record {
  double obj = 0.0;
  std::vector<double> params;
};

// The evaluation lines of a record file (run, objective, parameters).
std::vector<Record> Records(const std::string& text) {
  std::vector<Record> out;
  for (const std::string& line : Lines(text)) {
    if (line.empty() || line[0] < '0' || line[0] > '9') continue;
    std::istringstream words(line);
    int run = 0;
    Record r;
    words >> run >> r.obj;
    double v;
    while (words >> v) r.params.push_back(v);
    out.push_back(r);
  }
  return out;
}

// The optimal set of the report: objective, then the parameter values.
std::vector<double> OptimalSet(const std::string& report) {
  std::vector<double> set;
  const size_t block = report.find("Optimal Parameter Set");
  if (block == std::string::npos) return set;
  std::istringstream lines(report.substr(block));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line) && line.find(" : ") != std::string::npos) {
    set.push_back(std::strtod(line.c_str() + line.find(" : ") + 3, nullptr));
  }
  return set;
}

// The iteration numbers of the run record, in order (repeats of a
// multi-objective generation included).
std::vector<int> RecordIterations(const std::string& report) {
  std::vector<int> iters;
  bool in = false;
  for (const std::string& line : Lines(report)) {
    if (line.rfind("Vorlane Run Record", 0) == 0) {
      in = true;
    } else if (in && (line.rfind("Optimal Parameter Set", 0) == 0 ||
                      line.rfind("Non-Dominated Solutions", 0) == 0)) {
      break;
    } else if (in && !line.empty() && ((line[0] >= '0' && line[0] <= '9') || line[0] == '-')) {
      iters.push_back(std::stoi(line));
    }
  }
  return iters;
}

bool Near(double a, double b) { return std::fabs(a - b) <= 1e-6 * (std::fabs(b) + 1e-12); }

class SamplingStopE2E : public RunFixture, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    CopyFixture("faultmodel");
    Write("params.tpl", "a aval\nb bval\n");
  }

  // Two parameters in [0, 4] observed at 1 and 2, one group each (the two
  // objectives of SMOOTH). Run n of process 0 is interrupted: its run folder
  // alone holds the fault, which the run folder keeps.
  void WriteInput(int np, int interrupted) const {
    const Row& row = GetParam();
    std::string input = "ProgramType " + std::string(row.program) +
                        "\nObjectiveFunction wsse\nModelExecutable ./faultmodel\n"
                        "RandomSeed 4321\n";
    if (np > 0) input += "ModelSubdir mod\n";
    input +=
        "BeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\n"
        "BeginParams\naval 0 0 4 none none none\nbval 0 0 4 none none none\nEndParams\n"
        "BeginObservations\ny0 1 1 fault.out ; Results 1 2 ' ' no A\n"
        "y1 2 1 fault.out ; Results 2 2 ' ' no B\nEndObservations\n" +
        std::string(row.section);
    Write("vorIn.txt", input);
    Write(np > 0 ? "mod0/fault.txt" : "fault.txt", std::to_string(interrupted) + " signal 2\n");
  }

  void Clean() const {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name.rfind("Vor", 0) == 0 || name.rfind("mod", 0) == 0 || name == "runs.txt")
        std::filesystem::remove_all(entry.path());
    }
  }
};

TEST_P(SamplingStopE2E, StopInsideABatchLeavesOnlyRunsThatWereMade) {
  const Row& row = GetParam();
  // Serially: inside the first batch, at the first run of the second, inside
  // the second. On three processes: process 0's third run.
  const struct {
    int np;
    int interrupted;
  } cases[] = {{0, 3}, {0, 6}, {0, 8}, {3, 3}};
  for (const auto& c : cases) {
    if (c.np > 0 && !vortest::MpiAvailable()) continue;
    SCOPED_TRACE(std::string(row.program) + " on " + std::to_string(c.np) + " processes, run " +
                 std::to_string(c.interrupted) + " interrupted");
    Clean();
    WriteInput(c.np, c.interrupted);
    const vortest::RunResult r = c.np > 0 ? RunMpi(c.np, 120) : RunSerial(120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    ASSERT_NE(Read("VorErrors0.txt").find("was interrupted by signal 2"), std::string::npos);
    EXPECT_EQ(report.find("1.797693E+308"), std::string::npos) << report;

    std::vector<Record> all;
    const std::vector<Record> own = Records(Read("VorModel0.txt"));
    for (int p = 0; p < std::max(c.np, 1); p++) {
      const std::vector<Record> mine = Records(Read("VorModel" + std::to_string(p) + ".txt"));
      all.insert(all.end(), mine.begin(), mine.end());
    }
    ASSERT_FALSE(own.empty());

    if (row.optimum != Optimum::kNone) {
      const std::vector<double> best = OptimalSet(report);
      ASSERT_EQ(best.size(), 3u) << report;
      const std::vector<Record>& pool = (row.optimum == Optimum::kSmallestOwn) ? own : all;
      bool recorded = false;
      for (const Record& rec : pool) {
        recorded = recorded || (Near(best[0], rec.obj) && Near(best[1], rec.params[0]) &&
                                Near(best[2], rec.params[1]));
      }
      EXPECT_TRUE(recorded) << "the optimal set is no recorded evaluation\n" << report;
      if (row.optimum != Optimum::kRecorded) {
        double smallest = HUGE_VAL;
        for (const Record& rec : pool) smallest = std::min(smallest, rec.obj);
        EXPECT_TRUE(Near(best[0], smallest)) << smallest << "\n" << report;
      }
    }
    if (row.countsIterations) {
      const std::vector<int> iters = RecordIterations(report);
      const int last = iters.empty() ? 0 : iters.back();
      EXPECT_NE(report.find("Actual Iterations       : " + std::to_string(last) + "\n"),
                std::string::npos)
          << report;
    }
    if (std::string(row.program) == "SamplingAlgorithm") {
      // A stop keeps the closing run from happening: every record is a
      // sample of the algorithm.
      EXPECT_NE(report.find("Algorithm Evals      : " + std::to_string(own.size()) + "\n"),
                std::string::npos)
          << report;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, SamplingStopE2E, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
