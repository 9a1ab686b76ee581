// Whole runs of the shuffled complex evolution program on the fixture model
// "ddsmodel" (objective sum_i (value_i - (i + 1))^2): the optimum, the
// control file read back, the checks written to the report file, the
// statistics of a calibration and independent searches on several processes.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::RunFixture;

// The search is plain and case-sensitive, and blanks count, so the padded texts expected below
// also fix the column layout of the reports.
bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Value of "name : value" in the optimal set of a main report.
double OptimalValue(const std::string& report, const std::string& name) {
  // Starting at the heading skips earlier mentions of the name in the report. A missing heading or
  // name gives NAN, which fails both EXPECT_NEAR and EXPECT_EQ, so a caller needs no check of its
  // own.
  const size_t at = report.find("Optimal Parameter Set");
  if (at == std::string::npos) return NAN;
  const size_t line = report.find("\n" + name, at);
  if (line == std::string::npos) return NAN;
  // The number is read from behind the first colon after the name; stod skips the padding and
  // stops at the line end.
  return std::stod(report.substr(report.find(':', line) + 1));
}

class SCEUAE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    CopyFixture("ddsmodel");
  }

  // n parameters named p0 ... with bounds -5 .. 5 (or the given rows).
  void WriteInput(const std::string& section, int n = 3, const std::string& extra = "",
                  const std::string& rows = "") {
    // Template and parameter rows are built from the same names, so a call that passes its own
    // rows must still name p0val up to the n-th parameter, or a template entry has no parameter.
    std::string tpl;
    std::string params;
    for (int i = 0; i < n; i++) {
      // The ending "val" keeps one name from being the start of another: p1val does not match
      // p10val, whereas a bare p1 would match p10.
      const std::string name = "p" + std::to_string(i) + "val";
      tpl += "x" + std::to_string(i) + " " + name + "\n";
      params += name + " 0 -5 5 none none none\n";
    }
    Write("params.tpl", tpl);
    // The section goes last and extra goes before the file pairs. The seed 4321 is fixed because
    // the tests look for it in the control file and in the search output.
    Write("vorIn.txt",
          "ProgramType shuffledcomplexevolution\nObjectiveFunction user\n"
          "ModelExecutable ./ddsmodel\nRandomSeed 4321\n" +
              extra +
              "\nBeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\n"
              "BeginParams\n" +
              (rows.empty() ? params : rows) + "EndParams\n" + section);
  }
};

TEST_F(SCEUAE2E, SearchReachesTheOptimumThroughItsControlFile) {
  WriteInput("BeginSCEUA\nBudget 800\nPctChangeCriteria 1E-07\nEndSCEUA\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const std::string report = Read("VorOutput0.txt");
  // The objective is zero where parameter i equals i + 1, hence 1, 2 and 3. All three lie inside
  // -5 .. 5 and away from the initial value 0, so the search has to move to get there.
  EXPECT_NEAR(OptimalValue(report, "p0val"), 1.0, 0.02) << report;
  EXPECT_NEAR(OptimalValue(report, "p1val"), 2.0, 0.02);
  EXPECT_NEAR(OptimalValue(report, "p2val"), 3.0, 0.02);
  EXPECT_TRUE(Has(report, "Shuffled Complex Evolution - University of Arizona"));
  EXPECT_TRUE(Has(report, "Pct Change Criteria      : 0.000000\n"));
  EXPECT_TRUE(Has(report, "Budget                   : 800\n"));

  // The criterion carries six decimals through the control file: 1E-07 is
  // read back as 0, and the change test never ends the search.
  std::vector<std::string> control = Lines(Read("sce.in"));
  // Two lines of settings and one line for each of the three parameters.
  ASSERT_EQ(control.size(), 5u);
  EXPECT_EQ(control[0], "800  5  0.000000  1  4321  1");
  // With n = 3 parameters the defaults are 2n + 1 = 7 points per complex and n + 1 = 4 per
  // sub-complex. The fifth number is the initial point switch, 0 here because the section does not
  // ask for it.
  EXPECT_EQ(control[1], "7  4  7  1  0  2");
  // The order is initial value, lower bound, upper bound, as in the row "p0val 0 -5 5".
  EXPECT_EQ(control[2], "0.000000E+00 -5.000000E+00 5.000000E+00");
  const std::string out = Read("sce.out");
  EXPECT_FALSE(Has(out, "HAS NOT CHANGED"));
  // With the change test out of play, the budget has to be what ends the search.
  EXPECT_TRUE(Has(out, "LIMIT ON THE MAXIMUM NUMBER OF TRIALS (800)"));
  EXPECT_TRUE(Has(out, "  USER SPEC.      800               0.00    5             4321  "));
  EXPECT_TRUE(Has(out, "*** PRINT THE FINAL PARAMETER ESTIMATE AND ITS CRITERION VALUE ***"));
  // Headings of the result lines again in loops 5, 10, ...
  EXPECT_TRUE(Has(out,
                  " LOOP TRIALS COMPLXS  BEST F   WORST F   PAR RNG         p0val     "
                  "p1val     p2val     \n    5 "));
  EXPECT_TRUE(Has(Read("getpnt.txt"), "\tx[1]:"));
  EXPECT_NE(Read("VorStatus0.txt").find("PercentComplete : 100.000000"), std::string::npos);
}

TEST_F(SCEUAE2E, SettingsAreCheckedAndCorrected) {
  // An empty outHas or an empty errorsHas means that nothing is checked in that file, so a case
  // may expect its message in one report only.
  struct Case {
    const char* name;
    int n;
    const char* section;
    std::vector<std::string> outHas;  // in "sce.out"
    const char* errorsHas;            // in "VorErrors0.txt", or ""
  };
  // The n of a case matters because limits and defaults depend on it. With n = 10 and 2 complexes
  // the expected row is 2 complexes, 2 x 10 + 1 = 21 points in each, 2 x 21 = 42 in the population
  // and 10 + 1 = 11 per sub-complex.
  const std::vector<Case> cases = {
      {"budget below 100",
       2,
       "BeginSCEUA\nBudget 99\nEndSCEUA\n",
       {"  USER SPEC.      100   "},
       "Invalid SCEUA budget. Defaulting to 100."},
      {"minimum above the complexes",
       10,
       "BeginSCEUA\nBudget 100\nNumComplexes 2\nEndSCEUA\n",
       {"THE MINIMUM NUMBER OF COMPLEXES (3) IS NOT A VALID CHOICE",
        "  2             21            42              11            21   "},
       ""},
      {"stagnation out of range",
       2,
       "BeginSCEUA\nBudget 100\nLoopStagnationCriteria 25\nEndSCEUA\n",
       {"kstop = 25 WAS SPECIFIED"},
       ""},
      {"initial point, any case",
       2,
       "BeginSCEUA\nBudget 100\nUseInitialPoint Yes\nEndSCEUA\n",
       {"               NO             1               YES       "},
       ""},
      {"more complexes than the minimum",
       10,
       "BeginSCEUA\nBudget 200\nNumComplexes 5\nEndSCEUA\n",
       {"               YES            3               NO        "},
       ""},
      // Points per sub-complex fall back to n + 1 = 4, more than the 3 of a
      // complex: they are limited to the complex.
      {"sub-complex larger than the complex",
       3,
       "BeginSCEUA\nBudget 100\nNumPointsPerComplex 3\nEndSCEUA\n",
       {"THE NUMBER OF POINTS IN A SUB-COMPLEX (4) IS NOT A VALID CHOICE",
        "THE NUMBER OF POINTS IN A SUB-COMPLEX (4) EXCEEDS THE POINTS IN A COMPLEX OR 50, SET IT "
        "TO 3",
        "*** TOTAL NUMBER OF WARNING MESSAGES IS 2"},
       "points per sub-complex exceed the limit"},
      {"unknown line", 2, "BeginSCEUA\nBudget 100\nFoo 3\nEndSCEUA\n", {}, "Unknown token: Foo 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteInput(c.section, c.n);
    auto r = RunSerial();
    // A corrected setting must not fail the run. ASSERT leaves the whole test, so the cases after
    // a failed one are not run.
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string out = Read("sce.out");
    for (const std::string& part : c.outHas) EXPECT_TRUE(Has(out, part)) << part << "\n" << out;
    if (*c.errorsHas != '\0') {
      EXPECT_TRUE(Has(Read("VorErrors0.txt"), c.errorsHas));
    }
    EXPECT_TRUE(Has(Read("VorOutput0.txt"), "Optimal Parameter Set"));
  }
  // The stagnation value the search did not use is still the one reported.
  WriteInput("BeginSCEUA\nBudget 100\nLoopStagnationCriteria 25\nUseInitialPoint Yes\nEndSCEUA\n",
             2);
  ASSERT_EQ(RunSerial().status, 0);
  EXPECT_TRUE(Has(Read("VorOutput0.txt"), "Loop Stagnation Criteria : 25\n"));
  // With n = 2 the sizes are 2 x 2 + 1 = 5 and 2 + 1 = 3, and the fifth number is now 1 because of
  // UseInitialPoint Yes.
  EXPECT_EQ(Lines(Read("sce.in"))[1], "5  3  5  1  1  2");
}

TEST_F(SCEUAE2E, InvalidNumberOfComplexesStopsBeforeTheSearch) {
  WriteInput("BeginSCEUA\nNumComplexes 0\nEndSCEUA\n", 2);
  auto r = RunSerial();
  // Unlike the settings corrected in the test above, zero complexes get no replacement value: the
  // run ends with status 1, and the reason stands in the search's own output file.
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  const std::string out = Read("sce.out");
  EXPECT_TRUE(Has(out, "NUMBER OF COMPLEXES IN INITIAL POPULATION (0) IS NOT A VALID CHOICE"));
  EXPECT_TRUE(Has(out, "*** THE OPTIMIZATION SEARCH IS NOT CONDUCTED BECAUSE OF INPUT DATA ERROR"));
  EXPECT_FALSE(Has(out, "ENTER THE SHUFFLED COMPLEX EVOLUTION GLOBAL SEARCH"));
}

TEST_F(SCEUAE2E, ParameterWithEqualBoundsStaysFixed) {
  // The fixed value 1 is also the optimum of p0val, so the other two parameters can still bring
  // the objective down to zero.
  WriteInput("BeginSCEUA\nBudget 400\nEndSCEUA\n", 3, "",
             "p0val 1 1 1 none none none\np1val 0 -5 5 none none none\n"
             "p2val 0 -5 5 none none none\n");
  auto r = RunSerial(120);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  // The comparison is exact because a parameter with no room between its bounds must not drift
  // even by rounding.
  EXPECT_EQ(OptimalValue(report, "p0val"), 1.0);
  EXPECT_NEAR(OptimalValue(report, "p1val"), 2.0, 0.05) << report;
  EXPECT_NEAR(OptimalValue(report, "p2val"), 3.0, 0.05);
  // The width of the equal bounds is 1 - 1 = 0; a division by it would show up as nan in the
  // output.
  EXPECT_FALSE(Has(Read("sce.out"), "nan"));
}

TEST_F(SCEUAE2E, StopFileEndsTheSearchWithTheBestSoFar) {
  // The budget is far above the 30 in the stop file, so the trial limit cannot be what ends this
  // run; the last check confirms that its message is absent.
  WriteInput("BeginSCEUA\nBudget 2000\nEndSCEUA\n", 3);
  Write("stop_at.txt", "30\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(Read("VorOutput0.txt"), "Optimal Parameter Set"));
  EXPECT_TRUE(Has(Read("sce.out"), "*** PRINT THE FINAL PARAMETER ESTIMATE"));
  EXPECT_FALSE(Has(Read("sce.out"), "LIMIT ON THE MAXIMUM NUMBER OF TRIALS"));
}

TEST_F(SCEUAE2E, CalibrationAppendsTheStatistics) {
  WriteInput("BeginSCEUA\nBudget 300\nEndSCEUA\n", 3);
  // This reads back the input that WriteInput has just written and replaces it, so the two calls
  // must stay in this order.
  Write("vorIn.txt", vortest::DdsLeastSquares(Read("vorIn.txt"), {1, 2, 3, 1}));
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  // The position is kept so that the next search starts there: the statistics must come after the
  // optimal set, not merely somewhere in the report.
  const size_t optimal = report.find("Optimal Parameter Set");
  ASSERT_NE(optimal, std::string::npos);
  EXPECT_NE(report.find("Statistical Output", optimal), std::string::npos);
}

TEST_F(SCEUAE2E, ProcessesSearchApartWithFilesOfTheirOwn) {
  VOR_REQUIRE_MPI();
  // ModelSubdir gives each process a model folder of its own, so that parallel runs do not
  // overwrite each other's params.in.
  WriteInput("BeginSCEUA\nBudget 200\nEndSCEUA\n", 3, "ModelSubdir run");
  Write("vorIn.txt", vortest::DdsLeastSquares(Read("vorIn.txt"), {1, 2, 3, 1}));
  auto r = RunMpi(3);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Process 0 keeps the plain file names and the others put their number before the extension. The
  // main reports differ in this: they carry a number for process 0 too.
  const char* controls[] = {"sce.in", "sce1.in", "sce2.in"};
  const char* outs[] = {"sce.out", "sce1.out", "sce2.out"};
  const char* traces[] = {"getpnt.txt", "getpnt1.txt", "getpnt2.txt"};
  for (int p = 0; p < 3; p++) {
    SCOPED_TRACE(p);
    // Each process records its own seed, the common one plus its number.
    EXPECT_EQ(Lines(Read(controls[p]))[0],
              "200  5  0.010000  1  " + std::to_string(4321 + p) + "  1");
    EXPECT_TRUE(Has(Read(outs[p]), "*** PRINT THE FINAL PARAMETER ESTIMATE"));
    EXPECT_TRUE(Exists(traces[p]));
    const std::string report = Read("VorOutput" + std::to_string(p) + ".txt");
    const size_t optimal = report.find("Optimal Parameter Set");
    ASSERT_NE(optimal, std::string::npos);
    EXPECT_NE(report.find("Statistical Output", optimal), std::string::npos);
  }
  // Different seeds must lead to different samples; equal records would mean that two processes
  // had repeated the same search.
  EXPECT_NE(Read("VorModel0.txt"), Read("VorModel1.txt"));
}

}  // namespace
