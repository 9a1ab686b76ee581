// The pump-and-treat objective run through the deliverable: the penalties of
// the drawdown, hydraulic-gradient, particle-capture and capacity constraints
// on a pumping-rate design, the plume and well input, and a priced well
// field whose cost breakdown and well table are recomputed here.
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::RunFixture;

// One data row of "VorPatoOut.txt". Under the additive penalty method the adjusted cost is cost
// plus penalty, which the pumping-rate test checks row by row.
struct Row {
  double cost, penalty, adjusted;
};

// Reads the cost log: the first line must be the exact header, and lines that do not start with
// three numbers are dropped without a failure. Callers therefore check the row count before they
// index the result.
std::vector<Row> LogRows(const std::string& text) {
  std::vector<Row> rows;
  const std::vector<std::string> lines = Lines(text);
  EXPECT_FALSE(lines.empty());
  // EXPECT_FALSE only records the failure and carries on, so an empty log has to return here
  // before lines[0] is read.
  if (lines.empty()) return rows;
  EXPECT_EQ(lines[0], "True Cost \tPenalty \tAdjusted Cost");
  for (size_t i = 1; i < lines.size(); i++) {
    Row r{};
    if (std::sscanf(lines[i].c_str(), "%lf %lf %lf", &r.cost, &r.penalty, &r.adjusted) == 3)
      rows.push_back(r);
  }
  return rows;
}

// Picks the objective values out of the model record. A line counts only if its first character is
// a digit and it starts with an integer and a number, which passes over headings and indented
// text. The run number is parsed but not kept.
std::vector<double> Objectives(const std::string& text) {
  std::vector<double> objs;
  for (const std::string& line : Lines(text)) {
    int run;
    double f;
    if (!line.empty() && line[0] >= '0' && line[0] <= '9' &&
        std::sscanf(line.c_str(), "%d %lf", &run, &f) == 2)
      objs.push_back(f);
  }
  return objs;
}

// The tolerance is relative for large values and absolute below 1: an expected 195 may be off by
// 0.00195, an expected 0 by 0.00001. Without the floor of 1, an expected 0 would demand an exact
// match.
void ExpectClose(double actual, double expected, const std::string& what) {
  EXPECT_NEAR(actual, expected, 1e-5 * std::fmax(1.0, std::fabs(expected))) << what;
}

// Distance of q from the range [lower, upper], 0 on the bounds and between them. With the drawdown
// limits -9.5 and -9, a drawdown of -8 gives 1 and one of -13 gives 3.5.
double Viol(double q, double lower, double upper) {
  double v = 0.0;
  if (lower > q) v = std::fabs(q - lower);
  if (q > upper) v = std::fabs(q - upper);
  return v;
}

// Squared distance from (x, y) to the square [0, 4] x [0, 4]; 0 inside.
double SquareViolation(double x, double y) {
  // At most one of -x and x - 4 is positive, so the outer maximum leaves the overshoot on one
  // side: x = 6 gives 2, x = -3 gives 3, x = 2 gives 0.
  const double dx = std::fmax(0.0, std::fmax(-x, x - 4.0));
  const double dy = std::fmax(0.0, std::fmax(-y, y - 4.0));
  return dx * dx + dy * dy;
}

// The format must take exactly one double. Text beyond 127 characters would be cut off by
// snprintf.
std::string Fmt(const char* format, double value) {
  char text[128];
  std::snprintf(text, sizeof(text), format, value);
  return text;
}

// Lines of the report from the heading on, up to the next empty line.
std::vector<std::string> Block(const std::string& report, const std::string& heading) {
  std::vector<std::string> lines;
  // The newlines on both sides make the heading match a whole line only, and rfind takes its last
  // occurrence in the report. A heading on the very first line would not be found.
  const size_t at = report.rfind("\n" + heading + "\n");
  EXPECT_NE(at, std::string::npos) << heading << "\n" << report;
  if (at == std::string::npos) return lines;
  // The 2 skips the newline before the heading and the one after it, so the block starts on the
  // line below the heading.
  for (const std::string& l : Lines(report.substr(at + heading.size() + 2))) {
    if (l.empty()) break;
    lines.push_back(l);
  }
  return lines;
}

// Gives each test a template with five parameters. The lower-case labels stay in "params.in" and
// are what the awk models search for; the upper-case names are replaced by the parameter values.
class PumpAndTreatE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    Write("params.tpl", "q1 Q1\nq2 Q2\nq3 Q3\nx XW\ny YW\n");
  }
};

// Two plumes with a purpose each. "sq" is the square [0, 4] x [0, 4] with a malformed line among
// its vertices; "tiny" has only two vertices, which is accepted until a partcap constraint names
// it.
const char* kSquarePlume =
    "BeginPlumeGeometry\nPlumeName sq\nBeginPlumeCoords\n0 0\n4 0\noops\n4 4\n0 4\n"
    "EndPlumeCoords\nPlumeName tiny\nBeginPlumeCoords\n1 1\n2 2\nEndPlumeCoords\n"
    "EndPlumeGeometry\n";

// Builds a complete input for a pumping-rate design. constraints is a whole section or empty; sets
// holds one line per evaluation with values for Q1, Q2, Q3, XW and YW, each ending in a newline.
// The error tests search this text for exact pieces and replace them, so a change of wording here
// must be carried over to their from strings.
std::string RateInput(const std::string& constraints, const std::string& sets) {
  return std::string(
             "ProgramType modelevaluation\nObjectiveFunction pato\nModelExecutable ./model.sh\n"
             "BeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\n"
             "BeginParams\nQ1 0 -50 100 none none none\nQ2 0 -50 100 none none none\n"
             "Q3 0 -50 100 none none none\nXW 1 0 10 none none none\n"
             "YW 1 0 10 none none none\nEndParams\n"
             "BeginPumpAndTreat\nCostFunction PumpRate\nPenaltyFunction APM\n"
             "OnOffThreshold 1\nExtRateCF 2\nMyInjRateCF 1\nEndPumpAndTreat\n") +
         kSquarePlume +
         "BeginResponseVars\nH1 out.txt ; h1 0 2 ' ' yes\nH2 out.txt ; h2 0 2\n"
         "PX out.txt ; px 0 2\nPY out.txt ; py 0 2\nEndResponseVars\n" +
         constraints +
         "BeginCandidateWells\nW1 XW YW Q1\nW2 XW YW Q2\nEndCandidateWells\n"
         "BeginInitParams\n" +
         sets + "EndInitParams\n";
}

TEST_F(PumpAndTreatE2E, PenaltiesOfEveryConstraintKindOnAPumpingRateDesign) {
  // The heads and the particle position are linear in the two rates, so the test can work out each
  // constraint by hand: h1 = 10 - 0.1 q1, h2 = 8 - 0.05 q2, and the particle ends at (q1/10,
  // q2/10).
  WriteScript("model.sh",
              "awk '/^q1 /{a=$2} /^q2 /{b=$2} END{printf \"h1 %.12f\\nh2 %.12f\\npx %.12f\\n"
              "py %.12f\\n\", 10-0.1*a, 8-0.05*b, a/10, b/10}' params.in > out.txt\n");
  const std::string constraints =
      "BeginConstraints\ndd Drawdown 2 -9.5 -9 H1\nhg hydgrad 3 0 1.5 H1 H2\n"
      "pc partcap 4 PX PY sq\ncap capacity 0.1 0 120 Q1,Q2\nEndConstraints\n";
  // Rates inside the off band become 0; a rate of exactly the threshold
  // stays, and the well is still off.
  const double sets[][2] = {{20, 30}, {60, 20}, {-30, 80}, {0.5, 50}, {1, 45}, {95, -2}};
  std::string list;
  for (const auto& s : sets) list += std::to_string(s[0]) + " " + std::to_string(s[1]) + " 0 1 1\n";
  Write("vorIn.txt", RateInput(constraints, list));
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  const std::vector<Row> rows = LogRows(Read("VorPatoOut.txt"));
  const std::vector<double> objs = Objectives(Read("VorModel0.txt"));
  ASSERT_EQ(rows.size(), 6u);
  ASSERT_EQ(objs.size(), 6u);
  // Set 1 has rates 60 and 20, so the cost is 160. The heads are 4 and 7: the drawdown -4 misses
  // its limit by 5 (penalty 10) and the gradient -3 misses by 3 (penalty 9). The particle at (6,
  // 2) lies 2 outside the square (penalty 4 x 4 = 16). The penalty is 35 and the objective 195.
  for (size_t i = 0; i < 6; i++) {
    double q1 = sets[i][0], q2 = sets[i][1];
    // The comparison is strict, as in the off band: 0.5 becomes 0 while 1 stays 1. The heads below
    // use the changed rate, so the program has to zero it before the model runs.
    if (std::fabs(q1) < 1) q1 = 0;
    if (std::fabs(q2) < 1) q2 = 0;
    double cost = 0;
    // Extraction costs 2 per unit of rate and injection 1. A rate from -1 to 1 costs nothing, so
    // the rate of 1 in set 4 still moves the head but adds no cost.
    for (double q : {q1, q2}) cost += (q > 1) ? 2 * q : ((q < -1) ? -q : 0);
    const double h1 = 10 - 0.1 * q1, h2 = 8 - 0.05 * q2;
    // Initial values of response variables stay 0, so the drawdown is -h1.
    const double p = 2 * Viol(0 - h1, -9.5, -9) + 3 * Viol(h1 - h2, 0, 1.5) +
                     4 * SquareViolation(q1 / 10, q2 / 10) + 0.1 * Viol(q1 + q2, 0, 120);
    const std::string what = "set " + std::to_string(i);
    ExpectClose(rows[i].cost, cost, what);
    ExpectClose(rows[i].penalty, p, what);
    ExpectClose(rows[i].adjusted, cost + p, what);
    ExpectClose(objs[i], cost + p, what);
  }

  const std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("Objective Function     : PATO\n"), std::string::npos);
  // The plume count of 2 includes "tiny", although no constraint here uses it.
  EXPECT_NE(report.find("Number of Resp. Vars   : 4\n"
                        "Number of Constraints  : 4\n"
                        "Max. Number of Wells   : 2\n"
                        "Number of Plumes       : 2\n"
                        "Cost Function          : Minimize Total Q\n"
                        "Penalty Method         : Additive Penalty Method (APM)\n"),
            std::string::npos)
      << report;
  const std::string errors = Read("VorErrors0.txt");
  // The vertex line without two numbers is skipped, not read as a vertex.
  EXPECT_NE(errors.find("COULDN'T PARSE INPUT"), std::string::npos) << errors;
  EXPECT_NE(errors.find("PATO::InitPlumes() plume |sq|: expected two coordinates, got |oops|"),
            std::string::npos)
      << errors;
  // The input has no lookup table section, and the notice appears even though this cost function
  // does not price pumps.
  EXPECT_NE(errors.find("Using default lookup table for pump costs."), std::string::npos);
}

// Each case changes one place of an otherwise valid input. Status 1 means the run is refused,
// status 0 that the problem is only reported and the run goes on; both must leave the message in
// the error report.
TEST_F(PumpAndTreatE2E, InputErrorsAndWarnings) {
  WriteScript("model.sh", "printf 'h1 1\\nh2 1\\npx 1\\npy 1\\n' > out.txt\n");
  struct Case {
    std::string from, to, message;
    int status;
  } cases[] = {
      {"EndConstraints", "pt partcap 1 PX PY tiny\nEndConstraints",
       "PATO::InitConstraints() plume |tiny| has 2 vertices, at least 3 are needed", 1},
      {"EndConstraints", "pt partcap 1 PX PY round\nEndConstraints",
       "PATO::InitConstraints() unknown plume name |round|", 1},
      {"EndConstraints", "x1 circle 1 PX\nEndConstraints",
       "PATO::InitConstrints() unknown type |circle|", 0},
      {"EndConstraints", "h hydgrad 1 0 1 H1 H9\nEndConstraints",
       "PATO::InitConstraints() unknown response variable |H9|", 1},
      {"W2 XW YW Q2", "W2 XW YW Q9", "PATO::InitWells(), unknown parameter : |Q9|", 1},
      {"CostFunction PumpRate", "CostFunction Cheapest",
       "PATO::InitFromFile() invalid Cost Function: |cheapest|", 0},
      {"PenaltyFunction APM", "PenaltyFunction Square",
       "PATO::InitFromFile() invalid Penalty Function: |square|", 0},
      {"OnOffThreshold 1", "OnOffThreshold 1\nPumps 3",
       "PATO::InitFromFile(): unknown token |Pumps 3|", 0},
      {"PlumeName tiny\n", "PlumeName tiny\n1 1\n",
       "PATO::InitPlumes() expected BeginPlumeCoords, got |1 1|", 0},
      {"BeginPumpAndTreat", "", "Missing token BeginPumpAndTreat", 1},
      // With a cost function other than pumprate a well needs its head.
      {"CostFunction PumpRate", "CostFunction OpCost",
       "PATO::InitWells() unknown response variable ||", 1},
  };
  for (const Case& c : cases) {
    // The empty constraints section is there to give the cases an "EndConstraints" to insert their
    // line before.
    std::string input = RateInput("BeginConstraints\nEndConstraints\n", "1 1 0 1 1\n");
    const size_t at = input.find(c.from);
    // Stops if the piece to replace is no longer in the input; the case would otherwise run on
    // unchanged input.
    ASSERT_NE(at, std::string::npos) << c.from;
    input.replace(at, c.from.size(), c.to);
    Write("vorIn.txt", input);
    // The cases share one folder, so the old report is removed to keep a message of an earlier
    // case from satisfying this one.
    std::remove(Path("VorErrors0.txt").c_str());
    auto r = RunSerial();
    EXPECT_EQ(r.status, c.status) << c.message << r.out;
    EXPECT_NE(Read("VorErrors0.txt").find(c.message), std::string::npos) << c.message << "\n"
                                                                         << Read("VorErrors0.txt");
  }
  // Wells whose surface or base is neither a response variable nor a number.
  WriteScript("model.sh", "printf 'h1 1\\nh2 1\\npx 1\\npy 1\\n' > out.txt\n");
  // The operating cost needs head, surface and base of each well. W1 shows the accepted forms, a
  // number with an exponent and a response variable; W2 has "hill", which is neither. The lengths
  // 21 and 23 are those of the replaced texts and must change with them.
  std::string input = RateInput("", "1 1 0 1 1\n");
  input.replace(input.find("CostFunction PumpRate"), 21, "CostFunction opcost");
  input.replace(input.find("W1 XW YW Q1\nW2 XW YW Q2"), 23,
                "W1 XW YW Q1 H1 12.5e1 H2\nW2 XW YW Q2 H1 hill 3");
  Write("vorIn.txt", input);
  auto r = RunSerial();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(
      Read("VorErrors0.txt")
          .find("PATO::InitWells() unknown response variable or invalid number format |hill|"),
      std::string::npos)
      << Read("VorErrors0.txt");
}

// A number that no item can mean ends the run before the first model run,
// with one line naming the item and the value: a vertex at no finite place
// would make every objective no number.
TEST_F(PumpAndTreatE2E, NumbersNoItemCanMeanAreRefused) {
  // The outputs are constant because only the reading of the input matters here.
  WriteScript("model.sh", "printf 'h1 1\\nh2 1\\npx 1\\npy 1\\n' > out.txt\n");
  struct Case {
    std::string from, to, message;
  } cases[] = {
      {"BeginPlumeCoords\n0 0\n", "BeginPlumeCoords\nnan 0\n",
       "PATO::InitPlumes() plume |sq|, vertex 1: |nan| is not a finite number"},
      {"4 4\n0 4\n", "4 4\n0 -inf\n",
       "PATO::InitPlumes() plume |sq|, vertex 4: |-inf| is not a finite number"},
      {"OnOffThreshold 1", "TimeFrame -5", "TimeFrame: |-5| must be at least 0"},
      {"OnOffThreshold 1", "InterestRate abc", "InterestRate: |abc| is not a number"},
      {"OnOffThreshold 1", "OnOffThreshold nan", "OnOffThreshold: |nan| is not a finite number"},
      {"ExtRateCF 2", "ExtRateCF -2", "ExtRateCF: |-2| must be at least 0"},
      {"EndPumpAndTreat\n", "TreatOpExpon 1e999\nEndPumpAndTreat\n",
       "TreatOpExpon: |1e999| is not a finite number"},
      {"EndPumpAndTreat\n",
       "EndPumpAndTreat\nBeginLookupTable\n0 40 0 50 1800\n40 100 0 nan 2400\nEndLookupTable\n",
       "PATO::InitLookupTable() row 2, maximum lift: |nan| is not a finite number"},
      {"EndPumpAndTreat\n", "EndPumpAndTreat\nBeginLookupTable\n0 40 0 50 cheap\nEndLookupTable\n",
       "PATO::InitLookupTable() row 1, cost: |cheap| is not a number"},
      {"EndConstraints", "dd drawdown 2 low -9 H1\nEndConstraints",
       "PATO::InitConstraints() constraint |dd|, lower limit: |low| is not a number"},
      {"EndConstraints", "pc partcap inf PX PY sq\nEndConstraints",
       "PATO::InitConstraints() constraint |pc|, conversion factor: |inf| is not a finite number"},
      {"EndConstraints", "cap capacity -0.1 0 120 Q1,Q2\nEndConstraints",
       "PATO::InitConstraints() constraint |cap|, conversion factor: |-0.1| must be at least 0"},
      {"EndConstraints", "hg hydgrad 3 0\nEndConstraints",
       "PATO::InitConstraints() constraint |hg| has no upper limit"},
  };
  for (const Case& c : cases) {
    std::string input = RateInput("BeginConstraints\nEndConstraints\n", "1 1 0 1 1\n");
    const size_t at = input.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    input.replace(at, c.from.size(), c.to);
    Write("vorIn.txt", input);
    std::remove(Path("VorErrors0.txt").c_str());
    // The cost log is removed as well, so its absence after the run shows that this case evaluated
    // no design.
    std::remove(Path("VorPatoOut.txt").c_str());
    auto r = RunSerial();
    EXPECT_EQ(r.status, 1) << c.message << r.out;
    EXPECT_NE(Read("VorErrors0.txt").find(c.message), std::string::npos) << c.message << "\n"
                                                                         << Read("VorErrors0.txt");
    EXPECT_FALSE(Exists("VorPatoOut.txt")) << c.message;
  }
  // Surface and base numbers of a well are finite.
  std::string input = RateInput("", "1 1 0 1 1\n");
  // 1e999 is too large for a double, which is why the expected message calls it not finite rather
  // than not a number.
  input.replace(input.find("CostFunction PumpRate"), 21, "CostFunction opcost");
  input.replace(input.find("W1 XW YW Q1\nW2 XW YW Q2"), 23,
                "W1 XW YW Q1 H1 12.5e1 H2\nW2 XW YW Q2 H1 10 1e999");
  Write("vorIn.txt", input);
  auto r = RunSerial();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(Read("VorErrors0.txt")
                .find("PATO::InitWells() well |W2|, base: |1e999| is not a finite number"),
            std::string::npos)
      << Read("VorErrors0.txt");
}

// Costs of one well field recomputed from the optimal rates of the report.
struct Field {
  // Rates above the threshold extract and rates below its negative inject. Index i stands for well
  // W(i+1) in all four arrays.
  double q[3];
  double head[3], surf[3], base[3];
};

TEST_F(PumpAndTreatE2E, CostBreakdownAndWellTableOfThePricedOptimum) {
  // Heads fall with the well's own rate and with the total.
  WriteScript("model.sh",
              "awk '/^q1 /{a=$2} /^q2 /{b=$2} /^q3 /{c=$2} END{t=a+b+c; printf "
              "\"h1 %.12f\\nh2 %.12f\\nh3 %.12f\\ns1 120\\nb1 40\\n\", 100-0.5*a-0.1*t, "
              "100-0.5*b-0.1*t, 100-0.5*c-0.1*t}' params.in > out.txt\n");
  // With all wells off every cost is 0, so the capacity constraint (total rate at least 40, weight
  // 1000) is what makes pumping worthwhile. Integer rates can be read back from the report without
  // rounding loss, which the exact text comparisons below rely on. Surfaces and bases mix response
  // variables with plain numbers to cover both.
  Write("vorIn.txt",
        "ProgramType discretedds\nObjectiveFunction pato\nModelExecutable ./model.sh\n"
        "RandomSeed 7\nBeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\n"
        "BeginIntegerParams\nQ1 10 -20 60\nQ2 10 -20 60\nQ3 10 -20 60\nXW 1 0 10\nYW 2 0 10\n"
        "EndIntegerParams\n"
        "BeginPumpAndTreat\nCostFunction cap&op&treatcost\nPenaltyFunction APM\n"
        "OnOffThreshold 1\nFixedWellCF 1000\nDepthDepWellCF 10\nRateUCF 1\nLiftUCF 1\n"
        "ExtEnergyRate 0.01\nInjEnergyRate 0.02\nLaborRate 1\nAnalyticRate 2\nSampleFreq 4\n"
        "DisposalRate 0.5\nMaintFactor 0.1\nTimeFrame 12.7\nInterestRate 0.05\n"
        "TreatCapCoeff 100\nTreatCapExpon 0.6\nTreatOpCoeff 5\nTreatOpExpon 0.8\n"
        "EndPumpAndTreat\n"
        "BeginResponseVars\nH1 out.txt ; h1 0 2\nH2 out.txt ; h2 0 2\nH3 out.txt ; h3 0 2\n"
        "S1 out.txt ; s1 0 2\nB1 out.txt ; b1 0 2\nEndResponseVars\n"
        "BeginConstraints\ncap capacity 1000 40 1000 Q1, Q2, Q3\nEndConstraints\n"
        "BeginCandidateWells\nW1 XW YW Q1 H1 S1 B1\nW2 XW YW Q2 H2 110 50\n"
        "W3 XW YW Q3 H3 115.5 B1\nEndCandidateWells\n"
        "BeginDiscreteDDSAlg\nMaxIterations 120\nEndDiscreteDDSAlg\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");

  std::map<std::string, double> opt;
  for (const std::string& l : Block(report, "Optimal Parameter Set")) {
    char name[64];
    double v;
    // The width 63 leaves room for the terminator in name. Lines that are not a name, a colon and
    // a number are skipped.
    if (std::sscanf(l.c_str(), "%63s : %lf", name, &v) == 2) opt[name] = v;
  }
  // opt[...] would insert 0 for a missing name, so a block that gave no rates has to stop the test
  // before the costs are computed from zeros.
  ASSERT_EQ(opt.count("Q3"), 1u) << report;
  Field f{};
  const double total = opt["Q1"] + opt["Q2"] + opt["Q3"];
  for (int i = 0; i < 3; i++) {
    f.q[i] = opt["Q" + std::to_string(i + 1)];
    // The same formula as in the model script above; the two must change together. The same holds
    // for the surface 120 and base 40 that the script prints as s1 and b1.
    f.head[i] = 100 - 0.5 * f.q[i] - 0.1 * total;
  }
  f.surf[0] = 120, f.surf[1] = 110, f.surf[2] = 115.5;
  f.base[0] = 40, f.base[1] = 50, f.base[2] = 40;

  // The built-in pump table: rates in gallons per minute, lifts in feet.
  struct Pump {
    double r0, r1, l0, l1, cost;
  } pumps[] = {{0, 7, 0, 140, 1828},    {0, 7, 140, 240, 1981},  {0, 7, 240, 340, 2302},
               {0, 7, 340, 520, 2604},  {0, 7, 520, 800, 3409},  {7, 14, 0, 80, 1584},
               {7, 14, 80, 140, 1685},  {7, 14, 140, 220, 1955}, {7, 14, 220, 280, 2179},
               {7, 14, 280, 460, 2613}, {7, 14, 460, 600, 3000}, {7, 14, 600, 800, 4212}};
  auto pumpCost = [&](double rate, double lift) {
    double best = 66279;  // the most expensive row prices a pump outside every row
    for (const Pump& p : pumps) {
      // The factors convert the table's limits to the units of the rates and lifts. Limits are
      // inclusive on both ends, so a value on a shared edge matches two rows and takes the
      // cheaper. A rate of 20 at a lift of 30 falls in the first row (rates to 38.15, lifts to
      // 42.67) and costs 1828.
      if (p.r0 * 5.4496 <= rate && rate <= p.r1 * 5.4496 && p.l0 * 0.3048 <= lift &&
          lift <= p.l1 * 0.3048)
        best = std::fmin(best, p.cost);
    }
    return best;
  };

  // Present worth of a yearly payment of 1 over 12.7 years at 5 percent, about 9.24. The time
  // frame enters with its fraction, and both numbers repeat TimeFrame and InterestRate of the
  // input.
  const double v = (1 - std::pow(1.05, -12.7)) / 0.05;
  double drill = 0, pumpsCost = 0, qi = 0, qe = 0, ql = 0;
  int n = 0;
  // Wells that are off keep these zeros, which is what their table row must show.
  double wDrill[3] = {0, 0, 0}, wPump[3] = {0, 0, 0}, wEnergy[3] = {0, 0, 0};
  for (int i = 0; i < 3; i++) {
    const double q = f.q[i];
    const bool ext = q > 1, inj = q < -1;
    // A head above the surface needs no lifting, so the lift used for pricing stops at 0. The well
    // table further down prints the plain difference instead, which may be negative.
    const double lift = std::fmax(0.0, f.surf[i] - f.head[i]);
    const double depth = std::fmax(0.0, f.surf[i] - f.base[i]);
    if (!ext && !inj) continue;
    n++;
    wDrill[i] = 1000 + 10 * depth;
    drill += wDrill[i];
    // Only extraction wells pay for a pump and for lifting; an injection well pays energy by its
    // rate alone.
    if (ext) {
      wPump[i] = pumpCost(q, lift);
      pumpsCost += wPump[i];
      qe += q;
      if (lift > 0) {
        // The energy of a well is already multiplied by v, whereas the field's energy below is a
        // yearly amount that gets v later in items. The wells' values therefore add up to the
        // Energy Cost line.
        wEnergy[i] = v * 0.01 * q * lift;
        ql += q * lift;
      }
    } else {
      wEnergy[i] = v * 0.02 * -q;
      qi += -q;
    }
  }
  const double energy = 0.02 * qi + 0.01 * ql;
  // n is an int, so the 3.0 keeps the division real: two active wells give 110 x 0.816, about
  // 89.8, where n / 3 would give 0.
  const double labor = 110 * 1 * std::sqrt(n / 3.0);
  const double analytic = 10 * 2 * 4 * n;
  // Injected water is taken off the extracted water before disposal is paid: 40 extracted and 10
  // injected cost 15. More injection than extraction costs nothing rather than giving a credit.
  const double disposal = std::fmax(0.0, (qe - qi) * 0.5);
  const double maint = 0.30 * 0.1 * (drill + pumpsCost);
  // The order must match labels. Yearly costs are multiplied by v; drilling, pumps and treatment
  // capital are paid once and are not.
  const double items[9] = {v * labor,
                           v * energy,
                           v * analytic,
                           v * disposal,
                           v * maint,
                           drill,
                           pumpsCost,
                           100 * std::pow(qe, 0.6),
                           5 * std::pow(qe, 0.8) * v};
  const char* labels[9] = {"Labor Cost                 : ", "Energy Cost                : ",
                           "Analytic Cost              : ", "Disposal Cost              : ",
                           "Maintenance Cost           : ", "Drilling Cost              : ",
                           "Cost of Pumps              : ", "Treatment Capital Cost     : ",
                           "Treatment Operational Cost : "};
  std::vector<std::string> expected;
  double sum = 0;
  for (int i = 0; i < 9; i++) {
    expected.push_back(labels[i] + Fmt("%10.2lf", items[i]));
    // The sum uses the unrounded items, so the printed total can differ in the last digit from the
    // sum of the printed lines.
    sum += items[i];
  }
  expected.push_back("Total Cost       : " + Fmt("%10.2lf", sum));
  // The whole block is compared as text, so a missing or extra line, another order or a changed
  // column width fails too.
  EXPECT_EQ(Block(report, "Cost Breakdown"), expected);

  std::vector<std::string> wells = {
      "Name           Active?  X-loc       Y-loc       Rate        Head        Surface     "
      "Base        Lift        Depth       Drill Cost  Pump Cost   Energy      Total Cost"};
  for (int i = 0; i < 3; i++) {
    char line[512];
    const bool active = std::fabs(f.q[i]) > 1;
    // The last column adds only drilling, pump and energy of the well. Labor, analytic, disposal,
    // maintenance and treatment belong to the field, so these totals do not add up to the Total
    // Cost line.
    std::snprintf(line, sizeof(line),
                  "%-12s  %-6s  %-10.3lf  %-10.3lf  %-10.3lf  %-10.3lf  %-10.3lf  %-10.3lf  "
                  "%-10.3lf  %-10.3lf  %-10.2lf  %-10.2lf  %-10.2lf  %-10.2lf",
                  ("W" + std::to_string(i + 1)).c_str(), active ? "YES" : "NO", opt["XW"],
                  opt["YW"], f.q[i], f.head[i], f.surf[i], f.base[i], f.surf[i] - f.head[i],
                  f.surf[i] - f.base[i], wDrill[i], wPump[i], wEnergy[i],
                  wDrill[i] + wPump[i] + wEnergy[i]);
    wells.push_back(line);
  }
  // W2 starts on (rate 10) and ends off (rate 1): its row must carry none of
  // the costs of the evaluations in which it pumped.
  EXPECT_EQ(f.q[1], 1.0);
  EXPECT_EQ(Block(report, "Summary of Optimal Wells"), wells);
  const std::vector<std::string> constraints = Block(report, "Summary of Constraints");
  ASSERT_EQ(constraints.size(), 2u);
  EXPECT_EQ(constraints[0], "Name           Violation      Penalty        ");
  // Zero violation means the total rate of the optimum reaches 40, so its cost carries no penalty.
  EXPECT_EQ(constraints[1], "cap           0.000000E+00  0.000000E+00  ");
  // The last row of the log has to belong to the reported optimum, not to the last trial of the
  // search.
  ExpectClose(LogRows(Read("VorPatoOut.txt")).back().cost, sum, "last log row");
  EXPECT_NE(report.find("Cost Function          : Minimize Capital, Operational and Treatment "
                        "Costs\n"),
            std::string::npos);
}

TEST_F(PumpAndTreatE2E, MayerCostsPerWellWithoutOperatingPeriods) {
  WriteScript("model.sh", "printf 'h1 1\\nh2 1\\npx 1\\npy 1\\n' > out.txt\n");
  // The first set has three active wells, two of them extracting: 1500 + 140 = 1640. The second
  // has Q1 off, one extraction and one injection: 1000 + 70 = 1070.
  std::string input = RateInput("", "30 -4 20 1 1\n0 50 -6 1 1\n");
  // The labor rate and maintenance factor are not 0, so an operating cost that slipped through
  // would show up in the totals.
  input.replace(input.find("CostFunction PumpRate"), 21,
                "CostFunction Mayer\nMayerDrillCF 500\nMayerPumpCF 70\nTimeFrame 0\n"
                "LaborRate 9\nMaintFactor 2");
  // Adds a third well on Q3, which the shared input declares as a parameter but gives no well.
  input.replace(input.find("W1 XW YW Q1\nW2 XW YW Q2"), 23,
                "W1 XW YW Q1 H1 20 0\nW2 XW YW Q2 H2 20 0\nW3 XW YW Q3 H1 20 0");
  Write("vorIn.txt", input);
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // TimeFrame 0 makes every operating cost 0; what is left is 500 per
  // active well and 70 per extraction well.
  const std::vector<Row> rows = LogRows(Read("VorPatoOut.txt"));
  ASSERT_EQ(rows.size(), 2u);
  // Both costs are whole numbers that a double holds exactly, so the values read back from the log
  // can be compared without a tolerance.
  EXPECT_DOUBLE_EQ(rows[0].cost, 3 * 500 + 2 * 70);
  EXPECT_DOUBLE_EQ(rows[1].cost, 2 * 500 + 1 * 70);
  EXPECT_NE(Read("VorOutput0.txt")
                .find("Cost Function          : Minimize Capital and Operational Costs (Mayer "
                      "Drilling and Pump Costs)\n"),
            std::string::npos);
}

}  // namespace
