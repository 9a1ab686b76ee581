// The model-evaluation program: every listed set evaluated, the run record
// after each group (one process) or batch (several processes), the penalty
// for values outside the bounds, and the warm start.
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::RunFixture;

// The times enter only the expected values here and must agree with those the analytic model uses.
// The weights are also written to the input file by WriteInput, so changing them keeps both sides
// in step.
const double kTimes[4] = {1.0, 2.0, 3.0, 4.0};
const double kWeights[4] = {1.0, 2.0, 0.5, 1.0};

// The member order matches the parameter columns aaa, bbb, ccc in the input file.
struct Set {
  double a, b, c;
};

// Objective of the fixture's linear kind: every measured value is 1.
double Objective(const Set& s) {
  double f = 0.0;
  for (int i = 0; i < 4; i++) {
    const double t = kTimes[i];
    const double r = kWeights[i] * (1.0 - (s.a + s.b * t + s.c * t * t));
    f += r * r;
  }
  return f;
}

// Each set depends on its index alone, so a shorter list is a prefix of a longer one. Set 0 is
// (0.2, -0.05, 0) and set 1 is (0.9, 0, 0.01). The values stay within the bounds WriteInput gives,
// so no penalty disturbs the expected objectives.
std::vector<Set> MakeSets(int n) {
  std::vector<Set> sets;
  for (int s = 0; s < n; s++) {
    // Objectives go up and down, so the running best changes now and then.
    sets.push_back({0.2 + 0.1 * ((s * 7) % 11), 0.05 * (s % 4) - 0.05, 0.01 * (s % 3)});
  }
  return sets;
}

struct Record {
  int iter;
  double best;
  double percent;
};

// Tests list parameter sets through WriteInput, run the program, and compare the parsed results
// with Objective(), which computes the same weighted sum of squares independently. Evaluations()
// reads one process's record file, Records() the progress table of process 0.
class ModelEvaluationE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    CopyFixture("analytic");
    Write("model.tpl", "linear aaa bbb ccc\n");
  }

  // With runFolders the model runs inside a folder per process, so a script passed as exe must
  // reach files of the test folder through "../".
  void WriteInput(const std::vector<Set>& sets, const std::string& extra = "",
                  bool runFolders = false, const std::string& exe = "./analytic") {
    std::string obs;
    for (int i = 0; i < 4; i++) {
      const std::string name = "y" + std::to_string(i + 1);
      obs +=
          name + " 1.0 " + std::to_string(kWeights[i]) + " model.out ; " + name + " 0 2 ' ' no A\n";
    }
    std::string list;
    char line[200];
    for (const Set& s : sets) {
      // The tab and the space between values are deliberately mixed, so both have to work as
      // separators. Ten significant digits are ample for the tolerance in ExpectClose.
      std::snprintf(line, sizeof(line), "%.10g\t%.10g %.10g\n", s.a, s.b, s.c);
      list += line;
    }
    Write("vorIn.txt", "ProgramType modelevaluation\nObjectiveFunction wsse\nModelExecutable " +
                           exe + "\n" + std::string(runFolders ? "ModelSubdir mod\n" : "") + extra +
                           "NumDigitsOfPrecision 14\n"
                           "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n"
                           "BeginParams\naaa 0 -10 10 none none none\nbbb 0 -10 10 none none none\n"
                           "ccc 0 -1 1 none none none\nEndParams\nBeginObservations\n" +
                           obs + "EndObservations\nBeginInitParams\n" + list + "EndInitParams\n");
  }

  // Run-record lines of process 0's main report: iteration, best, percent.
  std::vector<Record> Records() const {
    const std::string report = Read("VorOutput0.txt");
    const size_t head = report.find("Vorlane Run Record");
    EXPECT_NE(head, std::string::npos) << report;
    std::vector<Record> records;
    // EXPECT_NE records a failure but carries on, and substr(npos) would throw, so the missing
    // heading needs this early return.
    if (head == std::string::npos) return records;
    std::istringstream lines(report.substr(head));
    std::string line;
    // The greedy middle part swallows the parameter columns, leaving the first two fields and the
    // last one. A line "10  0.25  1 2 3  40" gives iteration 10, best 0.25, percent 40. Headings
    // don't start with a digit and are passed over.
    const std::regex record("^([0-9]+) +(\\S+) .* (\\S+)\\s*$");
    std::smatch m;
    while (std::getline(lines, line)) {
      if (std::regex_match(line, m, record))
        records.push_back({std::stoi(m[1]), std::stod(m[2]), std::stod(m[3])});
    }
    return records;
  }

  // Objectives of the evaluation lines of a record file, in order.
  std::vector<double> Evaluations(int rank) const {
    std::istringstream lines(Read("VorModel" + std::to_string(rank) + ".txt"));
    std::string line;
    std::vector<double> objs;
    while (std::getline(lines, line)) {
      int run;
      double f;
      // Evaluation lines start with a run number followed by the objective; other lines are
      // skipped. The cast is needed because isdigit is undefined for negative char values.
      if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0])) &&
          std::sscanf(line.c_str(), "%d %lf", &run, &f) == 2)
        objs.push_back(f);
    }
    return objs;
  }
};

// The tolerance is relative for large values and absolute below 1: an expected 50 allows 5e-5, an
// expected 0.2 allows 1e-6.
void ExpectClose(double actual, double expected, const std::string& what) {
  EXPECT_NEAR(actual, expected, 1e-6 * std::fmax(1.0, std::fabs(expected))) << what;
}

TEST_F(ModelEvaluationE2E, OneProcessEvaluatesEverySetAndRecordsEveryTenth) {
  const std::vector<Set> sets = MakeSets(25);
  WriteInput(sets);
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const std::vector<double> evals = Evaluations(0);
  // A fatal assertion, because the loop below indexes sets by the number of evaluations found.
  ASSERT_EQ(evals.size(), 25u);
  for (size_t i = 0; i < evals.size(); i++)
    ExpectClose(evals[i], Objective(sets[i]), "set " + std::to_string(i));

  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 3u) << Read("VorOutput0.txt");
  // Groups hold ten sets, so 25 sets give records after 10, 20 and a last short group of 5.
  // Percentages follow from the sets done: 10/25 is 40, 20/25 is 80.
  const int iters[3] = {10, 20, 25};
  const double percents[3] = {40.0, 80.0, 100.0};
  for (int k = 0; k < 3; k++) {
    double best = 1e300;
    // The best value runs over all sets since the start, not just those of the current group.
    for (int i = 0; i < iters[k]; i++) best = std::fmin(best, Objective(sets[i]));
    EXPECT_EQ(records[k].iter, iters[k]);
    ExpectClose(records[k].best, best, "record " + std::to_string(k));
    ExpectClose(records[k].percent, percents[k], "percent " + std::to_string(k));
  }
  EXPECT_NE(r.out.find("\nPerforming user-defined evaluations (requires 10 evals)\n"
                       "   1...   2...   3...   4...   5...   6...   7...   8...   9...  10...\n"
                       "Operation is complete\n\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("(requires 5 evals)\n   1...   2...   3...   4...   5...\n"
                       "Operation is complete\n"),
            std::string::npos)
      << r.out;
  const std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("Model Evaluations"), std::string::npos);
  EXPECT_NE(report.find("iter   best value     "), std::string::npos);
  EXPECT_NE(report.find("Percent Complete"), std::string::npos);
}

TEST_F(ModelEvaluationE2E, SeveralProcessesEvaluateInBatchesOfOneSetEach) {
  VOR_REQUIRE_MPI();
  const std::vector<Set> sets = MakeSets(5);
  WriteInput(sets, "", true);
  auto r = RunMpi(2);
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  // Process 0 takes sets 0, 2, 4; process 1 sets 1 and 3 and idles last.
  const std::vector<double> evals0 = Evaluations(0);
  const std::vector<double> evals1 = Evaluations(1);
  ASSERT_EQ(evals0.size(), 3u);
  ASSERT_EQ(evals1.size(), 2u);
  ExpectClose(evals0[0], Objective(sets[0]), "set 0");
  ExpectClose(evals1[0], Objective(sets[1]), "set 1");
  ExpectClose(evals0[1], Objective(sets[2]), "set 2");
  ExpectClose(evals1[1], Objective(sets[3]), "set 3");
  ExpectClose(evals0[2], Objective(sets[4]), "set 4");

  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 3u) << Read("VorOutput0.txt");
  // Sets finished after each batch of two processes; the fifth set leaves the last batch half
  // full. The iteration column counts batches (1, 2, 3), while the percentage counts sets (40, 80,
  // 100).
  const int done[3] = {2, 4, 5};
  for (int k = 0; k < 3; k++) {
    double best = 1e300;
    for (int i = 0; i < done[k]; i++) best = std::fmin(best, Objective(sets[i]));
    EXPECT_EQ(records[k].iter, k + 1);
    ExpectClose(records[k].best, best, "batch " + std::to_string(k));
    ExpectClose(records[k].percent, 100.0 * done[k] / 5.0, "percent " + std::to_string(k));
  }
  // Only process 0 writes the report.
  EXPECT_EQ(Read("VorOutput1.txt").find("Vorlane Run Record"), std::string::npos);
}

TEST_F(ModelEvaluationE2E, ValuesOutsideTheBoundsArePenalisedByOneProcessOnly) {
  // ccc = 1.5 lies 0.5 above its bound and is clamped to 1.
  const std::vector<Set> sets = {{0.5, 0.0, 1.5}};
  // At (0.5, 0, 1) the weighted residuals are -0.5, -7, -4.25 and -15.5, so plain is 307.5625. The
  // penalty adds max(1, plain) times the 0.5 overshoot, giving 461.34375.
  const double plain = Objective({0.5, 0.0, 1.0});
  const double penalised = plain + std::fmax(1.0, plain) * 0.5;
  struct Case {
    const char* extra;
    int procs;
    double expected;
  };
  // The number after "yes" scales the penalty: 3 turns the overshoot of 0.5 into 1.5, and 0
  // removes it. A negative number gives the same result as leaving the line out, a factor of 1.
  // "no" disables the penalty whatever number follows, and a two-process run adds none.
  const Case cases[] = {
      {"", 1, penalised},
      {"PenalizeInfeasibleParameters yes -2\n", 1, penalised},
      {"PenalizeInfeasibleParameters yes 0\n", 1, plain},
      {"PenalizeInfeasibleParameters yes 3\n", 1, plain + std::fmax(1.0, plain) * 1.5},
      {"PenalizeInfeasibleParameters no 3\n", 1, plain},
      {"", 2, plain},
  };
  for (const Case& c : cases) {
    // Without MPI just the parallel case is dropped, and the serial ones still count.
    if (c.procs > 1 && !vortest::MpiAvailable()) continue;
    WriteInput(sets, c.extra, c.procs > 1);
    auto r = (c.procs > 1) ? RunMpi(c.procs) : RunSerial();
    ASSERT_EQ(r.status, 0) << c.extra << r.out << r.err;
    const std::vector<double> evals = Evaluations(0);
    ASSERT_EQ(evals.size(), 1u) << c.extra;
    ExpectClose(evals[0], c.expected, std::string(c.extra) + std::to_string(c.procs));
  }
}

TEST_F(ModelEvaluationE2E, WarmStartResumesAfterTheSetsAlreadyEvaluated) {
  const std::vector<Set> all = MakeSets(30);
  // An earlier run that got through the first 12 sets.
  WriteInput(std::vector<Set>(all.begin(), all.begin() + 12));
  ASSERT_EQ(RunSerial().status, 0);
  ASSERT_EQ(Evaluations(0).size(), 12u);
  double earlierBest = 1e300;
  for (int i = 0; i < 12; i++) earlierBest = std::fmin(earlierBest, Objective(all[i]));

  // The record file of the first run stays in the folder, and the full list begins with the same
  // 12 sets, so the resumed run has 18 left to do.
  WriteInput(all, "VorlaneWarmStart yes\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<double> evals = Evaluations(0);
  // The 12 earlier lines are kept and 18 new ones follow them, which is why the checks start at
  // index 12.
  ASSERT_EQ(evals.size(), 30u);
  for (size_t i = 12; i < evals.size(); i++)
    ExpectClose(evals[i], Objective(all[i]), "set " + std::to_string(i));

  const std::vector<Record> records = Records();
  ASSERT_EQ(records.size(), 2u) << Read("VorOutput0.txt");
  // Groups of ten count from the point of resumption: 12 + 10 = 22, then the remaining 8 sets
  // reach 30.
  EXPECT_EQ(records[0].iter, 22);
  EXPECT_EQ(records[1].iter, 30);
  // The resumed run must start from the best of the earlier 12 sets, or its first record could be
  // worse than what was already found.
  double best = earlierBest;
  for (int i = 12; i < 22; i++) best = std::fmin(best, Objective(all[i]));
  ExpectClose(records[0].best, best, "first record");
  EXPECT_LE(records[0].best, earlierBest * (1 + 1e-6));
  ExpectClose(records[1].percent, 100.0, "last percent");

  // Everything evaluated already: nothing more is run or recorded.
  r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Evaluations(0).size(), 30u);
  // Records() itself expects the table heading, so the report must still be written, just without
  // any lines in it.
  EXPECT_TRUE(Records().empty());
}

TEST_F(ModelEvaluationE2E, EmptyListEvaluatesNothingEvenWithAWarmStart) {
  // The second pass runs in the folder the first one left behind, so the warm start meets the
  // files of a run that evaluated nothing.
  for (const char* extra : {"", "VorlaneWarmStart yes\n"}) {
    WriteInput({}, extra);
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << extra << r.out << r.err;
    EXPECT_TRUE(Records().empty()) << extra;
    EXPECT_TRUE(Evaluations(0).empty()) << extra;
    EXPECT_NE(Read("VorOutput0.txt").find("Vorlane Run Record"), std::string::npos);
  }
}

TEST_F(ModelEvaluationE2E, StopFileSeenDuringAParallelRunEndsEveryProcessAlike) {
  VOR_REQUIRE_MPI();
  // The model of set 1 (process 1, first batch) creates the stop file in
  // the working folder; every later set is skipped on both processes, and
  // the list is still walked to its end.
  std::vector<Set> sets = MakeSets(6);
  // 0.125 is exact in binary and no other set uses it, so its printed form in model.in identifies
  // set 1. The pattern in the script depends on the NumDigitsOfPrecision line of WriteInput.
  sets[1].a = 0.125;
  // The final "exit 0" matters because grep fails for every set but the marked one, and that
  // status would otherwise become the model's.
  WriteScript("model.sh",
              "../analytic || exit 1\n"
              "grep -q '1.25000000000000E-01' model.in && touch ../VorQuit.txt\n"
              "exit 0\n");
  WriteInput(sets, "", true, "./model.sh");
  auto r = RunMpi(2);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Evaluations(0).size(), 1u);
  EXPECT_EQ(Evaluations(1).size(), 1u);
  const std::vector<Record> records = Records();
  // Six sets on two processes make three batches. The skipped ones still get a record, each
  // repeating the best of the two sets evaluated.
  ASSERT_EQ(records.size(), 3u) << Read("VorOutput0.txt");
  const double best = std::fmin(Objective(sets[0]), Objective(sets[1]));
  for (int k = 0; k < 3; k++) {
    EXPECT_EQ(records[k].iter, k + 1);
    ExpectClose(records[k].best, best, "batch " + std::to_string(k));
  }
  EXPECT_NE(Read("VorErrors0.txt").find("stop file"), std::string::npos);
}

TEST_F(ModelEvaluationE2E, ShortDataLineEndsTheRun) {
  WriteInput({{0.5, 0.0, 0.1}});
  std::string input = Read("vorIn.txt");
  // 16 is the length of "BeginInitParams" plus its newline, so the short line goes in ahead of the
  // valid one and becomes row 1. It holds two values for three parameters, which leaves column 3
  // (ccc) empty.
  const size_t at = input.find("BeginInitParams\n") + 16;
  Write("vorIn.txt", input.substr(0, at) + "1 2\n" + input.substr(at));
  RunSerial();
  EXPECT_NE(
      Read("VorErrors0.txt").find("vorIn.txt, BeginInitParams row 1, column 3 (ccc): no value"),
      std::string::npos);
  // The valid set after the short line must not be evaluated either.
  EXPECT_TRUE(Evaluations(0).empty());
}

}  // namespace
