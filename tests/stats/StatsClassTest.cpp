// The statistics object: its options, the finite-difference Jacobian (types,
// increments, bounds, retries, insensitivity, best point), the reduction by
// insensitive rows and columns, the normal matrix and the residual files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "IsolatedRun.h"
#include "StatsTestModel.h"
#include "core/LineReader.h"
#include "core/ProgramType.h"
#include "core/Registry.h"
#include "stats/StatsClass.h"

// Reads the options the sections set (friend of StatsClass).
struct StatsClassProbe {
  // Renders the option state as one line of text, so a test can compare it with a single string
  // and a side effect on a neighbouring option shows up too. Increments are joined with commas in
  // parameter order, and %g prints 1e-6 as 1e-06.
  static std::string Options(const StatsClass& s) {
    char text[400];
    std::string incs;
    for (double c : s.m_pDiffInc) {
      char one[40];
      std::snprintf(one, sizeof(one), "%s%g", incs.empty() ? "" : ",", c);
      incs += one;
    }
    // The order fixes which digit of "stats=" belongs to which option: a leading 1 is StdDev and a
    // trailing 1 is MMRI. Reordering or inserting an entry shifts the digits and invalidates the
    // expected strings.
    const bool flags[13] = {s.m_bStdDev,   s.m_bStdErr,     s.m_bCorrCoeff,   s.m_bNormPlot,
                            s.m_bBeale,    s.m_bLinssen,    s.m_bCooksD,      s.m_bDFBETAS,
                            s.m_bMatrices, s.m_bConfidence, s.m_bSensitivity, s.m_bRunsTest,
                            s.m_bMMRI};
    std::string bits;
    for (bool f : flags) bits += f ? '1' : '0';
    std::snprintf(text, sizeof(text),
                  "type=%d inc=%d incs=%s min=%g ci=%g nostats=%d stats=%s exclP=%d exclO=%d "
                  "boxcox=%d autorun=%d iter=%d",
                  static_cast<int>(s.m_DiffType), static_cast<int>(s.m_DiffIncType), incs.c_str(),
                  s.m_MinInc, s.m_CIPct, s.m_bNoStats, bits.c_str(), s.m_bExcludeParams,
                  s.m_bExcludeObs, s.m_bBestBoxCox, s.m_bAutorun, s.m_bWriteIterResiduals);
    return text;
  }
  // Tests compare this counter with the runs the model itself recorded, so a run that is made but
  // not counted shows up.
  static int JacEvals(const StatsClass& s) { return s.m_NumJacEvals; }
  static int OptEvals(const StatsClass& s) { return s.m_NumOptStepEvals; }
  static bool ObsMarked(const StatsClass& s, int j) { return s.m_pExclObs[j]; }
  static bool ParamMarked(const StatsClass& s, int i) { return s.m_pExclParams[i]; }
  // Hands out the statistics object's own matrix, not a copy, so a test can look at how
  // AdjustJacobian rearranged it in place.
  static double** Jacob(StatsClass& s) { return s.m_pJacob.Ptr(); }
  // Points into the object's own storage. The reduction test keeps this pointer across
  // CalcResiduals and AdjustResiduals, which works only while the vector is not reallocated.
  static double* Residuals(StatsClass& s) { return s.m_pResiduals.data(); }
};

namespace {

using vortest::AnalyticModel;
using vortest::IsolatedRun;
using vortest::kBodyDone;
using vortest::Note;
using vortest::StatsInput;
using Vec = std::vector<double>;

// Ten significant digits hide the rounding noise of finite differences, so a slope of 1.8 plus an
// error near 1e-15 still prints as "1.8" and whole numbers print without a decimal point.
std::string Num(double v) {
  char text[64];
  std::snprintf(text, sizeof(text), "%.10g", v);
  return text;
}

// Results leave the child only through files: bodies write notes, and the test reads them after
// RunStats returns. The return value tells whether the body finished (kBodyDone) or the run ended
// early, which the fatal cases see as 1.
class StatsClassTest : public IsolatedRun {
 protected:
  // Builds model and statistics in a child (program type given), runs the
  // model once at the centre and hands both to body.
  int RunStats(const std::string& input, AnalyticModel::Function f,
               const std::function<void(StatsClass&, AnalyticModel&)>& body, int programType = 32) {
    // The child parses this file, so it has to exist before Run starts.
    Write("vorIn.txt", input);
    return Run([&]() {
      InitDataLine("vorIn.txt");
      SetProgramType(programType);
      AnalyticModel* model = new AnalyticModel(f);
      // This makes the centre the first entry of m_Runs. Tests rely on it when they subtract one
      // from the size or start their loop at index 1 to see only the trial runs.
      model->Execute();
      StatsClass* stats = new StatsClass(model);
      RegisterStatsPtr(stats);
      body(*stats, *model);
      // The statistics object was built on the model pointer, so it is deleted before the model.
      delete stats;
      delete model;
    });
  }
  // Bodies that return normally call ReportErrors before a test reads this file; the runs that end
  // fatally leave their message there without that call.
  std::string Errors() const { return Read("VorErrors0.txt"); }
};

// ---------------------------------------------------------------------------
// Options

struct OptionCase {
  const char* name;
  // Appended to the generated input as it stands, so each case controls the order of the sections
  // and their end tokens.
  const char* sections;
  // The complete line from StatsClassProbe::Options without a newline; the loop adds the one that
  // Note writes.
  const char* expected;
};

// Three increments appear because the option test declares three parameters. Rejected values are
// expected to give exactly this line as well, which proves that they leave nothing changed.
const char* kDefaults =
    "type=0 inc=0 incs=0.001,0.001,0.001 min=1e-10 ci=95 nostats=0 stats=0000000000000 exclP=1 "
    "exclO=1 boxcox=0 autorun=0 iter=0";

TEST_F(StatsClassTest, SectionsSetTheOptionsAsTheKeywordTableSays) {
  // A single increment applies to all three parameters, a surplus fourth is ignored, and a missing
  // third takes the first value: "0.5 0.25" becomes 0.5,0.25,0.5. The row with the misplaced
  // residual keyword stands last because the check after the loop looks for its message in the
  // error file.
  const OptionCase cases[] = {
      {"no sections", "", kDefaults},
      {"one relative increment for all, type back to range-relative",
       "BeginMathAndStats\nDiffIncType absolute\nDiffRelIncrement 0.01\nEndMathAndStats\n",
       "type=0 inc=0 incs=0.01,0.01,0.01 min=1e-10 ci=95 nostats=0 stats=0000000000000 exclP=1 "
       "exclO=1 boxcox=0 autorun=0 iter=0"},
      {"three relative increments, tab separated",
       "BeginMathAndStats\nDiffRelIncrement 0.01\t0.02 0.03 0.04\nEndMathAndStats\n",
       "type=0 inc=0 incs=0.01,0.02,0.03 min=1e-10 ci=95 nostats=0 stats=0000000000000 exclP=1 "
       "exclO=1 boxcox=0 autorun=0 iter=0"},
      {"plain increments keep the type",
       "BeginMathAndStats\nDiffIncType Value-Relative\nDiffIncrement 0.5 0.25\nEndMathAndStats\n",
       "type=0 inc=1 incs=0.5,0.25,0.5 min=1e-10 ci=95 nostats=0 stats=0000000000000 exclP=1 "
       "exclO=1 boxcox=0 autorun=0 iter=0"},
      {"capitals select, nonsense keeps",
       "BeginMathAndStats\nDiffType PARABOLIC\nDiffIncType optimal\nDiffIncType sideways\n"
       "DiffMinIncrement 1e-6\nEndMathAndStats\n",
       "type=2 inc=3 incs=0.001,0.001,0.001 min=1e-06 ci=95 nostats=0 stats=0000000000000 "
       "exclP=1 exclO=1 boxcox=0 autorun=0 iter=0"},
      {"confidence above 100", "BeginMathAndStats\nCI_Pct 150\nEndMathAndStats\n", kDefaults},
      {"confidence below 0", "BeginMathAndStats\nCI_Pct -1\nEndMathAndStats\n", kDefaults},
      // 0 and 100 have no finite quantile: refused like any level outside.
      {"confidence 0 refused", "BeginMathAndStats\nCI_Pct 0\nEndMathAndStats\n", kDefaults},
      {"confidence 100 refused", "BeginMathAndStats\nCI_Pct 100\nEndMathAndStats\n", kDefaults},
      {"one statistic", "BeginMathAndStats\nStdDev\nEndMathAndStats\n",
       "type=0 inc=0 incs=0.001,0.001,0.001 min=1e-10 ci=95 nostats=0 stats=1000000000000 exclP=1 "
       "exclO=1 boxcox=0 autorun=0 iter=0"},
      {"NoStats then a later section's statistic",
       "BeginMathAndStats\nNoStats\nEndMathAndStats\nBeginMoreStats\nStdDev\nEndMoreStats\n",
       "type=0 inc=0 incs=0.001,0.001,0.001 min=1e-10 ci=95 nostats=1 stats=1000000000000 exclP=0 "
       "exclO=0 boxcox=0 autorun=0 iter=0"},
      {"a statistic after NoStats in the main section switches NoStats off",
       "BeginMathAndStats\nNoStats\nMMRI\nEndMathAndStats\n",
       "type=0 inc=0 incs=0.001,0.001,0.001 min=1e-10 ci=95 nostats=0 stats=0000000000001 exclP=0 "
       "exclO=0 boxcox=0 autorun=0 iter=0"},
      {"AllStats", "BeginMathAndStats\nAllStats\nWriteResidualsEachIteration\nEndMathAndStats\n",
       "type=0 inc=0 incs=0.001,0.001,0.001 min=1e-10 ci=95 nostats=0 stats=1111111111111 exclP=1 "
       "exclO=1 boxcox=1 autorun=1 iter=1"},
      {"Default",
       "BeginMathAndStats\nAllStats\nDefault\nIncludeInsensitiveObservations\nEndMathAndStats\n",
       "type=0 inc=0 incs=0.001,0.001,0.001 min=1e-10 ci=95 nostats=0 stats=1110000000000 exclP=1 "
       "exclO=0 boxcox=0 autorun=0 iter=0"},
      {"a MoreStats section before the main one is not seen",
       "BeginMoreStats\nStdErr\nEndMoreStats\nBeginMathAndStats\nStdDev\nEndMathAndStats\n",
       "type=0 inc=0 incs=0.001,0.001,0.001 min=1e-10 ci=95 nostats=0 stats=1000000000000 exclP=1 "
       "exclO=1 boxcox=0 autorun=0 iter=0"},
      {"MoreStats alone", "BeginMoreStats\nIncludeInsensitiveParameters\nEndMoreStats\n",
       "type=0 inc=0 incs=0.001,0.001,0.001 min=1e-10 ci=95 nostats=0 stats=0000000000000 exclP=0 "
       "exclO=1 boxcox=0 autorun=0 iter=0"},
      {"residual files only from the main section",
       "BeginMoreStats\nWriteResidualsEachIteration\nEndMoreStats\n", kDefaults},
  };
  for (const OptionCase& c : cases) {
    // Note adds lines to the file, so a line left by the previous case would make the exact
    // comparison fail.
    std::remove((dir / "notes.txt").c_str());
    const std::string input = StatsInput(
        {"a 1 0 10 none none none", "b 1 0 10 none none none", "c 1 0 10 none none none"},
        {{1.0, 1.0}}, c.sections);
    // A child that fails stops the test here, since there would be no notes to compare; a mere
    // difference in the options is reported below and the loop goes on.
    ASSERT_EQ(RunStats(
                  input, [](const Vec& p) { return Vec{p[0]}; },
                  [](StatsClass& s, AnalyticModel&) {
                    Note(StatsClassProbe::Options(s));
                    ReportErrors();
                  }),
              kBodyDone)
        << c.name;
    EXPECT_EQ(Read("notes.txt"), std::string(c.expected) + "\n") << c.name;
  }
  // The line that is not a keyword of that section is reported.
  EXPECT_NE(Errors().find("Unknown token: WriteResidualsEachIteration"), std::string::npos)
      << Errors();
}

TEST_F(StatsClassTest, MissingEndOfSectionIsFatal) {
  const std::string input =
      StatsInput({"a 1 0 10 none none none"}, {{1.0, 1.0}}, "BeginMathAndStats\nStdDev\n");
  // The body is empty because it must not be reached: reading the unfinished section ends the
  // child with status 1 instead of kBodyDone.
  EXPECT_EQ(RunStats(
                input, [](const Vec& p) { return Vec{p[0]}; }, [](StatsClass&, AnalyticModel&) {}),
            1);
  EXPECT_NE(Errors().find("Missing token EndMathAndStats in file vorIn.txt"), std::string::npos);
}

TEST_F(StatsClassTest, MetricsBlockNamesSettingsIncrementsAndCounts) {
  const std::string params[] = {"alpha 1 0 10 none none none", "beta 1 0 10 none none none"};
  // Runs one child and returns the metrics text it wrote. It uses EXPECT rather than ASSERT
  // because a gtest ASSERT returns without a value, which a lambda returning a string does not
  // allow.
  auto metrics = [&](const std::string& sections) {
    // Without this a failed second run would hand back the text of the first one.
    std::remove((dir / "metrics.txt").c_str());
    EXPECT_EQ(RunStats(
                  StatsInput({params[0], params[1]}, {{1.0, 1.0}}, sections),
                  [](const Vec& p) { return Vec{p[0] + p[1]}; },
                  [](StatsClass& s, AnalyticModel&) {
                    // A negative start is below any sum of squares, so no trial can beat it and
                    // CalcJacobian leaves the value alone. Most tests here use it to keep the
                    // best-point offer out of the way.
                    double best = -1.0;
                    // The Jacobian comes first so that the block has counts to show: the outside
                    // difference takes two runs for each of the two parameters, giving the 4
                    // expected below.
                    s.CalcJacobian(false, false, &best);
                    FILE* f = std::fopen("metrics.txt", "w");
                    s.WriteMetrics(f);
                    std::fclose(f);
                  }),
              kBodyDone);
    return Read("metrics.txt");
  };
  EXPECT_EQ(metrics("BeginMathAndStats\nDiffType outside\nDiffIncrement 0.025 0.05\n"
                    "EndMathAndStats\n"),
            "\nFinite Difference Metrics\n"
            "Difference Type    : Outside Central\n"
            "Increment Type    : Range-Relative\n"
            "Finite Difference Increments\n"
            "alpha        : 0.025000\n"
            "beta         : 0.050000\n"
            "Finite Difference Mimumum Increment : 1.000000E-10\n"
            "Jacobian Evals     : 4\n"
            "Optimal Step Evals : 0\n"
            "Statistics Evals   : 0\n");
  // With optimal increments the block prints the word instead of a number for each parameter,
  // because the step is searched for and not taken from the input.
  const std::string optimal =
      metrics("BeginMathAndStats\nDiffType best-fit\nDiffIncType optimal\nEndMathAndStats\n");
  EXPECT_NE(optimal.find("Difference Type    : Best-fit Central\nIncrement Type    : Optimal\n"
                         "Finite Difference Increments\nalpha        : optimal\n"
                         "beta         : optimal\n"),
            std::string::npos)
      << optimal;
  // One run at the point plus two per round, at least one round per parameter.
  EXPECT_NE(optimal.find("Optimal Step Evals : "), std::string::npos);
  // The number of search rounds depends on the function, so the test demands only that the count
  // is not zero.
  EXPECT_EQ(optimal.find("Optimal Step Evals : 0\n"), std::string::npos) << optimal;
}

// ---------------------------------------------------------------------------
// Jacobian

// y1 = a^2 (weight 1), y2 = 3a + b (weight 2) around a = 1, b = 2, absolute
// increment 0.2: the linear row is exact for every type, the quadratic one
// for every central type, and forward is off by h/2 * y''.
TEST_F(StatsClassTest, DifferenceTypesGiveTheirExpectedSlopes) {
  struct Case {
    const char* type;
    double dA2;  // slope of a^2 at a = 1
    // Model runs for two parameters: a forward difference takes one trial each and reuses the
    // centre, a central one takes two each.
    int runs;
  };
  // Forward gives (1.2^2 - 1^2) / 0.2 = 0.44 / 0.2 = 2.2, while outside gives (1.2^2 - 0.8^2) /
  // 0.4 = 0.8 / 0.4 = 2.
  const Case cases[] = {
      {"forward", 2.2, 2}, {"outside", 2.0, 4}, {"parabolic", 2.0, 4}, {"best-fit", 2.0, 4}};
  for (const Case& c : cases) {
    std::remove((dir / "notes.txt").c_str());
    const std::string input =
        StatsInput({"a 1 0 10 none none none", "b 2 0 10 none none none"}, {{0.0, 1.0}, {0.0, 2.0}},
                   std::string("BeginMathAndStats\nDiffType ") + c.type +
                       "\nDiffIncType absolute\nDiffIncrement 0.2\nEndMathAndStats\n");
    ASSERT_EQ(
        RunStats(
            input,
            [](const Vec& p) {
              return Vec{p[0] * p[0], 3 * p[0] + p[1]};
            },
            [](StatsClass& s, AnalyticModel& m) {
              double best = -1.0;
              // Rows are observations and columns are parameters, with each row multiplied by its
              // observation's weight. GetJacobUW gives the same slopes without the weight and
              // GetJacobT swaps the indices, so jt[0][1] has to equal j[1][0].
              double** j = s.CalcJacobian(false, false, &best);
              double** uw = s.GetJacobUW();
              double** jt = s.GetJacobT();
              // The order of the numbers in these notes must match the argument list of the fscanf
              // below.
              Note(Num(j[0][0]) + " " + Num(j[0][1]) + " " + Num(j[1][0]) + " " + Num(j[1][1]));
              Note(Num(uw[1][0]) + " " + Num(uw[1][1]) + " " + Num(jt[0][1]));
              Note(std::to_string(StatsClassProbe::JacEvals(s)) + " " +
                   std::to_string(m.m_Runs.size() - 1));
              // Back at the centre, without a run.
              Vec p(2);
              // Reads the parameters back from the group to show that the last trial point did not
              // stay behind in the model.
              m.GetParamGroupPtr()->ReadParams(p.data());
              Note(Num(p[0]) + " " + Num(p[1]) + " " + Num(m.GetObjFuncVal()));
            }),
        kBodyDone)
        << c.type;
    std::FILE* f = std::fopen((dir / "notes.txt").c_str(), "r");
    ASSERT_NE(f, nullptr);
    double j00, j01, j10, j11, uw10, uw11, jt01, a, b, obj;
    int evals, runs;
    // The values are parsed instead of compared as text because the slopes need a tolerance. The
    // conversions skip white space, so the four note lines read as one stream, and a result of 12
    // proves that none is missing.
    ASSERT_EQ(std::fscanf(f, "%lf %lf %lf %lf %lf %lf %lf %d %d %lf %lf %lf", &j00, &j01, &j10,
                          &j11, &uw10, &uw11, &jt01, &evals, &runs, &a, &b, &obj),
              12)
        << c.type;
    std::fclose(f);
    EXPECT_NEAR(j00, c.dA2, 1e-9) << c.type;
    EXPECT_NEAR(j01, 0.0, 1e-12) << c.type;
    EXPECT_NEAR(j10, 6.0, 1e-9) << c.type;  // weighted: 2 * 3
    EXPECT_NEAR(j11, 2.0, 1e-9) << c.type;
    EXPECT_NEAR(uw10, 3.0, 1e-9) << c.type;  // weight taken out
    EXPECT_NEAR(uw11, 1.0, 1e-9) << c.type;
    EXPECT_NEAR(jt01, j10, 1e-15) << c.type;
    // The statistics object's own counter and the model's record are checked separately, as either
    // could be wrong alone.
    EXPECT_EQ(evals, c.runs) << c.type;
    EXPECT_EQ(runs, c.runs) << c.type;
    EXPECT_EQ(a, 1.0);
    EXPECT_EQ(b, 2.0);
    // At a = 1, b = 2 the simulated values are 1 and 5 against measured zeros, and the weight is
    // squared with the residual: (1 * 1)^2 + (2 * 5)^2 = 101.
    EXPECT_NEAR(obj, 1.0 + 4.0 * 25.0, 1e-9);  // the centre's objective
  }
}

// Near a bound the step turns or shortens; the slope divides by the step the
// model really got after clamping, so narrow ranges give true slopes.
TEST_F(StatsClassTest, BoundsForceForwardStepsAndSlopesUseTheAppliedStep) {
  // Each parameter meets a bound in its own way: a has no room for 0.2 above 1, b has none below
  // 0.05, and c has room for 0.1 on neither side of 0.005.
  const std::string input = StatsInput(
      {"a 1 0 1.05 none none none", "b 0.05 0 10 none none none", "c 0.005 0 0.01 none none none"},
      {{0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}},
      "BeginMathAndStats\nDiffType outside\nDiffIncType absolute\nDiffIncrement 0.2 "
      "0.2 0.1\nEndMathAndStats\n");
  ASSERT_EQ(RunStats(
                input,
                [](const Vec& p) {
                  return Vec{p[0] * p[0], p[1] * p[1], 3.0 * p[2]};
                },
                [](StatsClass& s, AnalyticModel& m) {
                  double best = -1.0;
                  double** j = s.CalcJacobian(false, false, &best);
                  // The slopes follow from the applied steps: (0.64 - 1) / -0.2 = 1.8, (0.0625 -
                  // 0.0025) / 0.2 = 0.3 and (0 - 0.015) / -0.005 = 3. Dividing c's change by the
                  // requested -0.1 would give 0.15.
                  Note(Num(j[0][0]) + " " + Num(j[1][1]) + " " + Num(j[2][2]));
                  std::string trials;
                  // Index 0 is the centre run, so the list starts with the first trial; each point
                  // shows all three parameters, which also proves that the others stay at the
                  // centre.
                  for (size_t r = 1; r < m.m_Runs.size(); r++)
                    trials += Num(m.m_Runs[r][0]) + "," + Num(m.m_Runs[r][1]) + "," +
                              Num(m.m_Runs[r][2]) + " ";
                  Note(trials);
                  ReportErrors();
                }),
            kBodyDone);
  // a: x + h above the upper bound, one run at x - h = 0.8 (forward, -h).
  // b: x - h below the lower bound, one run at x + h = 0.25.
  // c: x - h = -0.095 clamped to 0: the applied step is -0.005.
  EXPECT_EQ(Read("notes.txt"),
            "1.8 0.3 3\n"
            "0.8,0.05,0.005 1,0.25,0.005 1,0.05,0 \n");
  EXPECT_NE(Errors().find("< lower bound"), std::string::npos);
}

TEST_F(StatsClassTest, OptimalIncrementOfAParameterAtZeroFallsBackToTheRangeRelativeStart) {
  // At a = 0 a step proportional to the value would be zero, while the range from -1 to 1 still
  // gives a usable one.
  const std::string input =
      StatsInput({"a 0 -1 1 none none none", "b 2 0 10 none none none"}, {{0.0, 1.0}, {1.0, 1.0}},
                 "BeginMathAndStats\nDiffIncType optimal\nEndMathAndStats\n");
  ASSERT_EQ(RunStats(
                input,
                [](const Vec& p) {
                  // The first row is linear in a, so its slope is 2 for any usable step and the
                  // test does not depend on the increment that the search settles on.
                  return Vec{2.0 * p[0] + 1.0, p[1] * p[1]};
                },
                [](StatsClass& s, AnalyticModel& m) {
                  double best = -1.0;
                  double** j = s.CalcJacobian(false, false, &best);
                  bool finite = true;
                  // Looks at every coordinate of every run, because a step spoiled by a division
                  // by zero could reach the model even if the final slope came out right.
                  for (const Vec& run : m.m_Runs)
                    for (double v : run) finite = finite && std::isfinite(v);
                  Note(Num(j[0][0]) + " " + (finite ? "finite" : "NOT FINITE") + " " +
                       std::to_string(StatsClassProbe::OptEvals(s) > 0));
                }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "2 finite 1\n");
}

// y1 = floor(100 a) / 100 is flat under a value-relative step of 0.001 at
// a = 1; the range-relative step of 0.01 sees it. The Jacobian program keeps
// the flat column.
TEST_F(StatsClassTest, FlatColumnIsRetriedOnceWithTheRangeRelativeIncrement) {
  const std::string input =
      StatsInput({"a 1 0 10 none none none", "b 1 0 10 none none none"}, {{0.0, 1.0}, {0.0, 1.0}},
                 "BeginMathAndStats\nDiffIncType value-relative\nEndMathAndStats\n");
  // With the default increment 0.001 the value-relative step is 0.001 * 1, and floor(100.1) / 100
  // is still 1. The range-relative step is 0.001 * 10 = 0.01, which lifts the result to 1.01 and
  // gives a slope of 1.
  auto f = [](const Vec& p) { return Vec{std::floor(100.0 * p[0]) / 100.0, 2.0 * p[1]}; };
  auto body = [](StatsClass& s, AnalyticModel& m) {
    double best = -1.0;
    double** j = s.CalcJacobian(true, true, &best);
    // Rounding to six decimals removes the noise of 1.01 - 1. The three numbers are the slope, the
    // trial runs without the centre, and the parameters marked insensitive.
    Note(Num(std::round(j[0][0] * 1e6) / 1e6) + " " + std::to_string(m.m_Runs.size() - 1) + " " +
         std::to_string(s.GetNumExclParams()));
  };
  ASSERT_EQ(RunStats(input, f, body, 12), kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "1 3 0\n");  // a: 1 run + 1 retry, b: 1 run
  std::remove((dir / "notes.txt").c_str());
  // Program type 32, the default of RunStats, is the Jacobian program: one run per parameter and
  // no retry, so a's slope stays 0 and a counts as excluded.
  ASSERT_EQ(RunStats(input, f, body, 32), kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "0 2 1\n");
}

TEST_F(StatsClassTest, InsensitiveRowsAndColumnsAreMarkedOrReportedByName) {
  // obs2 and parameter b never move.
  const std::string input = StatsInput({"a 1 0 10 none none none", "b 1 0 10 none none none"},
                                       {{0.0, 1.0}, {0.0, 1.0}, {0.0, 1.0}});
  // The second result is constant and p[1] is not used, so exactly one row and one column of the
  // Jacobian are zero.
  auto f = [](const Vec& p) { return Vec{p[0], 5.0, 2.0 * p[0]}; };

  ASSERT_EQ(RunStats(input, f,
                     [](StatsClass& s, AnalyticModel&) {
                       double best = -1.0;
                       s.CalcJacobian(true, true, &best);
                       // The counts alone would not tell which entries were marked. Index 1 is
                       // obs2 and parameter b, and the two flags print side by side as "11".
                       Note(std::to_string(s.GetNumExclObs()) + " " +
                            std::to_string(s.GetNumExclParams()) + " " +
                            std::to_string(StatsClassProbe::ObsMarked(s, 1)) +
                            std::to_string(StatsClassProbe::ParamMarked(s, 1)));
                     }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "1 1 11\n");

  std::remove((dir / "notes.txt").c_str());
  ASSERT_EQ(RunStats(input, f,
                     [](StatsClass& s, AnalyticModel&) {
                       double best = -1.0;
                       // With both arguments false nothing is marked and the counts stay 0; the
                       // insensitive observation and parameter are named in the error file
                       // instead.
                       s.CalcJacobian(false, false, &best);
                       Note(std::to_string(s.GetNumExclObs()) + " " +
                            std::to_string(s.GetNumExclParams()));
                       ReportErrors();
                     }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "0 0\n");
  std::string errors = Errors();
  EXPECT_NE(errors.find("obs2 appears to be insensitive"), std::string::npos) << errors;
  EXPECT_NE(errors.find("b appears to be insensitive"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("Jacobian has"), std::string::npos) << errors;

  // Levenberg-Marquardt's entry always marks and names nothing.
  std::remove((dir / "notes.txt").c_str());
  ASSERT_EQ(RunStats(input, f,
                     [](StatsClass& s, AnalyticModel&) {
                       double best = -1.0;
                       // The overload with only the best value takes no marking choice. It reports
                       // how many rows and columns are insensitive, the reverse of the previous
                       // run, which gave names and no totals.
                       s.CalcJacobian(&best);
                       Note(std::to_string(s.GetNumExclObs()) + " " +
                            std::to_string(s.GetNumExclParams()));
                       ReportErrors();
                     }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "1 1\n");
  errors = Errors();
  EXPECT_NE(errors.find("Jacobian has 1 insensitive observations"), std::string::npos) << errors;
  EXPECT_NE(errors.find("Jacobian has 1 insensitive parameters"), std::string::npos) << errors;
  // This can hold only because the error file does not keep the text of the run before, which did
  // contain these words.
  EXPECT_EQ(errors.find("appears to be insensitive"), std::string::npos) << errors;
}

TEST_F(StatsClassTest, CompletelyInsensitiveJacobianEndsTheRunExceptInTheJacobianProgram) {
  const std::string input =
      StatsInput({"a 1 0 10 none none none"}, {{0.0, 1.0}, {0.0, 1.0}},
                 "BeginMathAndStats\nDiffIncType range-relative\nEndMathAndStats\n");
  // Nothing depends on the parameter, so no step of any size or type can find a slope.
  auto f = [](const Vec&) { return Vec{1.0, 2.0}; };
  auto body = [](StatsClass& s, AnalyticModel&) {
    double best = -1.0;
    s.CalcJacobian(false, false, &best);
    // Reached only if CalcJacobian comes back, so the presence of the note separates a reported
    // error from one that ends the program.
    Note("returned");
    ReportErrors();
  };
  ASSERT_EQ(RunStats(input, f, body, 32), kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "returned\n");
  EXPECT_NE(Errors().find("Jacobian matrix is completely insensitive"), std::string::npos);

  // Needed for the check that follows the second run: the note of the first one would look as if
  // CalcJacobian had returned again.
  std::remove((dir / "notes.txt").c_str());
  EXPECT_EQ(RunStats(input, f, body, 12), 1);
  EXPECT_FALSE(Exists("notes.txt"));
  EXPECT_NE(Errors().find("Jacobian matrix is completely insensitive"), std::string::npos);
}

TEST_F(StatsClassTest, BestPointOfTheJacobianIsRecordedAndOffersItselfToTheCaller) {
  // y = a with measured 1.2: the trial at 1.2 fits exactly.
  const std::string input =
      StatsInput({"a 1 0 10 none none none"}, {{1.2, 1.0}},
                 "BeginMathAndStats\nDiffIncType absolute\nDiffIncrement 0.2\nEndMathAndStats\n");
  auto f = [](const Vec& p) { return Vec{p[0]}; };
  // Runs the same Jacobian with a different value for the best objective the caller already knows,
  // so the two results differ only in whether the trial point is taken over.
  auto run = [&](double start) {
    std::remove((dir / "notes.txt").c_str());
    EXPECT_EQ(RunStats(input, f,
                       [start](StatsClass& s, AnalyticModel& m) {
                         double best = start;
                         s.CalcJacobian(false, false, &best);
                         // The first entry is the lowest objective met during the Jacobian, 0
                         // here. The values of that point follow; since y = a, the parameter and
                         // the simulated result are both 1.2.
                         double* min = s.GetMinJac();
                         Note(Num(min[0]) + " " + Num(min[1]) + " " + Num(min[2]) + " " +
                              Num(best) + " " + std::to_string(m.m_SavedRank) + " " +
                              Num(m.GetObjFuncVal()));
                       }),
              kBodyDone);
    return Read("notes.txt");
  };
  // The trial's objective 0 beats 1, so the caller's value becomes 0 and the model is told to save
  // the point for rank 0. The model itself is back at the centre, where (1.2 - 1)^2 = 0.04.
  EXPECT_EQ(run(1.0), "0 1.2 1.2 0 0 0.04\n");
  // Nothing beats -1, so the caller's value and the saved rank keep their starting -1, yet the
  // best point is recorded all the same.
  EXPECT_EQ(run(-1.0), "0 1.2 1.2 -1 -1 0.04\n");
}

// ---------------------------------------------------------------------------
// Reduction, normal matrix, residuals

TEST_F(StatsClassTest, ReductionPacksTheSensitiveBlockAndSpreadsVectorsBack) {
  // Observations 2 and 4 never move; residuals at the centre are 1 .. 5.
  const std::string input =
      StatsInput({"a 1 0 10 none none none", "b 2 0 10 none none none"},
                 {{2.0, 1.0}, {7.0, 1.0}, {7.0, 1.0}, {11.0, 1.0}, {11.0, 1.0}},
                 "BeginMathAndStats\nDiffIncType absolute\nDiffIncrement 0.1\nEndMathAndStats\n");
  ASSERT_EQ(
      RunStats(
          input,
          [](const Vec& p) {
            // At a = 1, b = 2 this gives 1, 5, 4, 7 and 6. The rows that move have the slopes (1,
            // 0), (2, 1) and (0, 3).
            return Vec{p[0], 5.0, 2 * p[0] + p[1], 7.0, 3 * p[1]};
          },
          [](StatsClass& s, AnalyticModel&) {
            double best = -1.0;
            // This overload marks insensitive rows and columns, and the Adjust calls below depend
            // on those marks.
            s.CalcJacobian(&best);
            // Moves the three sensitive rows to the top in their old order and leaves zeros in the
            // last two.
            s.AdjustJacobian();
            double** j = StatsClassProbe::Jacob(s);
            std::string rows;
            for (int r = 0; r < 5; r++)
              rows += Num(std::round(j[r][0] * 1e9) / 1e9) + "," +
                      Num(std::round(j[r][1] * 1e9) / 1e9) + " ";
            Note(rows);
            // The transpose must describe the packed matrix: jt[1][2] is the 3 of the former fifth
            // row, and jt[0][3] lies in the cleared part.
            double** jt = s.GetJacobT();
            Note(Num(std::round(jt[1][2] * 1e9) / 1e9) + " " + Num(jt[0][3]));
            // The transposed packed Jacobian times itself: 1*1 + 2*2 = 5 and 1*1 + 3*3 = 10 on the
            // diagonal, 2*1 = 2 beside it.
            double** n = s.CalcNormal();
            Note(Num(std::round(n[0][0] * 1e9) / 1e9) + " " + Num(std::round(n[0][1] * 1e9) / 1e9) +
                 " " + Num(std::round(n[1][1] * 1e9) / 1e9));
            // The packed values stand in front and the -1 entries fill the unused tail. Spreading
            // puts 1, 2 and 3 back at the sensitive observations and zeros at the marked ones, so
            // neither -1 may survive.
            Vec v = {1.0, 2.0, 3.0, -1.0, -1.0};
            s.AdjustVector(v.data(), true);
            Note(Num(v[0]) + " " + Num(v[1]) + " " + Num(v[2]) + " " + Num(v[3]) + " " + Num(v[4]));
            Vec pv = {4.0, 5.0};
            s.AdjustVector(pv.data(), false);  // no parameter marked
            Note(Num(pv[0]) + " " + Num(pv[1]));
            // Takes the squares of the excluded residuals out of the total: 100 - 2^2 - 4^2 = 80.
            // The residuals read afterwards are packed to 1, 3, 5 with zeros behind them.
            double f = s.AdjustObjFunc(100.0);
            double* r = StatsClassProbe::Residuals(s);
            Note(Num(f) + " " + Num(r[0]) + " " + Num(r[1]) + " " + Num(r[2]) + " " + Num(r[3]) +
                 " " + Num(r[4]));
            // Restores the full residuals 1 to 5 before they are packed again. Applying the same
            // marks to the already packed 1, 3, 5, 0, 0 would leave 1, 5, 0.
            s.CalcResiduals();
            s.AdjustResiduals();
            Note(Num(r[0]) + " " + Num(r[1]) + " " + Num(r[2]) + " " + Num(r[3]));
          }),
      kBodyDone);
  EXPECT_EQ(Read("notes.txt"),
            "1,0 2,1 0,3 0,0 0,0 \n"
            "3 0\n"
            "5 2 10\n"
            "1 0 2 0 3\n"
            "4 5\n"
            "80 1 3 5 0 0\n"
            "1 3 5 0\n");
}

TEST_F(StatsClassTest, ResidualFilesKeepTheBestPointOfEachStepAndIgnoreEarlierRuns) {
  const std::string input =
      StatsInput({"a 1 0 10 none none none", "b 2 0 10 none none none"}, {{2.0, 1.0}, {4.0, 0.5}},
                 "BeginMathAndStats\nWriteResidualsEachIteration\nEndMathAndStats\n");
  // Files of an earlier run with better objectives.
  const std::string stale = "Iteration/Step : 3\nProcessor/Rank : 0\nMin WSSE       : 1.0\n";
  Write("VorResiduals_P000_S003.txt", stale);
  Write("VorResiduals_P000_S004.txt", stale);
  ASSERT_EQ(RunStats(
                input,
                [](const Vec& p) {
                  return Vec{p[0], p[1]};
                },
                [](StatsClass& s, AnalyticModel& m) {
                  char prefix[8] = "";
                  // Sets the objective without running the model, so parameters and residuals stay
                  // the same and only the value that decides about replacing a file changes.
                  auto at = [&](int step, double w) {
                    m.SetObjFuncVal(w);
                    s.WriteResiduals(step, prefix);
                  };
                  // The stale file of step 4 claims a better 1.0, yet this first write of the run
                  // has to replace it.
                  at(4, 5.0);
                  // Keeps a copy of the file now, because the next call overwrites it.
                  Note(vortest::ReadFile("VorResiduals_P000_S004.txt"));
                  // The 3 is better than 5 and replaces the file; the 4 after it is worse and must
                  // leave the file alone.
                  at(4, 3.0);
                  at(4, 4.0);
                  // Step 5 has no file yet and 6 is worse than the 3 of step 4, so the earlier
                  // point is carried over, including the step number in its header.
                  at(5, 6.0);
                },
                12),
            kBodyDone);
  const std::string first = Read("notes.txt");
  EXPECT_NE(first.find("Min WSSE       : 5.000000E+00\n"), std::string::npos) << first;
  const std::string step4 = Read("VorResiduals_P000_S004.txt");
  // Compares only the header in front of the parameter list; the residual table and the start of
  // the parameter list are checked separately.
  EXPECT_EQ(step4.substr(0, step4.find("\nParameter Values")),
            "Iteration/Step : 4\nProcessor/Rank : 0\nMin WSSE       : 3.000000E+00\n");
  // The residual column includes the weight: obs2 shows (4 - 2) * 0.5 = +1.
  EXPECT_NE(step4.find("\n\nObservation Residuals\n\nObservation   Measured      Simulated     "
                       "Weight        Residual           Sensitive?\n"
                       "obs1          2.000000E+00  1.000000E+00  1.000000E+00  +1.000000E+00  "
                       "    YES\n"
                       "obs2          4.000000E+00  2.000000E+00  5.000000E-01  +1.000000E+00  "
                       "    YES\n"),
            std::string::npos)
      << step4;
  EXPECT_NE(step4.find("\nParameter Values\na"), std::string::npos) << step4;
  // The worse first evaluation of step 5 starts as a copy of step 4.
  EXPECT_EQ(Read("VorResiduals_P000_S005.txt"), step4);
  // The stale file of step 3 was never read nor replaced.
  EXPECT_EQ(Read("VorResiduals_P000_S003.txt"), stale);
}

TEST_F(StatsClassTest, ResidualFilesAreWrittenOnlyWhenAskedAndStatisticsAreOn) {
  // The first case never asks for the files; the second asks, but NoStats in the same section
  // overrules the request.
  for (const char* sections :
       {"", "BeginMathAndStats\nWriteResidualsEachIteration\nNoStats\nEndMathAndStats\n"}) {
    ASSERT_EQ(RunStats(
                  StatsInput({"a 1 0 10 none none none"}, {{2.0, 1.0}}, sections),
                  [](const Vec& p) { return Vec{p[0]}; },
                  [](StatsClass& s, AnalyticModel&) {
                    // The prefix goes between "VorResiduals" and the processor part of the name,
                    // which gives the file name tested below.
                    char prefix[8] = "_GML";
                    s.WriteResiduals(1, prefix);
                  }),
              kBodyDone);
    EXPECT_FALSE(Exists("VorResiduals_GML_P000_S001.txt")) << sections;
    // Catches a file written under another name, rank or step; rfind with position 0 returns 0
    // exactly when the name begins with the given text.
    for (const auto& e : std::filesystem::directory_iterator(dir))
      EXPECT_NE(e.path().filename().string().rfind("VorResiduals", 0), 0u)
          << e.path().filename() << " written with " << sections;
  }
}

}  // namespace
