/*
 * Checks the text that the report writers send to VorOutput0.txt and to standard output. The
 * simple cases capture the output of one writer, while the others write a vorIn.txt, build
 * parameter, observation and objective objects from it in a child process and compare the files
 * left behind. ReportModel ties those objects together and registers itself, so the writers can be
 * called on it directly. WriteSetup starts the report anew and the other writers append, which
 * makes the order of calls part of what is checked.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FakeRunObjects.h"
#include "IsolatedRun.h"
#include "core/AlgorithmABC.h"
#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/RandomNumbers.h"
#include "model/ObjectiveFunction.h"
#include "model/ObservationGroup.h"
#include "model/ResponseVarGroup.h"
#include "parameters/ParameterGroup.h"
#include "run/ReportWriters.h"

namespace {

using vortest::Count;
using vortest::Lines;
using vortest::WrittenBy;
// The year is cut to its last two digits, a day below ten is padded with a blank, and an unknown
// month name gives month 0 without spoiling the year or the day.
TEST(BuildVersionTest, ComesFromTheBuildDate) {
  struct Case {
    const char* date;
    int year, month, day;
  } cases[] = {
      {"Apr 27 2018", 18, 4, 27},
      {"Jan  1 2024", 24, 1, 1},
      {"Dec 31 2031", 31, 12, 31},
      {"Xyz  7 2018", 18, 0, 7},
  };
  for (const auto& c : cases) {
    int y, m, d;
    GetBuildVersion(c.date, &y, &m, &d);
    EXPECT_EQ(y, c.year) << c.date;
    EXPECT_EQ(m, c.month) << c.date;
    EXPECT_EQ(d, c.day) << c.date;
  }
}

TEST(BannerTest, LinesOfTheBanner) {
  std::vector<std::string> lines =
      Lines(WrittenBy([](FILE* f) { WriteDisclaimerWithStamp(f, "Apr 27 2018", "15:14:37"); }));
  ASSERT_EQ(lines.size(), 11u);
  const std::string hyphens(74, '-');
  EXPECT_EQ(lines[0], hyphens);
  // The version is the build date as two-digit year, month and day, so Apr 27 2018 becomes
  // 18.04.27.
  EXPECT_EQ(lines[1], " VORLANE version 18.04.27 (Built Apr 27 2018 @ 15:14:37)");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], " A computer program for model-independent calibration and optimization.");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[9], hyphens);
  EXPECT_EQ(lines[10], "");

  // The unknown month from the test above reaches the banner as 00, and the date itself is still
  // printed as given.
  lines = Lines(WrittenBy([](FILE* f) { WriteDisclaimerWithStamp(f, "Foo  3 2020", "01:02:03"); }));
  EXPECT_EQ(lines[1], " VORLANE version 20.00.03 (Built Foo  3 2020 @ 01:02:03)");

  std::string own = WrittenBy(WriteDisclaimer);
  // The stamp changes with each build, so only the position is checked: the version line starts
  // after 74 hyphens and one line feed, at offset 75.
  EXPECT_EQ(own.find(" VORLANE version "), hyphens.size() + 1);
}

// An objective that writes a recognisable setup text.
class FakeObjective : public ObjectiveFunction {
 public:
  // The name set here is what the setup block prints after Objective Function.
  FakeObjective() { SetObjFuncStr("WSSE"); }
  void Destroy() override {}
  double CalcObjFunc() override { return 0.0; }
  int CalcMultiObjFunc(double*, int) override { return -1; }
  void WriteSetupToFile(FILE* file) override { std::fprintf(file, "Fake objective setup\n"); }
  ConstraintABC* GetConstraintPtr(const char*) override { return nullptr; }
  ResponseVarGroup* GetResponseVarGroup() override { return m_pRespVars; }
  // Null means no response variable columns. A test may point this at a group of its own, which
  // must outlive the objective's use of it.
  ResponseVarGroup* m_pRespVars = nullptr;
};

// A registered model made of the groups a test gives it.
class ReportModel : public vortest::StubModel {
 public:
  // The pointers lead to locals of the test bodies, which are declared before the model and so
  // outlive it. A null observation group stands for a run without observations.
  ReportModel(ParameterGroup* params, ObservationGroup* obs, ObjectiveFunction* obj, int id = 0) {
    m_pParams = params;
    m_pObs = obs;
    m_pObj = obj;
    m_ObjFuncId = id;
    m_ModelStr = "./model.sh > VorExeOut.txt 2>&1";
    RegisterModelPtr(this);
  }
  const char* GetObjFuncStr() override { return m_pObj ? m_pObj->GetObjFuncStr() : ""; }
};

// Supplies a fixed metrics text, so that the tests can look for it at the very end of the report
// and of standard output.
class MetricsAlgorithm : public AlgorithmABC {
 public:
  void Destroy() override {}
  void Optimize() override {}
  void Calibrate() override {}
  void WriteMetrics(FILE* file) override { std::fprintf(file, "Algorithm Metrics\nIters : 4\n"); }
  void WarmStart() override {}
  int GetCurrentIteration() override { return 4; }
};

// One real and one integer parameter: the setup block counts 2, and the record prints them as
// 1.500000E+00 and 3.
const char* kParams =
    "BeginParams\n"
    "x1  1.5  -10  10  none  none  none\n"
    "EndParams\n"
    "BeginIntegerParams\n"
    "n1  3  0  9\n"
    "EndIntegerParams\n";

class ReportWritersTest : public vortest::IsolatedRun {};

TEST_F(ReportWritersTest, SetupBlockAndSeedReadBack) {
  Write("vorIn.txt", std::string("ProgramType DDS\nRandomSeed -1\n") + kParams);
  // The seed of -1 is printed as an unsigned 32-bit number, 4294967295, so this case covers the
  // conversion in both directions.
  ASSERT_EQ(Run([] {
              ParameterGroup params;
              FakeObjective obj;
              ReportModel model(&params, nullptr, &obj);
              WriteSetup(&model, "Dynamically Dimensioned Search Algorithm (DDS)");
            }),
            vortest::kBodyDone);
  std::string report = Read("VorOutput0.txt");
  const std::string setup =
      "Vorlane Setup\n"
      "Model                  : ./model.sh > VorExeOut.txt 2>&1\n"
      "Algorithm              : Dynamically Dimensioned Search Algorithm (DDS)\n"
      "Objective Function     : WSSE\n"
      "Number of Parameters   : 2\n"
      "Number of Tied Params  : 0\n"
      "Number of Observations : 0\n"
      "Seed for Random Nums.  : 4294967295\n"
      "Fake objective setup\n"
      "\n";
  // Without this check a report shorter than the expected block would make the subtraction wrap
  // around and substr throw.
  ASSERT_GT(report.size(), setup.size());
  // Only the tail is compared in full, because the banner in front of it carries the build date
  // and time. The next check merely asks that the report opens with the hyphen line.
  EXPECT_EQ(report.substr(report.size() - setup.size()), setup);
  EXPECT_EQ(report.rfind(std::string(74, '-'), 0), 0u);
  // Whatever goes to the report must also appear, unbroken, on standard output.
  EXPECT_NE(Read("child.out").find(report), std::string::npos);

  // The warm start takes the printed seed back unchanged.
  ASSERT_EQ(Run([] {
              // This second child shares only the folder with the first, so the seed can come from
              // nowhere but the files there. The printed 4294967295 has to turn into the int -1
              // again.
              RestoreRandomSeed();
              FILE* f = std::fopen("seed.txt", "w");
              std::fprintf(f, "%d", GetRandomSeed());
              std::fclose(f);
            }),
            vortest::kBodyDone);
  EXPECT_EQ(Read("seed.txt"), "-1");
}

TEST_F(ReportWritersTest, SetupReplacesTheReportOthersAppend) {
  Write("vorIn.txt", std::string("ProgramType DDS\nRandomSeed 5\n") + kParams);
  // Stale text from before the run, which the first WriteSetup has to wipe out.
  Write("VorOutput0.txt", "left from an earlier run\n");
  ASSERT_EQ(Run([] {
              ParameterGroup params;
              FakeObjective obj;
              ReportModel model(&params, nullptr, &obj);
              WriteSetup(&model, "GML-MS (multi-start #1)");
              // The second start of a multi-start run adds its own setup block but neither a
              // second banner nor a fresh file, hence one version line and two setup headings
              // below.
              WriteSetupNoDisclaimer(&model, "GML-MS (multi-start #2)");
              MetricsAlgorithm alg;
              WriteAlgMetrics(&alg);
            }),
            vortest::kBodyDone);
  std::string report = Read("VorOutput0.txt");
  EXPECT_EQ(report.find("left from an earlier run"), std::string::npos);
  EXPECT_EQ(Count(report, "VORLANE version"), 1);
  EXPECT_EQ(Count(report, "Vorlane Setup"), 2);
  EXPECT_LT(report.find("GML-MS (multi-start #1)"), report.find("GML-MS (multi-start #2)"));
  const std::string metrics = "Algorithm Metrics\nIters : 4\n";
  // The metrics were written last, so they must be the last text in the report, and below in
  // standard output as well.
  EXPECT_EQ(report.substr(report.size() - metrics.size()), metrics);
  std::string out = Read("child.out");
  EXPECT_EQ(out.substr(out.size() - metrics.size()), metrics);
}

TEST_F(ReportWritersTest, RunRecordColumnsLineUpWithTheHeader) {
  Write("vorIn.txt", std::string("ProgramType DDS\nRandomSeed 5\n") + kParams +
                         "BeginObservations\n"
                         "obsA  1.0  1.0  out.txt ; KEY  0  2  blank  yes\n"
                         "obsB  2.0  1.0  out.txt ; KEY  1  2  blank  no\n"
                         "EndObservations\n");
  // The last field of an observation line decides whether it gets a column: obsA says yes and
  // appears, obsB says no and is left out.
  ASSERT_EQ(Run([] {
              ParameterGroup params;
              ObservationGroup obs;
              FakeObjective obj;
              {
                // The inner scope ends this model before the next one registers itself.
                ReportModel model(&params, &obs, &obj);
                WriteBanner(&model, "iter  obj. function  ", "dObjFunc");
                // The arguments land in the first, second and last columns. No model run has taken
                // place, so obsA shows 0 and not the 1.0 given in the input.
                WriteRecord(&model, 1, 2.5, 0.125);
              }
              // Without observations there are no observation columns.
              ReportModel bare(&params, nullptr, &obj);
              // The last heading is printed as passed, so its leading blank shifts it one place to
              // the right of the values below it.
              WriteBanner(&bare, "trial    best fitness   ", " trials remaining");
              // The last value is printed in exponent form even when it is a whole number: 88
              // becomes 8.800000E+01.
              WriteRecord(&bare, 12, 0.5, 88);
            }),
            vortest::kBodyDone);
  EXPECT_EQ(Read("VorOutput0.txt"),
            "Vorlane Run Record\n"
            "iter  obj. function  obsA          x1            n1            dObjFunc\n"
            "1     2.500000E+00  0.000000E+00  1.500000E+00  3              1.250000E-01\n"
            "Vorlane Run Record\n"
            "trial    best fitness   x1            n1             trials remaining\n"
            "12    5.000000E-01  1.500000E+00  3              8.800000E+01\n");
  EXPECT_EQ(Read("child.out"), Read("VorOutput0.txt"));
}

// The objective's response variables marked for output stand between the
// observation and the parameter columns; unmarked ones are left out.
TEST_F(ReportWritersTest, RunRecordCarriesMarkedResponseVariables) {
  Write("vorIn.txt", std::string("ProgramType DDS\nRandomSeed 5\n") + kParams +
                         "BeginCosts\n"
                         "cost  out.txt ; KEY  0  2  ' '  yes\n"
                         "hide  out.txt ; KEY  0  3  ' '  no\n"
                         "EndCosts\n");
  ASSERT_EQ(Run([] {
              ParameterGroup params;
              ResponseVarGroup costs("Costs");
              FakeObjective obj;
              // The group reaches the writers only through the objective's GetResponseVarGroup;
              // the model is not given it.
              obj.m_pRespVars = &costs;
              ReportModel model(&params, nullptr, &obj);
              WriteBanner(&model, "iter  obj. function  ", "dObjFunc");
              WriteRecord(&model, 1, 2.5, 0.125);
            }),
            vortest::kBodyDone);
  EXPECT_EQ(Read("VorOutput0.txt"),
            "Vorlane Run Record\n"
            "iter  obj. function  cost          x1            n1            dObjFunc\n"
            "1     2.500000E+00  0.000000E+00  1.500000E+00  3              1.250000E-01\n");
}

TEST_F(ReportWritersTest, OptimalSetEndsWithTheParameterLines) {
  Write("vorIn.txt", std::string("ProgramType DDS\nRandomSeed 5\n") + kParams);
  ASSERT_EQ(Run([] {
              ParameterGroup params;
              FakeObjective obj;
              ReportModel model(&params, nullptr, &obj, OBJ_FUNC_SAWE);
              // The value printed is the 0.25 passed in, not the 0.0 that the fake objective would
              // calculate.
              WriteOptimal(&model, 0.25);
            }),
            vortest::kBodyDone);
  const std::string block =
      "\nOptimal Parameter Set\n"
      "Objective Function : 2.500000E-01\n"
      "x1                 : 1.500000E+00\n"
      "n1                 : 3\n";
  // No setup was written before, so the file holds this block alone, without a banner.
  EXPECT_EQ(Read("VorOutput0.txt"), block);
  EXPECT_EQ(Read("child.out"), block);
}

TEST_F(ReportWritersTest, UnopenableReportIsLoggedOnceAndStdoutGoesOn) {
  Write("vorIn.txt", std::string("ProgramType DDS\nRandomSeed 5\n") + kParams);
  // A folder that remove() cannot take away stands where the report would be.
  std::filesystem::create_directory(dir / "VorOutput0.txt");
  // The file inside matters: remove() can delete an empty folder on POSIX systems, but not one
  // that holds something.
  Write("VorOutput0.txt/keep", "x");
  ASSERT_EQ(Run([] {
              ParameterGroup params;
              FakeObjective obj;
              ReportModel model(&params, nullptr, &obj);
              // Errors counted while the objects were being built must not enter the result, so
              // only the increase is written out.
              int before = gNumErrors;
              WriteSetup(&model, "DDS");
              WriteBanner(&model, "trial    best fitness   ", " trials remaining");
              WriteRecord(&model, 1, 1.0, 2.0);
              WriteOptimal(&model, 1.0);
              FILE* f = std::fopen("errors.txt", "w");
              std::fprintf(f, "%d", gNumErrors - before);
              std::fclose(f);
            }),
            vortest::kBodyDone);
  // Four writers fail to open the same report, yet just one error may be counted.
  EXPECT_EQ(Read("errors.txt"), "1");
  std::string out = Read("child.out");
  EXPECT_NE(out.find("Vorlane Setup"), std::string::npos);
  EXPECT_NE(out.find("Vorlane Run Record"), std::string::npos);
  EXPECT_NE(out.find("Optimal Parameter Set"), std::string::npos);
}

}  // namespace
