// Whole runs of the isotherm-fitting program: laboratory data of a Langmuir
// sorbent become a calibration that reaches the weighted least-squares fit
// computed here, under each weighting scheme, with lumped parameters and in
// two stages; bad fitting inputs are refused before anything is generated;
// the calibration program is found beside the fitting program.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::Quote;
using vortest::RunFixture;
using vortest::RunResult;
namespace fs = std::filesystem;

std::string IsothermExe() { return VORLANE_ISOTHERM_EXE; }

// "<label> : <value>" after the first "Optimal Parameter Set"; NaN if absent.
double OptimalValue(const std::string& report, const std::string& label) {
  // Starting at the heading skips any line with the same label printed earlier in the report. A
  // NaN result also fails the EXPECT_NEAR checks below, because no comparison with NaN holds.
  const size_t b = report.find("Optimal Parameter Set");
  if (b == std::string::npos) return NAN;
  // The newline before and the space after pin a whole label at the start of a line, so "bVal"
  // cannot match inside a longer name.
  const size_t p = report.find("\n" + label + " ", b);
  if (p == std::string::npos) return NAN;
  // strtod stops at the first character that cannot belong to a number, so text after the value
  // does no harm.
  return std::strtod(report.c_str() + report.find(':', p) + 1, nullptr);
}

// A value as the generated input prints it, so that the fit here sees the
// same numbers as the calibration.
double AsPrinted(double v) {
  // "%E" keeps six digits after the point. The first laboratory row is 120 * 0.15 / 1.15 + 0.8 =
  // 16.45217391..., which prints as 1.645217E+01 and comes back as 16.45217.
  char text[32];
  std::snprintf(text, sizeof(text), "%E", v);
  return std::strtod(text, nullptr);
}

// Laboratory data of a Langmuir sorbent (Q0 = 120, b = 30) with fixed
// measurement errors, and a standard deviation per row.
const double kC[] = {0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.3, 0.5};
// The errors keep the data off the exact curve. The best objective is therefore above zero, which
// the test needs because it divides by it.
const double kError[] = {0.8, -1.1, 0.5, 1.3, -0.7, 0.9, -1.2, 0.4};
const double kStdDev[] = {0.5, 0.5, 1, 1, 2, 2, 4, 4};
// Must equal the length of the three arrays above, since every loop over the rows indexes them up
// to this count.
constexpr int kRows = 8;

// Rounded here, at the source, so that the input file and the reference fit use one value.
// Printing the rounded number again with "%E" gives the same digits.
double Measured(int i) {
  const double bc = 30.0 * kC[i];
  return AsPrinted(120.0 * bc / (1.0 + bc) + kError[i]);
}

// The objective is the sum of squared weighted residuals. It has to start at zero because the fit
// adds to it row by row.
struct Fit {
  double q0 = 0, b = 0, objective = 0;
};

// Weighted least squares of q = Q0 b C / (1 + b C): for each b the best Q0
// is linear, so only b is searched, on a grid of log b and then by golden
// sections around the best grid point.
Fit LangmuirFit(const std::vector<double>& w) {
  // Best fit for one fixed b. With f = bC / (1 + bC), setting the derivative by Q0 to zero gives
  // Q0 = sum(w²fq) / sum(w²f²). The weight multiplies the residual before squaring, so it enters
  // both sums as w².
  auto at = [&w](double b) {
    double fy = 0, ff = 0;
    for (int i = 0; i < kRows; i++) {
      const double f = b * kC[i] / (1.0 + b * kC[i]);
      fy += w[i] * w[i] * f * Measured(i);
      ff += w[i] * w[i] * f * f;
    }
    Fit fit;
    fit.b = b;
    fit.q0 = fy / ff;
    for (int i = 0; i < kRows; i++) {
      const double r = w[i] * (Measured(i) - fit.q0 * b * kC[i] / (1.0 + b * kC[i]));
      fit.objective += r * r;
    }
    return fit;
  };
  // The grid spans six decades of b in 600 steps, so 100 steps per decade, or about 2.3 percent in
  // b from one point to the next. The value b = 30 behind the data lies between points 347 and
  // 348.
  const double lo = std::log(1e-2), hi = std::log(1e4);
  const int steps = 600;
  int best = 0;
  for (int k = 1; k <= steps; k++)
    if (at(std::exp(lo + (hi - lo) * k / steps)).objective <
        at(std::exp(lo + (hi - lo) * best / steps)).objective)
      best = k;
  // One grid step to either side of the best point brackets the minimum. Working in log b keeps b
  // positive even if the best point is the first one and the bracket reaches below the grid.
  double a = lo + (hi - lo) * (best - 1) / steps, c = lo + (hi - lo) * (best + 1) / steps;
  const double g = (std::sqrt(5.0) - 1.0) / 2.0;
  // Each pass keeps about 0.618 of the bracket, dropping the outer part beside the worse of the
  // two inner points. After 200 passes only rounding limits the width. The objective is flat at
  // its minimum, so b is not exact to the last digit, but it is far closer than the 1e-4 the tests
  // allow.
  for (int k = 0; k < 200; k++) {
    const double x1 = c - g * (c - a), x2 = a + g * (c - a);
    if (at(std::exp(x1)).objective < at(std::exp(x2)).objective)
      c = x2;
    else
      a = x1;
  }
  return at(std::exp(0.5 * (a + c)));
}

class IsothermFittingE2E : public RunFixture {
 protected:
  // The arguments are appended as they are, without quoting, so a caller that wants several words
  // taken as one argument must quote them itself, as the case 'dds ModelExecutable' does.
  RunResult RunFit(const std::string& args = "") const {
    return RunCommand(Quote(IsothermExe()) + (args.empty() ? "" : " " + args), 120);
  }
  std::string Errors() const { return Read("VorErrors0.txt"); }
};

// One weighting scheme described twice: as the text the program reads and as the function the
// reference fit uses. The two must stay in step, or the comparison fails although the program is
// right.
struct FitCase {
  const char* name;
  // Must end with a line end, because "BeginLabData" is appended directly after it.
  std::string settings;  // lines of "SorpixIn.txt" before the data
  bool individual;       // rows carry their standard deviation
  const char* q0Name;    // the Q0 parameter's name in the report
  // A plain function pointer, so the lambdas in the table must not capture anything.
  double (*weight)(int row);
};

// GoogleTest finds this overload through the argument's type and prints the case name in place of
// the raw bytes of the struct.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class LangmuirDataE2E : public IsothermFittingE2E, public ::testing::WithParamInterface<FitCase> {};

// Writes the laboratory data, runs the program, then fits the same rounded data with LangmuirFit
// and compares the objective and both parameters with the report of the calibration.
TEST_P(LangmuirDataE2E, CalibrationReachesTheWeightedFit) {
  const FitCase& fc = GetParam();
  std::string sorpix = "# sorption of a test solute\nIsothermType LangmuirIsotherm\n" +
                       fc.settings + "BeginLabData\n";
  for (int i = 0; i < kRows; i++) {
    char row[128];
    // The two branches also vary the layout: spaces and a third column here, a tab and a trailing
    // remark in the other, so both forms of row must be read correctly.
    if (fc.individual)
      std::snprintf(row, sizeof(row), "%g  %E  %g\n", kC[i], Measured(i), kStdDev[i]);
    else
      std::snprintf(row, sizeof(row), "%g\t%E   # row %d\n", kC[i], Measured(i), i);
    sorpix += row;
  }
  Write("SorpixIn.txt", sorpix + "EndLabData\n");

  const RunResult r = RunFit();
  ASSERT_EQ(r.status, 0) << r.out << r.err << Errors();
  for (const char* file : {"IsothermIn.tpl", "vorIn.txt", "IsothermOut.txt"})
    EXPECT_TRUE(Exists(file)) << file;
  const std::string vorIn = Read("vorIn.txt");
  EXPECT_NE(vorIn.find("ModelExecutable    Isotherm()"), std::string::npos) << vorIn;

  std::vector<double> w;
  // Weights are rounded like the data, so that the reference uses the digits of a printed weight.
  // For SorbedRelative the first row gives 1.96 / (0.1 * 16.45217), which becomes 1.191332.
  for (int i = 0; i < kRows; i++) w.push_back(AsPrinted(fc.weight(i)));
  const Fit fit = LangmuirFit(w);
  const std::string report = Read("VorOutput0.txt");
  const double objective = OptimalValue(report, "Objective Function");
  // Comparing the ratio with 1 makes the tolerance relative, so it suits every scheme whatever the
  // size of its objective.
  EXPECT_NEAR(objective / fit.objective, 1.0, 1e-5) << report;
  const double b = OptimalValue(report, "bVal");
  const double q0Value = OptimalValue(report, fc.q0Name);
  // With lumped parameters the report holds the product, so Q0 is recovered by division: a product
  // of 3600 with b = 30 would give 120.
  const double q0 = (std::string(fc.q0Name) == "b*Q0Val") ? q0Value / b : q0Value;
  // The parameters get a wider tolerance than the objective, since near the optimum a small shift
  // in b or Q0 changes the objective only to second order.
  EXPECT_NEAR(b / fit.b, 1.0, 1e-4) << report;
  EXPECT_NEAR(q0 / fit.q0, 1.0, 1e-4) << report;
}

// A uniform weight does not move the optimum but scales the objective by its square, so the weight
// 2.0 is checked through an objective four times the unweighted one. In the lumped case the bounds
// must enclose the optimum, which lies near a product of 3600 and b = 30.
const FitCase kFitCases[] = {
    {"Uniform", "WeightingScheme Uniform 2.0\n", false, "Q0Val", [](int) { return 2.0; }},
    {"SorbedRelative", "WeightingScheme   SorbedRelative 0.1\n", false, "Q0Val",
     [](int i) { return 1.96 / (0.1 * Measured(i)); }},
    {"IndividualStdDevs", "WeightingScheme IndividualStdDevs\nSolutionMethod Standard\n", true,
     "Q0Val", [](int i) { return 1.0 / kStdDev[i]; }},
    // The product starts far from its default: the ranges section moves the
    // start to the middle of its bounds.
    {"Lumped",
     "WeightingScheme Uniform 1.0\nLumpedQ0*b  YES \nBeginRanges\nb*Q0 1000 6000 log10 "
     "0.001\nb 10 50 log10\nEndRanges\n",
     false, "b*Q0Val", [](int) { return 1.0; }},
};

INSTANTIATE_TEST_SUITE_P(Schemes, LangmuirDataE2E, ::testing::ValuesIn(kFitCases),
                         [](const ::testing::TestParamInfo<FitCase>& info) {
                           // The name becomes part of the test's name, so GoogleTest needs it to
                           // be unique and made of letters, digits or underscores.
                           return std::string(info.param.name);
                         });

TEST_F(IsothermFittingE2E, SecondStageStartsFromTheFirstOptimum) {
  std::string sorpix = "IsothermType LangmuirIsotherm\nWeightingScheme Uniform 1.0\nBeginLabData\n";
  for (int i = 0; i < kRows; i++) {
    char row[64];
    std::snprintf(row, sizeof(row), "%g %E\n", kC[i], Measured(i));
    sorpix += row;
  }
  Write("SorpixIn.txt", sorpix + "EndLabData\n");
  // Two program names ask for two stages. Their different capitals also show that the case of a
  // name does not matter.
  const RunResult r = RunFit("levenberg-marquardt Levenberg-Marquardt");
  ASSERT_EQ(r.status, 0) << r.out << Errors();
  // The last input starts untransformed from the optimum of the first stage,
  // and asks for the statistics.
  const std::string vorIn = Read("vorIn.txt");
  // Unit weights match "Uniform 1.0" in the input above.
  const Fit fit = LangmuirFit(std::vector<double>(kRows, 1.0));
  for (const auto& p : {std::make_pair("Q0Val", fit.q0), std::make_pair("bVal", fit.b)}) {
    // The parameter's row is found by its name between a line end and a tab, so a mention of the
    // name elsewhere in the file is passed over.
    const size_t at = vorIn.find(std::string("\n") + p.first + "\t");
    ASSERT_NE(at, std::string::npos) << vorIn;
    // Cuts out the one row without its line ends. Should a column fail to parse, the initial value
    // stays 0 or the last word stays empty, and the checks below fail.
    std::istringstream line(vorIn.substr(at + 1, vorIn.find('\n', at + 1) - at - 1));
    std::string name, txIn, txVor;
    double initial = 0, lower = 0, upper = 0;
    line >> name >> initial >> lower >> upper >> txIn >> txVor;
    EXPECT_NEAR(initial / p.second, 1.0, 1e-4) << vorIn;
    EXPECT_EQ(txVor, "none") << vorIn;
  }
  EXPECT_NE(vorIn.find("CheckSensitivities no\n"), std::string::npos) << vorIn;
  EXPECT_NEAR(OptimalValue(Read("VorOutput0.txt"), "bVal") / fit.b, 1.0, 1e-4);
}

// A fitting input that would put an undefined or infinite value into the
// calibration is refused, and nothing is generated.
struct Refusal {
  const char* name;
  std::string sorpix;
  // Matched as a part of the error report, so it may be just the telling piece of a longer
  // message.
  const char* message;  // in the error report
  std::string args = "";
};

// Builds a Langmuir input in which the scheme completes the "WeightingScheme" line and the further
// settings go before the data. Both the rows and the further settings must bring their own line
// ends, or the next keyword would join their last line.
std::string Input(const std::string& scheme, const std::string& rows,
                  const std::string& more = "") {
  return "IsothermType LangmuirIsotherm\nWeightingScheme " + scheme + "\n" + more +
         "BeginLabData\n" + rows + "EndLabData\n";
}

// Rows without a defect, for cases whose fault lies in the settings or the arguments.
const std::string kRowsOk = "0.1 2.0\n0.5 4.0\n1.0 5.0\n";

TEST_F(IsothermFittingE2E, BadInputsAreRefusedBeforeAnythingIsWritten) {
  // Row numbers in the messages count from 1 within the laboratory data: in "0.1 2.0", "0.5", "1.0
  // 5.0" the second row is short, hence "row 2 holds 1 of the 2 numbers". How many numbers a row
  // needs depends on the scheme and the method, and rises to 4 for TotalError with individual
  // deviations.
  const Refusal cases[] = {
      {"uniform without weight", Input("Uniform", kRowsOk),
       "ISO_ReadSorpixFile() : Missing number in the weighting scheme"},
      {"relative error not a number", Input("SorbedRelative ten", kRowsOk),
       "ISO_ReadSorpixFile() : Missing number in the weighting scheme"},
      {"aqueous without error", Input("AqueousRelative", kRowsOk),
       "ISO_ReadSorpixFile() : Missing number in the weighting scheme"},
      {"conversion factor not a number", Input("AqueousRelative 0.1 mg/L", kRowsOk),
       "The conversion factor of the weighting scheme is not a number"},
      {"unknown scheme", Input("Relative 0.1", kRowsOk),
       "ISO_ReadSorpixFile() : Unknown weighting scheme, valid syntax is:"},
      {"row without sorbed amount", Input("Uniform 1", "0.1 2.0\n0.5\n1.0 5.0\n"),
       "laboratory row 2 holds 1 of the 2 numbers it needs: |0.5|"},
      {"row with a word", Input("Uniform 1", "0.1 2.0\n0.5 4.0\n1.0 n/a\n"),
       "laboratory row 3 holds 1 of the 2 numbers it needs"},
      {"row without standard deviations",
       Input("IndividualStdDevs", "0.1 2.0 1 1\n0.5 4.0 1\n", "SolutionMethod TotalError\n"),
       "laboratory row 2 holds 3 of the 4 numbers it needs"},
      {"zero relative error", Input("SorbedRelative 0", kRowsOk),
       "SorbedRelative weights divide by the relative error, which is zero"},
      {"zero sorbed amount", Input("SorbedRelative 0.1", "0.1 2.0\n0.5 0\n"),
       "SorbedRelative weights divide by the sorbed amount, which is zero in laboratory row 2"},
      {"zero conversion factor", Input("AqueousRelative 0.1 0", kRowsOk),
       "AqueousRelative weights divide by the relative error and the conversion factor"},
      {"zero concentration", Input("AqueousRelative 0.1", "0 2.0\n0.5 4.0\n"),
       "AqueousRelative weights divide by the aqueous concentration, which is zero in laboratory "
       "row 1"},
      {"zero standard deviation", Input("IndividualStdDevs", "0.1 2.0 1\n0.5 4.0 0\n"),
       "IndividualStdDevs weights divide by the standard deviations, and one of them is zero in "
       "laboratory row 2"},
      {"zero aqueous deviation",
       Input("IndividualStdDevs", "0.1 2.0 1 1\n0.5 4.0 1 0\n", "SolutionMethod Orear\n"),
       "one of them is zero in laboratory row 2"},
      {"swarm size without a number", Input("Uniform 1", kRowsOk, "PopSize\nMaxGens 10\n"),
       "ISO_GetSwarmParams() : PopSize needs a number"},
      {"relative scheme for the mass balance",
       Input("SorbedRelative 0.1", kRowsOk, "SolutionMethod Kinniburgh\n"),
       "For the Kinniburgh and AdvancedKinniburgh solution methods,"},
      {"unknown method", Input("Uniform 1", kRowsOk, "SolutionMethod Newton\n"),
       "ISO_GetMethod() : Unknown method, valid methods are:"},
      {"unknown isotherm",
       "IsothermType Langmuir\nWeightingScheme Uniform 1\n"
       "BeginLabData\n1 1\nEndLabData\n",
       "ISO_ReadSorpixFile() : Unknown isotherm type, valid types are:"},
      {"every isotherm at once",
       "IsothermType AllIsotherms\nSolubility 10\nWeightingScheme Uniform 1\n"
       "BeginLabData\n1 1\nEndLabData\n",
       "ISO_CreateParamList() : Unknown Isotherm type"},
      {"missing markers", "IsothermType LinearIsotherm\nBeginLabData 1 1 EndLabData\n",
       "missing tokens: EndLabData WeightingScheme"},
      {"solubility missing",
       "IsothermType BET_Isotherm\nWeightingScheme Uniform 1\n"
       "BeginLabData\n1 1\nEndLabData\n",
       "missing token: Solubility"},
      {"ranges not closed", Input("Uniform 1", kRowsOk, "BeginRanges\nb 1 10 none 0.01\n"),
       "Missing token (End*Ranges)"},
      {"no input file", "", "ISO_ReadSorpixFile() : empty or nonexistant input file"},
      {"unknown program", Input("Uniform 1", kRowsOk), "unknown program type |newton|", "newton"},
      {"program type of two words", Input("Uniform 1", kRowsOk),
       "unknown program type |dds ModelExecutable|", "'dds ModelExecutable'"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one folder, so files left by an earlier case would spoil the checks for
    // absence. The input goes too, because the case without an input file writes none.
    for (const char* file : {"vorIn.txt", "IsothermIn.tpl", "SorpixIn.txt"})
      std::remove(Path(file).c_str());
    if (!c.sorpix.empty()) Write("SorpixIn.txt", c.sorpix);
    const RunResult r = RunFit(c.args);
    // The status must be exactly 1, so a run that ends in some other way does not pass as a
    // refusal.
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(Errors().find(c.message), std::string::npos) << Errors() << r.out;
    EXPECT_FALSE(Exists("vorIn.txt"));
    EXPECT_FALSE(Exists("IsothermIn.tpl"));
  }
}

// A setting or laboratory value that nothing can mean is refused with the
// keyword or row and the value, and nothing is generated.
TEST_F(IsothermFittingE2E, ValuesNothingCanMeanAreRefused) {
  // Here the value is present but out of range, not finite or not a number, and the message quotes
  // it between bars as it was written. A negative standard deviation is refused by its range, "at
  // least 0", while a zero one passes that check and is refused in the test above because the
  // weights divide by it.
  const Refusal cases[] = {
      {"negative swarm size", Input("Uniform 1", kRowsOk, "PopSize -5\n"),
       "ISO_ReadSorpixFile() : PopSize: |-5| must be at least 0 (in SorpixIn.txt)"},
      {"generations not a number", Input("Uniform 1", kRowsOk, "MaxGens many\n"),
       "MaxGens: |many| is not a number"},
      {"generations beyond an integer", Input("Uniform 1", kRowsOk, "MaxGens 99999999999\n"),
       "MaxGens: |99999999999| lies outside the range of an integer"},
      {"negative bisections",
       Input("IndividualStdDevs", "0.1 2.0 1 1\n0.5 4.0 1 1\n",
             "SolutionMethod Orear\nMaxBisections -1\n"),
       "MaxBisections: |-1| must lie between 0 and 2100"},
      {"solubility not a number",
       "IsothermType BET_Isotherm\nSolubility high\nWeightingScheme Uniform 1\n"
       "BeginLabData\n1 1\nEndLabData\n",
       "Solubility: |high| is not a number"},
      {"weight not finite", Input("Uniform nan", kRowsOk),
       "WeightingScheme Uniform: |nan| is not a finite number"},
      {"zero uniform weight", Input("Uniform 0", kRowsOk),
       "WeightingScheme Uniform: the weight |0| must be greater than 0"},
      {"negative relative error", Input("SorbedRelative -0.1", kRowsOk),
       "WeightingScheme SorbedRelative: the relative error |-0.1| must be greater than 0"},
      {"negative conversion factor", Input("AqueousRelative 0.1 -2", kRowsOk),
       "WeightingScheme AqueousRelative: the conversion factor |-2| must be greater than 0"},
      {"sorbed amount not finite", Input("Uniform 1", "0.1 2.0\n0.5 nan\n"),
       "laboratory row 2: sorbed amount |nan| is not a finite number"},
      {"negative concentration", Input("Uniform 1", "0.1 2.0\n-0.5 4.0\n"),
       "laboratory row 2: aqueous concentration |-0.5| must be at least 0"},
      {"negative standard deviation", Input("IndividualStdDevs", "0.1 2.0 1\n0.5 4.0 -2\n"),
       "laboratory row 2: sorbed standard deviation |-2| must be at least 0"},
      {"constant that divides is zero",
       Input("Uniform 1", "0.1 2.0 3 1 1\n0.5 4.0 3 1 0\n", "SolutionMethod Kinniburgh\n"),
       "laboratory row 2: D |0| must be greater than 0"},
      {"constant not a number",
       Input("Uniform 1", "0.1 2.0 3 1 1\n0.5 4.0 3 one\n", "SolutionMethod Kinniburgh\n"),
       "laboratory row 2: B |one| is not a number"},
      {"bound not finite", Input("Uniform 1", kRowsOk, "BeginRanges\nb 1 inf none\nEndRanges\n"),
       "ISO_CreateParamList() : ranges line |b 1 inf none|: upper bound |inf| is not a finite "
       "number"},
      {"zero increment", Input("Uniform 1", kRowsOk, "BeginRanges\nQ0 1 10 log10 0\nEndRanges\n"),
       "ranges line |Q0 1 10 log10 0|: DiffIncrement |0| must be greater than 0"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    // The input need not be removed here, since each case writes its own.
    for (const char* file : {"vorIn.txt", "IsothermIn.tpl"}) std::remove(Path(file).c_str());
    Write("SorpixIn.txt", c.sorpix);
    const RunResult r = RunFit(c.args);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(Errors().find(c.message), std::string::npos) << Errors() << r.out;
    EXPECT_FALSE(Exists("vorIn.txt"));
    EXPECT_FALSE(Exists("IsothermIn.tpl"));
  }
}

// The calibration program is the one in the fitting program's own folder,
// wherever that folder is and whatever its name holds.
TEST_F(IsothermFittingE2E, RunsTheCalibrationProgramBesideItself) {
  // Spaces, a quote and "$(here)" would each be changed by a shell if the path were passed on
  // unquoted, so the run succeeds only if the fitting program quotes its own folder when it starts
  // the calibration.
  const std::string bin = "bin it's $(here)";
  fs::create_directories(Path(bin));
  // Only the fitting program is copied at first, so the first run must report the calibration
  // program as not found, with the full path it tried, and generate nothing.
  fs::copy_file(IsothermExe(), Path(bin + "/VorlaneIsotherm"));
  Write("SorpixIn.txt", Input("Uniform 1", kRowsOk));
  const std::string exe = Quote(Path(bin + "/VorlaneIsotherm").string());

  RunResult r = RunCommand(exe);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(
      Errors().find("the calibration program |" + Path(bin).string() + "/Vorlane| was not found"),
      std::string::npos)
      << Errors();
  EXPECT_FALSE(Exists("vorIn.txt"));

  // The copy must be named "Vorlane", the name the fitting program looks for in its folder.
  // Nothing else changes between the two runs, so the success of the second is due to this file.
  fs::copy_file(vortest::SerialExe(), Path(bin + "/Vorlane"));
  r = RunCommand(exe);
  ASSERT_EQ(r.status, 0) << r.out << Errors();
  // A reported value is enough here, as it shows that the calibration ran to its end; the accuracy
  // of the fit is checked by the tests above.
  EXPECT_FALSE(std::isnan(OptimalValue(Read("VorOutput0.txt"), "Q0Val")));
}

}  // namespace
