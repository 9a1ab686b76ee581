// The constrained design objectives run through the deliverable: penalties
// of every constraint kind under every penalty method, the per-evaluation
// logs, the response-variable record columns, the design summaries of the
// main report, and DDS searches that find a constrained optimum.
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::RunFixture;

// One line of the evaluation log: the cost before any penalty, the total penalty, and the value
// the penalty method makes of the two.
struct Row {
  double cost, penalty, adjusted;
};

// Parses the log after checking its header. Lines that do not give three numbers are dropped
// without a failure, so callers must compare the number of rows with the number of runs they
// expect.
std::vector<Row> LogRows(const std::string& text) {
  std::vector<Row> rows;
  std::vector<std::string> lines = Lines(text);
  EXPECT_FALSE(lines.empty());
  // EXPECT does not leave the function, so this return is what keeps lines[0] from being read on
  // an empty log.
  if (lines.empty()) return rows;
  EXPECT_EQ(lines[0], "True Cost \tPenalty \tAdjusted Cost");
  for (size_t i = 1; i < lines.size(); i++) {
    Row r{};
    if (std::sscanf(lines[i].c_str(), "%lf %lf %lf", &r.cost, &r.penalty, &r.adjusted) == 3)
      rows.push_back(r);
  }
  return rows;
}

// Objective column of the record lines of "VorModel0.txt".
std::vector<std::vector<double>> RecordLines(const std::string& text) {
  // Keeps every leading number of a line, not the objective alone: index 0 is the run, 1 the
  // objective, and the response variables and parameters follow.
  std::vector<std::vector<double>> rows;
  for (const std::string& line : Lines(text)) {
    // Only record lines start with a digit, which drops the header; the empty test must come first
    // because line[0] is read next.
    if (line.empty() || line[0] < '0' || line[0] > '9') continue;
    std::istringstream in(line);
    std::vector<double> values;
    double v;
    while (in >> v) values.push_back(v);
    rows.push_back(values);
  }
  return rows;
}

void ExpectClose(double actual, double expected, const std::string& what) {
  // The tolerance is relative above 1 and absolute below it, so an expected 0 can still be met:
  // 123.75 allows about 1.2e-3, while 0 allows 1e-5.
  EXPECT_NEAR(actual, expected, 1e-5 * std::fmax(1.0, std::fabs(expected))) << what;
}

// Expected objective for an upper-case method name; a name other than APM or MPM is taken as
// exponential. For cost 11 and penalty 10.25, APM gives 21.25, MPM gives 11 * 11.25 = 123.75 and
// EPM gives 11 * exp(10.25).
double Adjusted(double c, double p, const std::string& method) {
  // Without a violation the cost must pass through unchanged. The formulas below would not do that
  // for a negative cost, since fmax(c, 0) turns it into 0.
  if (p == 0.0) return c;
  if (method == "APM") return c + p;
  if (method == "MPM") return std::fmax(c, p) * (p + 1.0);
  return std::fmax(c, p) * std::exp(p);
}

// Distance of q outside [lower, upper], with both limits counted as inside: for [2, 3], 5 gives 2,
// -1 gives 3, and 3 itself gives 0.
double Viol(double q, double lower, double upper) {
  double v = 0.0;
  if (lower > q) v = std::fabs(q - lower);
  if (q > upper) v = std::fabs(q - upper);
  return v;
}

class ConstrainedE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    // cost = (x-3)^2 + (y-1)^2 + 10, other = 100 - x*y, g = x - y.
    WriteScript("model.sh",
                "awk '/^x /{x=$2} /^y /{y=$2} END{printf \"cost %.12f\\nother %.12f\\n"
                "g %.12f\\n\", (x-3)^2+(y-1)^2+10, 100-x*y, x-y}' params.in > out.txt\n");
    // The script matches only the x and y lines, so the special line cannot change a result; it
    // lets a test read the special parameter's value back from params.in.
    Write("params.tpl", "x xval\ny yval\nspecial spval\n");
  }

  // Builds a complete input file for the script model. The tail goes after the GCOP block and
  // carries constraints, start sets or a search block, while params can be replaced to swap the
  // real parameters for integer ones. C and G are flagged for the record file and C2 is not.
  static std::string GcopInput(const std::string& program, const std::string& method,
                               const std::string& tail,
                               const std::string& params =
                                   "BeginParams\nxval 1 -5 5 none none "
                                   "none\nyval 1 -5 5 none none none\n"
                                   "EndParams\n") {
    return "ProgramType " + program +
           "\nObjectiveFunction gcop\nModelExecutable ./model.sh\nRandomSeed 99\n"
           "BeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\n" +
           params +
           "BeginResponseVars\nC out.txt ; cost 0 2 ' ' yes\nC2 out.txt ; other 0 2\n"
           "G out.txt ; g 0 2 ' ' yes\nEndResponseVars\n"
           "BeginGCOP\nCostFunction C\nPenaltyFunction " +
           method + "\nEndGCOP\n" + tail;
  }
};

TEST_F(ConstrainedE2E, GcopPenaltiesOfEveryMethodMatchTheHandComputation) {
  // Capacity: conversion 5 on xval + yval in [2, 3]; general: conversion 0.5
  // on G in [-1, 0.5]. A quantity on a limit costs nothing.
  const std::string constraints =
      "BeginConstraints\ncap capacity 5 2 3 xval, yval,\ngen General 0.5 -1 0.5 G\n"
      "EndConstraints\n";
  // The sets cover both sides and the edges of the limits. (1, 1) has sum 2 and (1.5, 1) has
  // difference 0.5, both on a limit and free of penalty; (3, 2) costs 5 * 2 + 0.5 * 0.5 = 10.25,
  // and (-2, 1) costs 5 * 3 + 0.5 * 2 = 16.
  const double sets[][2] = {{1, 1}, {1.5, 1}, {3, 2}, {4, 0.5}, {-2, 1}, {0.5, 2.5}};
  std::string list = "BeginInitParams\n";
  for (const auto& s : sets) list += std::to_string(s[0]) + " " + std::to_string(s[1]) + "\n";
  list += "EndInitParams\n";
  // The lower-case mpm checks that the program ignores case in the method name; Adjusted compares
  // upper-case names only, hence the converted copy.
  for (const std::string method : {"APM", "mpm", "EPM"}) {
    SCOPED_TRACE(method);
    std::string upper = method;
    for (char& c : upper) c = static_cast<char>(std::toupper(c));
    // The special parameter names the constraint gen ahead of the block that defines it, so the
    // run also covers that order.
    Write("vorIn.txt", "BeginSpecialParams\nspval 7 BestConstraint upper gen\nEndSpecialParams\n" +
                           GcopInput("modelevaluation", method, constraints + list));
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    const std::vector<Row> rows = LogRows(Read("VorGcopOut.txt"));
    const auto records = RecordLines(Read("VorModel0.txt"));
    // These are asserts because the loop below indexes both lists up to 6.
    ASSERT_EQ(rows.size(), 6u);
    ASSERT_EQ(records.size(), 6u);
    for (size_t i = 0; i < 6; i++) {
      const double x = sets[i][0], y = sets[i][1];
      const double c = (x - 3) * (x - 3) + (y - 1) * (y - 1) + 10;
      const double p = 5 * Viol(x + y, 2, 3) + 0.5 * Viol(x - y, -1, 0.5);
      const double f = Adjusted(c, p, upper);
      const std::string what = "set " + std::to_string(i);
      ExpectClose(rows[i].cost, c, what);
      ExpectClose(rows[i].penalty, p, what);
      ExpectClose(rows[i].adjusted, f, what);
      // Run, objective, then the flagged response variables C and G, then
      // the parameters.
      ASSERT_EQ(records[i].size(), 6u) << what;
      // C2 lacks the yes flag, so three response variables give only two columns, and the
      // parameters start at index 4.
      ExpectClose(records[i][1], f, what);
      ExpectClose(records[i][2], c, what);
      ExpectClose(records[i][3], x - y, what);
      ExpectClose(records[i][4], x, what);
    }
    const std::vector<std::string> model = Lines(Read("VorModel0.txt"));
    // rfind with position 0 can match only at the start of the line, which makes this a test of
    // the prefix.
    EXPECT_EQ(model[0].rfind("Run   obj.function   C             G             xval", 0), 0u)
        << model[0];

    const std::string report = Read("VorOutput0.txt");
    EXPECT_NE(report.find("Objective Function     : GCOP\n"), std::string::npos);
    EXPECT_NE(report.find("Number of Resp. Vars        : 3\n"
                          "Number of Tied Resp. Vars   : 0\n"
                          "Number of Constraints       : 2\n"),
              std::string::npos)
        << report;
    const char* names[] = {"Additive Penalty Method (APM)", "Multiplicative Penalty Method (MPM)",
                           "Exponential Penalty Method (EPM)"};
    const int index = upper == "APM" ? 0 : (upper == "MPM" ? 1 : 2);
    EXPECT_NE(report.find(std::string("Penalty Method              : ") + names[index]),
              std::string::npos);
    EXPECT_EQ(Read("VorErrors0.txt").find("not available"), std::string::npos);
  }
}

TEST_F(ConstrainedE2E, TiedResponseVariablesServeAsCostAndConstraint) {
  // T = C + 10 G costs; L = 2 G + 1 must stay in [-1, 2].
  std::string input = GcopInput("modelevaluation", "APM",
                                "BeginTiedRespVars\nT 2 C G wsum 1 10\nL 1 G linear 2 1\n"
                                "EndTiedRespVars\nBeginConstraints\nlim general 3 -1 2 L\n"
                                "EndConstraints\nBeginInitParams\n1 1\n4 2\n0 3\nEndInitParams\n");
  // 15 is the length of "CostFunction C\n" with its line end; the helper fixes C as the cost, so
  // the tied variable T has to be patched in.
  input.replace(input.find("CostFunction C\n"), 15, "CostFunction T\n");
  Write("vorIn.txt", input);
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const double sets[][2] = {{1, 1}, {4, 2}, {0, 3}};
  const std::vector<Row> rows = LogRows(Read("VorGcopOut.txt"));
  ASSERT_EQ(rows.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    const double x = sets[i][0], y = sets[i][1];
    // Set (4, 2) has C = 12 and G = 2, so T = 32 and L = 5; L is 3 over its limit, the penalty is
    // 9 and the adjusted cost 41. Set (0, 3) gives T = -7, so a negative cost is covered as well.
    const double t = (x - 3) * (x - 3) + (y - 1) * (y - 1) + 10 + 10 * (x - y);
    const double p = 3 * Viol(2 * (x - y) + 1, -1, 2);
    ExpectClose(rows[i].cost, t, "cost " + std::to_string(i));
    ExpectClose(rows[i].penalty, p, "penalty " + std::to_string(i));
    ExpectClose(rows[i].adjusted, t + p, "adjusted " + std::to_string(i));
  }
  EXPECT_NE(Read("VorOutput0.txt").find("Number of Tied Resp. Vars   : 2\n"), std::string::npos);
}

// Each case pairs an input with a message and an exit status: 1 where the run must end on the
// fault, 0 where it logs the message and carries on. The input is spelled out here instead of
// coming from GcopInput because the GCOP block itself varies.
TEST_F(ConstrainedE2E, GcopInputErrorsAndWarnings) {
  struct Case {
    std::string gcop, constraints, message;
    int status;
  } cases[] = {
      {"PenaltyFunction apm\n", "", "No Cost Function was defined", 1},
      {"CostFunction Nope\n", "", "GCOP::InitFromFile(): CostFunction |Nope| is not a response", 1},
      {"CostFunction C\nPenaltyFunction quad\nWhatever 1\n", "",
       "GCOP::InitFromFile() invalid Penalty Function: |quad|", 0},
      {"CostFunction C\nWhatever 1\n", "", "GCOP::InitFromFile(): unknown token |Whatever 1|", 0},
      {"CostFunction C\n", "BeginConstraints\ndd drawdown 1 0 1 G\nEndConstraints\n",
       "GCOP::InitConstrints() unknown type |drawdown|", 0},
      {"CostFunction C\n", "BeginConstraints\nc1 capacity 1 0 1 xval, zval\nEndConstraints\n",
       "CapacityConstraint, unknown parameter : |zval|", 1},
      {"CostFunction C\n", "BeginConstraints\nc1 capacity 1 0 1 xval yval\nEndConstraints\n",
       "GCOP::InitConstraints() : Unexpected end of input", 1},
      {"CostFunction C\n", "BeginConstraints\nc1 capacity 1 0\nEndConstraints\n",
       "GCOP::InitConstraints() : Unexpected end of input", 1},
      {"CostFunction C\n", "BeginConstraints\ng1 general 1 0 1 Q\nEndConstraints\n",
       "GCOP::InitConstraints() unknown response variable |Q|", 1},
      {"CostFunction C\n", "", "No constraints specified.", 0},
  };
  for (const Case& c : cases) {
    Write("vorIn.txt",
          "ProgramType modelevaluation\nObjectiveFunction gcop\nModelExecutable ./model.sh\n"
          "BeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\n"
          "BeginParams\nxval 1 -5 5 none none none\nyval 1 -5 5 none none none\nEndParams\n"
          "BeginResponseVars\nC out.txt ; cost 0 2\nG out.txt ; g 0 2\nEndResponseVars\n"
          "BeginGCOP\n" +
              c.gcop + "EndGCOP\n" + c.constraints + "BeginInitParams\n1 1\nEndInitParams\n");
    // All cases share one folder, so a report left by the previous case could satisfy the search
    // for this message. Removing a file that does not exist does no harm, as the result is
    // ignored.
    std::remove(Path("VorErrors0.txt").c_str());
    auto r = RunSerial();
    // EXPECT rather than ASSERT lets the remaining cases run after one has failed.
    EXPECT_EQ(r.status, c.status) << c.message << r.out;
    EXPECT_NE(Read("VorErrors0.txt").find(c.message), std::string::npos) << c.message << "\n"
                                                                         << Read("VorErrors0.txt");
  }
}

// A constraint number that is no number, is not finite or (a conversion
// factor) would reward a violation ends the run before the first model run.
TEST_F(ConstrainedE2E, GcopConstraintNumbersNoConstraintCanMeanAreRefused) {
  const struct {
    // The message must name the constraint, the field at fault and the text as it was typed. 1e999
    // is a well-formed number too large for a double, so it is reported as not finite, whereas
    // none and abc are reported as not numbers.
    std::string constraint, message;
  } cases[] = {
      {"g1 general 1 none 1 G",
       "GCOP::InitConstraints() constraint |g1|, lower limit: |none| is "
       "not a number"},
      {"g1 general 1 0 nan G",
       "GCOP::InitConstraints() constraint |g1|, upper limit: |nan| is "
       "not a finite number"},
      {"g1 general -2 0 1 G",
       "GCOP::InitConstraints() constraint |g1|, conversion factor: |-2| "
       "must be at least 0"},
      {"c1 capacity 1 1e999 2 xval",
       "GCOP::InitConstraints() constraint |c1|, lower limit: "
       "|1e999| is not a finite number"},
      {"c1 capacity abc 0 2 xval",
       "GCOP::InitConstraints() constraint |c1|, conversion factor: "
       "|abc| is not a number"},
  };
  for (const auto& c : cases) {
    Write("vorIn.txt",
          "ProgramType modelevaluation\nObjectiveFunction gcop\nModelExecutable ./model.sh\n"
          "BeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\n"
          "BeginParams\nxval 1 -5 5 none none none\nyval 1 -5 5 none none none\nEndParams\n"
          "BeginResponseVars\nC out.txt ; cost 0 2\nG out.txt ; g 0 2\nEndResponseVars\n"
          "BeginGCOP\nCostFunction C\nEndGCOP\nBeginConstraints\n" +
              c.constraint + "\nEndConstraints\nBeginInitParams\n1 1\nEndInitParams\n");
    std::remove(Path("VorErrors0.txt").c_str());
    // The log must go too: the check at the end of the loop takes its absence as proof that this
    // case ended before an evaluation was logged.
    std::remove(Path("VorGcopOut.txt").c_str());
    auto r = RunSerial();
    EXPECT_EQ(r.status, 1) << c.message << r.out;
    EXPECT_NE(Read("VorErrors0.txt").find(c.message), std::string::npos) << c.message << "\n"
                                                                         << Read("VorErrors0.txt");
    EXPECT_FALSE(Exists("VorGcopOut.txt")) << c.constraint;
  }
}

TEST_F(ConstrainedE2E, DdsFindsTheConstrainedOptimum) {
  // Unconstrained the cost is least at (3, 1); x <= y moves the optimum to
  // (2, 2), cost 12. The special parameter follows G at the best point.
  const std::string constraints =
      "BeginConstraints\nxy general 100 -10 0 G\nEndConstraints\n"
      "BeginSpecialParams\nspval 7 BestConstraint upper xy\nEndSpecialParams\n";
  // On whole numbers, breaking x <= y violates the limit by at least 1 and so costs at least 100,
  // while the free optimum (3, 1) saves only 12 - 10 = 2. The search therefore cannot gain by
  // leaving the allowed region.
  Write("vorIn.txt", GcopInput("discretedds", "APM",
                               constraints + "BeginDiscreteDDSAlg\nMaxIterations 150\n"
                                             "EndDiscreteDDSAlg\n",
                               "BeginIntegerParams\nxval 0 -5 5\nyval 0 -5 5\n"
                               "EndIntegerParams\n"));
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  const size_t opt = report.find("Optimal Parameter Set");
  ASSERT_NE(opt, std::string::npos) << report;
  double f = 0, x = 0, y = 0;
  // A blank in the format matches any run of blanks, so the padding of names in the report does
  // not matter. Starting at the heading keeps earlier text of the report out of the match.
  ASSERT_EQ(std::sscanf(report.c_str() + opt,
                        "Optimal Parameter Set\nObjective Function : %lf\nxval : %lf\nyval : %lf",
                        &f, &x, &y),
            3)
      << report.substr(opt);
  // Exact comparison works here because the parameters are integers and the cost 1 + 1 + 10 is a
  // whole number.
  EXPECT_EQ(f, 12.0);
  EXPECT_EQ(x, 2.0);
  EXPECT_EQ(y, 2.0);
  // The summary of constraints shows the header and the row of the optimum.
  EXPECT_NE(report.find("\nSummary of Constraints\n"
                        "Name           Violation      Penalty        \n"
                        "xy            0.000000E+00  0.000000E+00  \n"),
            std::string::npos)
      << report;
  // The best G is 0, at the upper limit 0, so the special value is 0.
  const std::string in = Read("params.in");
  // Each model run is given its parameters through this file, so after the search it shows the
  // values of the last run; the 8 added below skips the label with its blank.
  const size_t at = in.find("special ");
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(std::atof(in.c_str() + at + 8), 0.0) << in;

  // Continuous DDS under the multiplicative method with xval <= 2: the
  // optimum is (2, 1), cost 11.
  Write("vorIn.txt", GcopInput("dds", "MPM",
                               "BeginConstraints\nxmax capacity 100 -10 2 xval\nEndConstraints\n"
                               "BeginDDSAlg\nMaxIterations 400\nEndDDSAlg\n"));
  // Just past the limit the factor p + 1 already outweighs the lower cost: at x = 2.01 the penalty
  // is 1 and the objective about 10.98 * 2 = 21.96, against 11 on the limit.
  r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report2 = Read("VorOutput0.txt");
  const size_t opt2 = report2.rfind("Optimal Parameter Set");
  ASSERT_EQ(std::sscanf(report2.c_str() + opt2,
                        "Optimal Parameter Set\nObjective Function : %lf\nxval : %lf\nyval : %lf",
                        &f, &x, &y),
            3);
  // A continuous random search comes near the limit without having to land on it. The tolerances
  // fit each other: x = 1.95 with y = 1 costs 1.05^2 + 10, about 11.10.
  EXPECT_NEAR(x, 2.0, 0.05);
  EXPECT_NEAR(y, 1.0, 0.05);
  EXPECT_NEAR(f, 11.0, 0.1);
}

// Both programs must turn the objective down with a message on their output and still exit with
// status 0; the missing log shows that no evaluation was recorded.
TEST_F(ConstrainedE2E, LeastSquaresProgramsRefuseTheObjective) {
  for (const char* program : {"levenberg-marquardt", "gml-ms"}) {
    Write("vorIn.txt", GcopInput(program, "APM", ""));
    auto r = RunSerial();
    EXPECT_EQ(r.status, 0) << program;
    EXPECT_NE(r.out.find("can only be used for regression."), std::string::npos) << r.out;
    EXPECT_FALSE(Exists("VorGcopOut.txt")) << program;
  }
}

TEST_F(ConstrainedE2E, ProcessesKeepLogsOfTheirOwn) {
  VOR_REQUIRE_MPI();
  // The model's output appears at once, so a process never reads half a file.
  WriteScript("model.sh",
              "awk '/^x /{x=$2} /^y /{y=$2} END{printf \"cost %.12f\\nother 1\\ng %.12f\\n\", "
              "(x-3)^2+(y-1)^2+10, x-y}' params.in > out.$$ && mv out.$$ out.txt\n");
  // The 12 iterations are a budget for each process, not one shared by the two, as the row counts
  // below require.
  const std::string search = "BeginDDSAlg\nMaxIterations 12\nEndDDSAlg\n";
  // Run folders: each process writes the plain name in its own folder.
  Write("vorIn.txt", "ModelSubdir run\n" + GcopInput("dds", "APM", search));
  auto r = RunMpi(2);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // A log in the top folder would mean that a process wrote outside its own run folder, where two
  // processes could overwrite or mix their lines.
  EXPECT_FALSE(Exists("VorGcopOut.txt"));
  for (const char* name : {"run0/VorGcopOut.txt", "run1/VorGcopOut.txt"}) {
    // The budget plus the final run at the best set.
    EXPECT_EQ(LogRows(Read(name)).size(), 13u) << name;
  }
}

}  // namespace
