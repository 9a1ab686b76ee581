/*
 * Checks, mostly character by character, the text that the report writers send to their files and
 * to the console. The fixture tests first write vorIn.txt, then build parameter groups and a fake
 * model inside Run and call the writers there. What the writers left is read back after Run has
 * returned: the files by name, the console text from child.out. The input must therefore exist
 * before Run, and the model must be built before a writer that uses it is called.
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
#include "Text.h"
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
TEST(BuildVersionTest, ComesFromTheBuildDate) {
  // The dates have the form of the compiler's __DATE__, where a day below 10 is padded with a
  // space. The year keeps its last two digits, and a month name that is not recognised gives month
  // 0 while day and year are still read.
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
  // Date and time are passed in, so the expected version line does not change with the day of the
  // build.
  std::vector<std::string> lines =
      Lines(WrittenBy([](FILE* f) { WriteDisclaimerWithStamp(f, "Apr 27 2018", "15:14:37"); }));
  ASSERT_EQ(lines.size(), 11u);
  const std::string hyphens(74, '-');
  EXPECT_EQ(lines[0], hyphens);
  // The version is the build date as two-digit year, month and day: Apr 27 2018 gives 18.04.27.
  EXPECT_EQ(lines[1], " VORLANE version 18.04.27 (Built Apr 27 2018 @ 15:14:37)");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], " A computer program for model-independent calibration and optimization.");
  EXPECT_EQ(lines[4], "");
  EXPECT_EQ(lines[7], "");
  EXPECT_EQ(lines[9], hyphens);
  EXPECT_EQ(lines[10], "");

  // An unknown month shows as 00 in the version, while the date in brackets is repeated as given.
  lines = Lines(WrittenBy([](FILE* f) { WriteDisclaimerWithStamp(f, "Foo  3 2020", "01:02:03"); }));
  EXPECT_EQ(lines[1], " VORLANE version 20.00.03 (Built Foo  3 2020 @ 01:02:03)");

  // The real banner carries the date of its own build, so only the position is checked: right
  // after the 74 hyphens and their line end, at 75.
  std::string own = WrittenBy(WriteDisclaimer);
  EXPECT_EQ(own.find(" VORLANE version "), hyphens.size() + 1);
}

// An objective that writes a recognisable setup text.
class FakeObjective : public ObjectiveFunction {
 public:
  // This name is what the setup block shows on its "Objective Function" line.
  FakeObjective() { SetObjFuncStr("WSSE"); }
  void Destroy() override {}
  double CalcObjFunc() override { return 0.0; }
  int CalcMultiObjFunc(double*, int) override { return -1; }
  void WriteSetupToFile(FILE* file) override { std::fprintf(file, "Fake objective setup\n"); }
  ConstraintABC* GetConstraintPtr(const char*) override { return nullptr; }
  // Null by default, which leaves the response variable columns out of banner and record.
  ResponseVarGroup* GetResponseVarGroup() override { return m_pRespVars; }
  // Borrowed: a test that sets it keeps the group alive while the writers run.
  ResponseVarGroup* m_pRespVars = nullptr;
};

// A registered model made of the groups a test gives it.
class ReportModel : public vortest::StubModel {
 public:
  // None of the pointers is owned. The tests declare groups and objective ahead of the model, so
  // that they are destroyed after it. obs may be null, which stands for a run without
  // observations.
  ReportModel(ParameterGroup* params, ObservationGroup* obs, ObjectiveFunction* obj, int id = 0) {
    m_pParams = params;
    m_pObs = obs;
    m_pObj = obj;
    m_ObjFuncId = id;
    m_ModelStr = "./model.sh > VorExeOut.txt 2>&1";
    RegisterModelPtr(this);
  }
  // Falls back to an empty text, so a model without an objective can still be asked for its name.
  const char* GetObjFuncStr() override { return m_pObj ? m_pObj->GetObjFuncStr() : ""; }
};

// Only WriteMetrics matters here: its two fixed lines are recognised at the end of the report and
// of the console text. The other overrides make the class concrete.
class MetricsAlgorithm : public AlgorithmABC {
 public:
  void Destroy() override {}
  void Optimize() override {}
  void Calibrate() override {}
  void WriteMetrics(FILE* file) override { std::fprintf(file, "Algorithm Metrics\nIters : 4\n"); }
  void WarmStart() override {}
  int GetCurrentIteration() override { return 4; }
};

// One real and one integer parameter, because their values are printed differently: 1.5 as
// 1.500000E+00, 3 as a plain 3.
const char* kParams =
    "BeginParams\n"
    "x1  1.5  -10  10  none  none  none\n"
    "EndParams\n"
    "BeginIntegerParams\n"
    "n1  3  0  9\n"
    "EndIntegerParams\n";

class ReportWritersTest : public vortest::IsolatedRun {};

TEST_F(ReportWritersTest, SetupBlockAndSeedReadBack) {
  // A seed of -1 is printed as unsigned, 2^32 - 1 = 4294967295, and so tests that the full range
  // survives the way through the report.
  Write("vorIn.txt", std::string("ProgramType DDS\nRandomSeed -1\n") + kParams);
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
  // Guards the next line: with a shorter report the unsigned difference would wrap round and
  // substr would throw.
  ASSERT_GT(report.size(), setup.size());
  EXPECT_EQ(report.substr(report.size() - setup.size()), setup);
  // rfind with position 0 can match at the very start only, so this asks whether the report begins
  // with the banner.
  EXPECT_EQ(report.rfind(std::string(74, '-'), 0), 0u);
  // The console gets the same text as the report, banner included.
  EXPECT_NE(Read("child.out").find(report), std::string::npos);

  // The warm start takes the printed seed back unchanged.
  ASSERT_EQ(Run([] {
              // Relies on the report that the first Run left in the folder; the seed is read from
              // there.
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
  // Stale content: the first WriteSetup has to throw it away, while the two calls after it must
  // add to the new report.
  Write("VorOutput0.txt", "left from an earlier run\n");
  ASSERT_EQ(Run([] {
              ParameterGroup params;
              FakeObjective obj;
              ReportModel model(&params, nullptr, &obj);
              WriteSetup(&model, "GML-MS (multi-start #1)");
              WriteSetupNoDisclaimer(&model, "GML-MS (multi-start #2)");
              MetricsAlgorithm alg;
              WriteAlgMetrics(&alg);
            }),
            vortest::kBodyDone);
  std::string report = Read("VorOutput0.txt");
  EXPECT_EQ(report.find("left from an earlier run"), std::string::npos);
  // Two setup blocks but a single banner, since the second block is written without the
  // disclaimer.
  EXPECT_EQ(Count(report, "VORLANE version"), 1);
  EXPECT_EQ(Count(report, "Vorlane Setup"), 2);
  EXPECT_LT(report.find("GML-MS (multi-start #1)"), report.find("GML-MS (multi-start #2)"));
  const std::string metrics = "Algorithm Metrics\nIters : 4\n";
  // The metrics were written last, so they must close the report, and below also the console text.
  EXPECT_EQ(report.substr(report.size() - metrics.size()), metrics);
  std::string out = Read("child.out");
  EXPECT_EQ(out.substr(out.size() - metrics.size()), metrics);
}

TEST_F(ReportWritersTest, RunRecordColumnsLineUpWithTheHeader) {
  // The last field of an observation line decides on its column: obsA is marked yes and appears,
  // obsB is marked no and does not.
  Write("vorIn.txt", std::string("ProgramType DDS\nRandomSeed 5\n") + kParams +
                         "BeginObservations\n"
                         "obsA  1.0  1.0  out.txt ; KEY  0  2  blank  yes\n"
                         "obsB  2.0  1.0  out.txt ; KEY  1  2  blank  no\n"
                         "EndObservations\n");
  ASSERT_EQ(Run([] {
              ParameterGroup params;
              ObservationGroup obs;
              FakeObjective obj;
              {
                // The inner block ends this model before the next one registers itself.
                ReportModel model(&params, &obs, &obj);
                // The two texts frame the header: the observation and parameter names are put
                // between them, as the values are in WriteRecord.
                WriteBanner(&model, "iter  obj. function  ", "dObjFunc");
                WriteRecord(&model, 1, 2.5, 0.125);
              }
              // Without observations there are no observation columns.
              ReportModel bare(&params, nullptr, &obj);
              WriteBanner(&bare, "trial    best fitness   ", " trials remaining");
              // The last value is written in %E form whatever it means, so 88 remaining trials
              // read 8.800000E+01.
              WriteRecord(&bare, 12, 0.5, 88);
            }),
            vortest::kBodyDone);
  // No observation was extracted from a model output here, so obsA stands at zero. The banner is
  // repeated because WriteBanner adds to the report instead of replacing it.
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
  // The same yes and no marks as for observations: cost gets a column, hide gets none.
  Write("vorIn.txt", std::string("ProgramType DDS\nRandomSeed 5\n") + kParams +
                         "BeginCosts\n"
                         "cost  out.txt ; KEY  0  2  ' '  yes\n"
                         "hide  out.txt ; KEY  0  3  ' '  no\n"
                         "EndCosts\n");
  ASSERT_EQ(Run([] {
              ParameterGroup params;
              ResponseVarGroup costs("Costs");
              FakeObjective obj;
              // Has to be set before WriteBanner, or the header would lack the column.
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
              WriteOptimal(&model, 0.25);
            }),
            vortest::kBodyDone);
  // The block opens with an empty line and names are padded to 18 characters. It is compared with
  // the entire report, so nothing else may be written around it.
  const std::string block =
      "\nOptimal Parameter Set\n"
      "Objective Function : 2.500000E-01\n"
      "x1                 : 1.500000E+00\n"
      "n1                 : 3\n";
  EXPECT_EQ(Read("VorOutput0.txt"), block);
  EXPECT_EQ(Read("child.out"), block);
}

TEST_F(ReportWritersTest, UnopenableReportIsLoggedOnceAndStdoutGoesOn) {
  Write("vorIn.txt", std::string("ProgramType DDS\nRandomSeed 5\n") + kParams);
  // A folder that remove() cannot take away stands where the report would be.
  std::filesystem::create_directory(dir / "VorOutput0.txt");
  // The file inside keeps the folder from being empty, since remove() deletes an empty folder on
  // POSIX systems. Opening a folder for writing fails, so the report cannot be opened.
  Write("VorOutput0.txt/keep", "x");
  ASSERT_EQ(Run([] {
              ParameterGroup params;
              FakeObjective obj;
              ReportModel model(&params, nullptr, &obj);
              // Errors are counted from here, so anything logged while the groups were built does
              // not enter the result.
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
  // Four writers meet the same report that cannot be opened, yet only the first failure is logged.
  EXPECT_EQ(Read("errors.txt"), "1");
  std::string out = Read("child.out");
  // Failing to open the report must not silence the console: the text of the writers is still
  // printed there.
  EXPECT_NE(out.find("Vorlane Setup"), std::string::npos);
  EXPECT_NE(out.find("Vorlane Run Record"), std::string::npos);
  EXPECT_NE(out.find("Optimal Parameter Set"), std::string::npos);
}

// Console progress, exactly as printed.
TEST_F(ReportWritersTest, ProgressLines) {
  Write("vorIn.txt", "ProgramType DDS\n");
  ASSERT_EQ(Run([] {
              // Negative codes open or close a block, with -4 for a population and -3 for the end;
              // positive ones are evaluation numbers.
              WriteInnerEval(-4, 12, '.');
              // Ten numbers fill a line, so 11 starts a new one. The mark is printed three times
              // after the number.
              for (int i = 1; i <= 11; i++) WriteInnerEval(i, 12, i == 11 ? '+' : '.');
              // Closing first ends a line that is still open, as after 11+++. Right after a
              // heading there is none, so no extra line end appears there.
              WriteInnerEval(-3, 12, '.');
              // The complex heading shows three times the budget given: 40 becomes 120.
              WriteInnerEval(-15, 40, '.');
              WriteInnerEval(-3, 0, '.');
              // Three times the largest budget passes the range of an int.
              WriteInnerEval(-15, 2147483647, '.');
              WriteInnerEval(-11, 0, '.');
              // Unlike the other negative codes used here, -1 is printed as a number, with its
              // mark.
              WriteInnerEval(-1, 0, '-');
              WriteInnerEval(-3, 0, '.');
              // In this writer 0 opens the Brent search, -2 announces the change of method, -1
              // opens the golden section search and -3 ends it.
              Write1dSearch(0, 20);
              // Starts at 9 to show the break after 10, which leaves 11 on an open line that the
              // next message has to end.
              for (int i = 9; i <= 11; i++) Write1dSearch(i, 0);
              Write1dSearch(-2, 0);
              Write1dSearch(-1, 8);
              Write1dSearch(-3, 0);
            }),
            vortest::kBodyDone);
  EXPECT_EQ(Read("child.out"),
            "\nEvaluating Population Fitness (requires 12 evals)\n"
            "   1...   2...   3...   4...   5...   6...   7...   8...   9...  10...\n"
            "  11+++\nOperation is complete\n\n"
            "\nEvaluating Complex (requires up to 120 evals)\n"
            "Operation is complete\n\n"
            "\nEvaluating Complex (requires up to 6442450941 evals)\n"
            "\nDDS is searching for a better solution.\n"
            "  -1---\nOperation is complete\n\n"
            "\nBeginning Brent Search (max of 20 evals)\n"
            "   9...  10...\n  11...\n"
            "\nGiving up on Brent method, switching to Golden Section\n"
            "\nBeginning Golden Section Search (requires 8 evals)\n"
            "Search operation is complete\n\n");
}

// The melting writer breaks its line after each code that is a multiple of
// 10, however many items came before, to the report and the console alike.
TEST_F(ReportWritersTest, MeltingProgressBreaksOnTheCode) {
  Write("vorIn.txt", "ProgramType DDS\n");
  ASSERT_EQ(Run([] {
              WriteMelt(0, 30, '.');
              // Ten items, but none of the codes is a multiple of 10, so the line goes on until 20
              // has been printed.
              for (int code = 1; code <= 19; code += 2) WriteMelt(code, 30, '.');
              for (int code = 20; code <= 24; code++) WriteMelt(code, 30, '+');
              // The end of the melting is told by -1 in both arguments; with 5 as the second one,
              // below, -1 is printed like any other code.
              WriteMelt(-1, -1, '.');
              WriteMelt(-1, 5, '-');
              // 30 breaks the line itself, so the closing message that follows adds no further
              // line end.
              WriteMelt(30, 5, '.');
              WriteMelt(-1, -1, '.');
            }),
            vortest::kBodyDone);
  const std::string expected =
      "\nBeginning melting operation (requires 30 evals)\n"
      "   1...   3...   5...   7...   9...  11...  13...  15...  17...  19...  20+++\n"
      "  21+++  22+++  23+++  24+++\nMelting operation is complete\n\n"
      "  -1---  30...\nMelting operation is complete\n\n";
  EXPECT_EQ(Read("VorOutput0.txt"), expected);
  EXPECT_EQ(Read("child.out"), expected);
}

// Two real parameters, one searched in log10 space, and an integer one.
const char* kMultiObjParams =
    "BeginParams\n"
    "x1  1.5  -10  10  none  none  none\n"
    "x2  100  1  1000  none  log10  none\n"
    "EndParams\n"
    "BeginIntegerParams\n"
    "n1  3  0  9\n"
    "EndIntegerParams\n";

TEST_F(ReportWritersTest, MultiObjectiveRecordAndFinalTables) {
  Write("vorIn.txt", std::string("ProgramType PADDS\nRandomSeed 5\n") + kMultiObjParams);
  ASSERT_EQ(Run([] {
              ParameterGroup params;
              FakeObjective obj;
              ReportModel model(&params, nullptr, &obj);
              // Declared before first, which links to it. The counts 3 and 2 must match the three
              // parameters and the two objectives. x2 is held in search space, as a log10: 1.0
              // here is printed as 10, and the 2.0 in first as 100.
              ARCHIVE_STRUCT second{{3.0, 4.0}, {-1.0, 1.0, 2.0}, 0, 0, 3, 2, nullptr};
              ARCHIVE_STRUCT first{{1.0, 2.0}, {0.5, 2.0, 7.0}, 0, 0, 3, 2, &second};
              WriteMultiObjRecord(&model, 7, &first, 0.25);
              // Saved now, because the next record replaces the whole file.
              vortest::Note(vortest::ReadFile("VorNonDomSolutions0.txt"), "first.txt");
              // The file holds the latest list only; an empty list is one empty line.
              WriteMultiObjRecord(&model, 8, nullptr, 0.5);
              // Passing second alone gives one non-dominated solution. Passing first follows its
              // link to second, so two dominated ones are listed, second among them again.
              WriteMultiObjOptimal(&model, &second, &first);
            }),
            vortest::kBodyDone);
  const std::string lines =
      "\n"
      "7     1.000000E+00  2.000000E+00  5.000000E-01  1.000000E+02  7.000000E+00  "
      "2.500000E-01\n"
      "7     3.000000E+00  4.000000E+00  -1.000000E+00  1.000000E+01  2.000000E+00  "
      "2.500000E-01\n";
  const std::string header =
      "Vorlane Run Record\ngen   x1            x2            n1            alg_conv_code\n";
  EXPECT_EQ(Read("first.txt"), header + lines + "\n");
  // The null list of generation 8 has replaced both rows; header and empty line remain.
  EXPECT_EQ(Read("VorNonDomSolutions0.txt"), header + "\n");
  const std::string tables =
      "\nNon-Dominated Solutions\n"
      "x1            x2            n1            \n"
      "3.000000E+00  4.000000E+00  -1.000000E+00  1.000000E+01  2.000000E+00  \n"
      "\nDominated Solutions\n"
      "x1            x2            n1            \n"
      "1.000000E+00  2.000000E+00  5.000000E-01  1.000000E+02  7.000000E+00  \n"
      "3.000000E+00  4.000000E+00  -1.000000E+00  1.000000E+01  2.000000E+00  \n"
      "\nNumber of Non-Dominated Solutions : 1\n"
      "\nNumber of Dominated Solutions     : 2\n";
  // The report, in contrast, keeps what each call added: the rows of generation 7, the empty line
  // of generation 8, then the tables.
  EXPECT_EQ(Read("VorOutput0.txt"), lines + "\n" + tables);
  const std::string out = Read("child.out");
  EXPECT_EQ(out.substr(out.size() - tables.size()), tables);
}

// The header comes with the first call of the run (again while no sample
// was written); rows carry the parameters' own value text.
TEST_F(ReportWritersTest, GridFileHeaderAndRunningSampleNumbers) {
  Write("vorIn.txt", std::string("ProgramType DDS\nRandomSeed 5\n") + kParams);
  // Content of an earlier run, which the header must replace.
  Write("VorGrid0.csv", "left from an earlier run\n");
  ASSERT_EQ(Run([] {
              ParameterGroup params;
              FakeObjective obj;
              ReportModel model(&params, nullptr, &obj);
              GridStruct grid;
              // Has to match the length of each point, here x1 and n1.
              grid.numParams = 2;
              grid.points = {{0.5, 1}, {-2, 4}, {7.25, 9}};
              grid.values = {10, 20.5, 0.125};
              // A count of 0 writes no row, so the following call must still yield one header in
              // the file, not two.
              WriteGrid(&grid, 0);
              WriteGrid(&grid, 3);
              // Makes the row of the last call differ from run 0, although both use the first
              // point.
              grid.values[0] = 99;
              WriteGrid(&grid, 1);
            }),
            vortest::kBodyDone);
  // Run numbers continue over the calls: three rows take 0 to 2, the single one takes 3. x1 is
  // written in %E form and n1 as a plain integer.
  EXPECT_EQ(Read("VorGrid0.csv"),
            "Run,obj. function,x1,n1\n"
            "0,1.000000E+01,5.000000E-01,1\n"
            "1,2.050000E+01,-2.000000E+00,4\n"
            "2,1.250000E-01,7.250000E+00,9\n"
            "3,9.900000E+01,5.000000E-01,1\n");
}

// A record file that cannot be opened is logged once; the rest goes on.
TEST_F(ReportWritersTest, UnopenableRecordFilesAreLoggedOnce) {
  Write("vorIn.txt", std::string("ProgramType DDS\nRandomSeed 5\n") + kParams);
  // Non-empty folders take the names of both files, so neither can be removed or opened for
  // writing.
  for (const char* name : {"VorNonDomSolutions0.txt", "VorGrid0.csv"}) {
    std::filesystem::create_directory(dir / name);
    Write(std::string(name) + "/keep", "x");
  }
  ASSERT_EQ(Run([] {
              ParameterGroup params;
              FakeObjective obj;
              ReportModel model(&params, nullptr, &obj);
              ARCHIVE_STRUCT node{{1.0}, {0.5, 2.0}, 0, 0, 2, 1, nullptr};
              GridStruct grid{{{0.5, 1}}, {10}, {}, 2};
              // The second round fails to open the same files again, and that must add no further
              // error.
              for (int i = 0; i < 2; i++) {
                WriteMultiObjRecord(&model, i, &node, 0.0);
                WriteGrid(&grid, 1);
              }
              // Writes the collected errors to VorErrors0.txt, so it has to come after the
              // writers.
              ReportErrors();
            }),
            vortest::kBodyDone);
  const std::string errors = Read("VorErrors0.txt");
  EXPECT_EQ(Count(errors, "Couldn't open VorNonDomSolutions0.txt"), 1) << errors;
  EXPECT_EQ(Count(errors, "Couldn't open VorGrid0.csv"), 1) << errors;
  // The report is not blocked, so the row of generation 0 still reaches it, exactly once.
  EXPECT_EQ(Count(Read("VorOutput0.txt"), "0     1.000000E+00"), 1);
  // The console shows the record of both rounds.
  EXPECT_EQ(Count(Read("child.out"), "1.000000E+00  5.000000E-01"), 2);
}

// Process 0 rewrites its progress file with five lines.
TEST_F(ReportWritersTest, StatusFile) {
  Write("vorIn.txt", "ProgramType DDS\n");
  // Six lines, one more than the new content: a rewrite that did not shorten the file would leave
  // a remainder.
  Write("VorStatus0.txt", "old\nlines\nof\nan\nearlier\nrun\n");
  ASSERT_EQ(Run([] {
              // The order of the fields is percentage, maximum, current iteration and model runs,
              // as the lines checked below show.
              STATUS_STRUCT status{12.5f, 10, 3, 7};
              WriteStatus(&status);
            }),
            vortest::kBodyDone);
  const auto lines = Lines(Read("VorStatus0.txt"));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "CurrentIteration : 3");
  EXPECT_EQ(lines[1], "MaximumIterations : 10");
  EXPECT_EQ(lines[2], "PercentComplete : 12.500000");
  // Elapsed time differs from run to run, so only the label at the start of the line is compared.
  EXPECT_EQ(lines[3].rfind("ElapsedTime : ", 0), 0u);
  EXPECT_EQ(lines[4], "ModelRuns : 7");
}

}  // namespace
