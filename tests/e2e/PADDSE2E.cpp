// Whole runs of the multi-objective searches, serial and on the farm, on
// "zdtmodel": two objectives of three parameters in [0, 1] whose Pareto
// front is f2 = 1 - sqrt(f1) (x2 = x3 = 0), through the general constrained
// objective with one cost function per objective.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::RunFixture;
namespace fs = std::filesystem;

using Rows = std::vector<std::vector<double>>;

// Reading stops at the first word that is not a number, so trailing text is dropped and a line of
// plain text gives an empty vector.
std::vector<double> Numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> values;
  double v;
  while (in >> v) values.push_back(v);
  return values;
}

// Rows of the table under title in the final report (objectives, then the
// parameters), up to the next empty line.
Rows Table(const std::string& report, const std::string& title) {
  Rows rows;
  // The title must fill a whole line. The newline in front keeps "Dominated Solutions" from
  // matching inside "Non-Dominated Solutions", and the one behind skips summary lines such as
  // "Non-Dominated Solutions : 12".
  const size_t at = report.find("\n" + title + "\n");
  // A missing table looks the same as an empty one, so callers that need the table must also check
  // its size.
  if (at == std::string::npos) return rows;
  // The 2 steps over both newlines of the search text, so lines[0] is the column header and the
  // rows start at index 1.
  const std::vector<std::string> lines = Lines(report.substr(at + title.size() + 2));
  for (size_t i = 1; i < lines.size() && !lines[i].empty(); i++) rows.push_back(Numbers(lines[i]));
  return rows;
}

// Record lines (run number first) of the per-process evaluation records.
size_t RecordCount(const std::string& text) {
  size_t n = 0;
  for (const std::string& l : Lines(text)) {
    // Titles and column headers start with a letter, so a leading digit is enough to tell an
    // evaluation line.
    if (!l.empty() && l[0] >= '0' && l[0] <= '9') n++;
  }
  return n;
}

// Members never dominate each other. A repeatable search must also come within
// gap of the front and reach both of its ends; taking results in arrival order
// makes the search depend on timing, so only the first holds for it.
void ExpectNonDominatedNearTheFront(const Rows& front, double gap, bool repeatable) {
  // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
  ASSERT_GE(front.size(), 5u);
  double lo = 1.0, hi = 0.0;
  for (const auto& a : front) {
    // Two objectives and three parameters: a[0] and a[1] are f1 and f2, a[2] to a[4] are x1 to x3.
    ASSERT_EQ(a.size(), 5u);
    for (const auto& b : front) {
      // A row is skipped by address, not by value, so two separate members with equal objectives
      // fail the check below: each is no worse than the other in both.
      if (&a == &b) continue;
      EXPECT_FALSE(b[0] <= a[0] && b[1] <= a[1]) << a[0] << " " << a[1];
    }
    if (repeatable) {
      // The gap is measured along f2 at the member's own f1. With f1 = 0.25 the front is at 1 -
      // 0.5 = 0.5, so f2 = 0.54 passes a gap of 0.05 and f2 = 0.56 does not.
      EXPECT_LT(a[1] - (1.0 - std::sqrt(a[0])), gap) << a[0] << " " << a[1];
    }
    lo = std::min(lo, a[0]);
    hi = std::max(hi, a[0]);
  }
  // Closeness alone would accept a cluster in one spot, so the spread of f1 is checked as well.
  if (repeatable) {
    EXPECT_LT(lo, 0.2);
    EXPECT_GT(hi, 0.8);
  }
}

class PADDSE2E : public RunFixture {
 protected:
  // Empties the test folder and sets up the model and its template again. Tests that loop over
  // cases call it for each one, since records, traces or stop settings left by the case before
  // would falsify the counts.
  void Fresh() const {
    fs::remove_all(dir);
    fs::create_directories(dir);
    CopyFixture("zdtmodel");
    Write("zdt.tpl", "x1 xone\nx2 xtwo\nx3 xthree\n");
  }

  // Builds the input text without writing it, so that a test can still replace words in it.
  // General settings go in through extra, ahead of the file pairs, and the algorithm's own section
  // comes last. A recipe such as "f1 0 2" takes the second column of the line that holds the
  // keyword.
  static std::string Input(const std::string& program, const std::string& section,
                           const std::string& extra = "") {
    return "ProgramType " + program +
           "\nObjectiveFunction gcop\nModelExecutable ./zdtmodel\nRandomSeed 2718\n" + extra +
           "\nBeginFilePairs\nzdt.tpl ; zdt.in\nEndFilePairs\n"
           "BeginParams\nxone 0.5 0 1 none none none\nxtwo 0.5 0 1 none none none\n"
           "xthree 0.5 0 1 none none none\nEndParams\n"
           "BeginResponseVars\nF1 zdt.out ; f1 0 2\nF2 zdt.out ; f2 0 2\nEndResponseVars\n"
           "BeginGCOP\nCostFunction F1\nCostFunction F2\nPenaltyFunction APM\nEndGCOP\n"
           "BeginConstraints\nEndConstraints\n" +
           section;
  }
};

TEST_F(PADDSE2E, SerialSearchApproachesTheFrontUnderEveryMetric) {
  const char* metrics[] = {"random", "CrowdingDistance", "estimatedhypervolumecontribution",
                           "exact"};
  // Runs parallel to metrics: the same index gives the word used in the input and the name the
  // report prints for it.
  const char* names[] = {"random", "crowding distance", "estimated hypervolume contribution",
                         "exact hypervolume contribution"};
  for (int m = 0; m < 4; m++) {
    SCOPED_TRACE(metrics[m]);
    Fresh();
    Write("vorIn.txt", Input("padds", std::string("BeginPADDS\nMaxIterations 250\n"
                                                  "SelectionMetric ") +
                                          metrics[m] + "\nEndPADDS\n"));
    auto r = RunSerial(120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    const Rows front = Table(report, "Non-Dominated Solutions");
    const Rows dominated = Table(report, "Dominated Solutions");
    ExpectNonDominatedNearTheFront(front, 0.05, true);
    // Each evaluation ends up in exactly one of the two tables, so their sizes add up to the
    // budget.
    EXPECT_EQ(front.size() + dominated.size(), 250u);
    EXPECT_EQ(RecordCount(Read("VorModel0.txt")), 250u);
    EXPECT_NE(report.find("Selection Metric        : " + std::string(names[m]) + "\n"),
              std::string::npos);
    EXPECT_NE(report.find("Non-Dominated Solutions : " + std::to_string(front.size()) + "\n"),
              std::string::npos);
    EXPECT_NE(report.find("Actual Iterations       : 250\n"), std::string::npos);

    // Five random samples, then 245 search iterations from Pn 1 down to 0.
    const std::vector<std::string> trace = Lines(Read("VorPADDSPn.txt"));
    // The header line and 250 - 5 = 245 search entries.
    ASSERT_EQ(trace.size(), 246u);
    EXPECT_EQ(trace[0], "EVAL  Pn");
    EXPECT_EQ(trace[1], "0001  1.000000E+00");
    EXPECT_EQ(trace.back(), "0245  0.000000E+00");
    // The record file holds the archive of the last record.
    const std::string nondom = Read("VorNonDomSolutions0.txt");
    // Searching backwards from position 0 can match only at the start, which makes this a test of
    // how the file begins.
    EXPECT_EQ(nondom.rfind("Vorlane Run Record\ngen   ", 0), 0u) << nondom;
  }
}

TEST_F(PADDSE2E, UserSetsComeFirstAndShortenTheSearch) {
  Fresh();
  // The second set carries a surplus word after its three values; it must still be taken as 1 0 0,
  // which the search for x1 = 1 below confirms.
  Write("vorIn.txt", Input("padds",
                           "BeginPADDSAlg\nMaxIterations 50\nEndPADDSAlg\n"
                           "BeginInitParams\n0.25 0 0\n1 0 0 extra\n0 0 0\nEndInitParams\n"));
  auto r = RunSerial(120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> records;
  for (const std::string& l : Lines(Read("VorModel0.txt"))) {
    if (!l.empty() && l[0] >= '0' && l[0] <= '9') records.push_back(l);
  }
  ASSERT_EQ(records.size(), 50u);
  // The three sets lie on the front: none dominates another.
  const Rows front = Table(Read("VorOutput0.txt"), "Non-Dominated Solutions");
  // Nothing can dominate a point on the front, so the sets must survive in the archive to the end.
  // 0, 0.25 and 1 are exact both in binary and in short decimal form, so comparing with == is
  // sound here.
  for (const double x1 : {0.0, 0.25, 1.0}) {
    EXPECT_NE(std::find_if(front.begin(), front.end(),
                           [x1](const std::vector<double>& a) { return a[2] == x1; }),
              front.end())
        << x1;
  }
  // The budget of 50 includes the three user sets and the five random samples, which leaves 50 - 3
  // - 5 = 42 search entries under the header.
  EXPECT_EQ(Lines(Read("VorPADDSPn.txt")).size(), 1u + 42u);
}

TEST_F(PADDSE2E, StopEndsTheSearchWithTheArchiveSoFar) {
  struct Case {
    const char* name;
    const char* model;  // the stop comes from the model's twentieth run, or
                        // from an interruption of its first one
    size_t evaluated;
  };
  const Case cases[] = {{"during the search", "./zdtmodel", 20},
                        {"before the first evaluation", "./interrupted.sh", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fresh();
    // The script signals its own shell, so the run counts as interrupted, which stops the search
    // in good order with status 0 instead of failing it.
    WriteScript("interrupted.sh", "kill -INT $$\n");
    Write("stop_after.txt", "20\n");
    std::string input = Input("padds", "BeginPADDS\nMaxIterations 200\nEndPADDS\n");
    // The 10 is the length of "./zdtmodel", whose first occurrence is the ModelExecutable line.
    // For the first case the text is replaced by itself.
    input.replace(input.find("./zdtmodel"), 10, c.model);
    Write("vorIn.txt", input);
    auto r = RunSerial(120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(RecordCount(Read("VorModel0.txt")), c.evaluated);
    const std::string report = Read("VorOutput0.txt");
    const Rows front = Table(report, "Non-Dominated Solutions");
    // The twentieth run, which asks for the stop, is still filed. With no evaluation at all both
    // tables must be empty.
    EXPECT_EQ(front.size() + Table(report, "Dominated Solutions").size(), c.evaluated);
    EXPECT_NE(report.find("Actual Iterations       : " + std::to_string(c.evaluated) + "\n"),
              std::string::npos)
        << report;
    const bool note = report.find("No model evaluation was made") != std::string::npos;
    // Comparing the two truth values checks both directions: the note must appear when nothing was
    // evaluated and must be absent otherwise.
    EXPECT_EQ(note, c.evaluated == 0);
  }
}

TEST_F(PADDSE2E, AnObjectiveWithoutValuesIsRefused) {
  Fresh();
  std::string input = Input("padds", "");
  // The search is case-sensitive, so it finds the ObjectiveFunction word and leaves "BeginGCOP"
  // alone.
  input.replace(input.find("gcop"), 4, "user");
  Write("vorIn.txt", input);
  auto r = RunSerial(60);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(Read("VorErrors0.txt").find("padds needs an objective that gives one value per"),
            std::string::npos)
      << Read("VorErrors0.txt");
  // The refusal has to come before any model run, so no evaluation may be on record.
  EXPECT_EQ(RecordCount(Read("VorModel0.txt")), 0u);
}

TEST_F(PADDSE2E, SerialSearchOnSeveralProcessesRunsOneSearchEach) {
  VOR_REQUIRE_MPI();
  Fresh();
  Write("vorIn.txt",
        Input("padds", "BeginPADDS\nMaxIterations 60\nEndPADDS\n", "ModelSubdir run\n"));
  auto r = RunMpi(2, 120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (int p = 0; p < 2; p++) {
    SCOPED_TRACE("process " + std::to_string(p));
    // The probability trace of process 0 has no number in its name, while the record, archive and
    // report files of that process carry a 0.
    const std::string suffix = (p == 0) ? "" : std::to_string(p);
    EXPECT_EQ(RecordCount(Read("VorModel" + std::to_string(p) + ".txt")), 60u);
    // Each process spends the full budget of 60 itself: five samples and 55 search entries, plus
    // the header.
    EXPECT_EQ(Lines(Read("VorPADDSPn" + suffix + ".txt")).size(), 1u + 55u);
    EXPECT_TRUE(Exists("VorNonDomSolutions" + std::to_string(p) + ".txt"));
    const std::string report = Read("VorOutput" + std::to_string(p) + ".txt");
    EXPECT_NE(report.find("Actual Iterations       : 60\n"), std::string::npos);
  }
  // Each process draws from its own seed.
  EXPECT_NE(Table(Read("VorOutput0.txt"), "Dominated Solutions"),
            Table(Read("VorOutput1.txt"), "Dominated Solutions"));
}

TEST_F(PADDSE2E, FarmApproachesTheFrontInEitherReceiveOrder) {
  VOR_REQUIRE_MPI();
  struct Case {
    int np;
    bool inTurn;
  };
  // Process 0 hands out the work and evaluates nothing, so these are two workers in arrival order,
  // two workers in turn, and a single worker.
  const Case cases[] = {{3, false}, {3, true}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("processes " + std::to_string(c.np) + (c.inTurn ? ", in turn" : ""));
    Fresh();
    Write("vorIn.txt",
          Input("parapadds", "BeginParallelPADDS\nMaxIterations 250\nEndParallelPADDS\n",
                std::string("ModelSubdir run\n") + (c.inTurn ? "SynchReceives yes\n" : "")));
    auto r = RunMpi(c.np, 120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    const Rows front = Table(report, "Non-Dominated Solutions");
    // A single worker answers in one order too.
    ExpectNonDominatedNearTheFront(front, 0.05, c.inTurn || c.np == 2);
    // One task more than the budget, every one evaluated by a worker.
    size_t evaluated = 0;
    // Workers are numbered from 1; the check below that there is no "VorModel0.txt" confirms that
    // process 0 ran no model.
    for (int p = 1; p < c.np; p++)
      evaluated += RecordCount(Read("VorModel" + std::to_string(p) + ".txt"));
    EXPECT_EQ(evaluated, 251u);
    EXPECT_FALSE(Exists("VorModel0.txt"));
    EXPECT_EQ(front.size() + Table(report, "Dominated Solutions").size(), 251u);
    EXPECT_EQ(vortest::Count(r.out, "received termination signal"), c.np - 1);
    // "c_results.txt": the objectives of the archive, one member a line.
    const std::vector<std::string> results = Lines(Read("c_results.txt"));
    // This must stop the test on a mismatch, since the loop below indexes results by the rows of
    // front.
    ASSERT_EQ(results.size(), front.size());
    for (size_t i = 0; i < front.size(); i++) {
      char line[64];
      // The table's values are printed again in the file's own format, so whole lines can be
      // compared, and with them the order of the members.
      std::snprintf(line, sizeof(line), "%E\t%E", front[i][0], front[i][1]);
      EXPECT_EQ(results[i], line);
    }
    // Probability trace: from index 1 - W on, for each search candidate.
    const int W = c.np - 1;
    const std::vector<std::string> trace = Lines(Read("VorPADDSPn.txt"));
    // The 251 tasks less one per worker, plus the header: 250 lines with two workers, 251 with
    // one.
    ASSERT_EQ(trace.size(), 1u + 251u - static_cast<size_t>(W));
    char first[32];
    // The width of four includes the sign: one worker gives index 0, printed "0000", and two give
    // -1, printed "-001".
    std::snprintf(first, sizeof(first), "%04d  1.000000E+00", 1 - W);
    EXPECT_EQ(trace[1], first);
  }
}

TEST_F(PADDSE2E, FarmRaisesABudgetBelowTheNumberOfWorkers) {
  VOR_REQUIRE_MPI();
  Fresh();
  Write("vorIn.txt",
        Input("parapadds", "BeginParaPADDS\nMaxIterations 2\nEndParaPADDS\n", "ModelSubdir run\n"));
  // Four processes make three workers, more than the budget of 2 could keep busy.
  auto r = RunMpi(4, 120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  size_t evaluated = 0;
  for (int p = 1; p < 4; p++) {
    const size_t n = RecordCount(Read("VorModel" + std::to_string(p) + ".txt"));
    EXPECT_GE(n, 1u) << "worker " << p;
    evaluated += n;
  }
  // The budget is raised to 5, as the report shows below, and the farm evaluates one task more
  // than its budget.
  EXPECT_EQ(evaluated, 6u);
  EXPECT_EQ(vortest::Count(r.out, "received termination signal"), 3);
  EXPECT_NE(Read("VorOutput0.txt").find("Max Iterations          : 5\n"), std::string::npos);
}

TEST_F(PADDSE2E, FarmStopsInOrderWithTheArchiveSoFar) {
  VOR_REQUIRE_MPI();
  for (int np : {2, 3}) {
    SCOPED_TRACE("processes " + std::to_string(np));
    Fresh();
    // Results taken in turn: no worker runs ahead of another.
    Write("vorIn.txt", Input("parapadds", "BeginPADDS\nMaxIterations 300\nEndPADDS\n",
                             "ModelSubdir run\nSynchReceives yes\n"));
    // Worker 1's twelfth run makes the stop file, whatever the others do.
    Write("stop_after_run1.txt", "12\n");
    auto r = RunMpi(np, 120);
    // Status 124 stands for a run that was cut off for time. It is checked first so that a farm
    // that hangs is reported as such and not as a wrong exit status.
    ASSERT_NE(r.status, 124) << "timed out";
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(Read("VorErrors0.txt").find("stop file detected"), std::string::npos);
    size_t evaluated = 0;
    for (int p = 1; p < np; p++)
      evaluated += RecordCount(Read("VorModel" + std::to_string(p) + ".txt"));
    EXPECT_GE(evaluated, 12u);
    // Taken in turn, no worker gets past twelve runs, apart from one extra task in all: 12 to 13
    // evaluations with one worker, 12 to 25 with two.
    EXPECT_LE(evaluated, 12u * static_cast<size_t>(np - 1) + 1u);
    // Every evaluation that ran is filed; the stopped ones are not.
    const std::string report = Read("VorOutput0.txt");
    const Rows front = Table(report, "Non-Dominated Solutions");
    EXPECT_EQ(front.size() + Table(report, "Dominated Solutions").size(), evaluated);
    EXPECT_EQ(Lines(Read("c_results.txt")).size(), front.size());
    EXPECT_NE(report.find("Algorithm Metrics"), std::string::npos);
    // Workers must be dismissed after a stop as well, each exactly once, or they would go on
    // waiting for work.
    EXPECT_EQ(vortest::Count(r.out, "received termination signal"), np - 1);
  }
}

TEST_F(PADDSE2E, FarmWithoutAWorkerIsRefused) {
  for (bool serial : {true, false}) {
    // Only the launch through MPI is passed over where MPI is not available; the serial case is
    // still checked.
    if (!serial && !vortest::MpiAvailable()) continue;
    SCOPED_TRACE(serial ? "serial" : "one process");
    Fresh();
    Write("vorIn.txt", Input("parapadds", ""));
    auto r = serial ? RunSerial(60) : RunMpi(1, 60);
    ASSERT_NE(r.status, 124) << "timed out";
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(Read("VorErrors0.txt").find("parapadds needs at least two processes"),
              std::string::npos)
        << Read("VorErrors0.txt");
    EXPECT_EQ(RecordCount(Read("VorModel0.txt")), 0u);
  }
}

}  // namespace
