#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "FakeRunObjects.h"
#include "IsolatedRun.h"
#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/ProgramType.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "model/EvaluationRecord.h"
#include "parameters/ParameterGroup.h"
#include "run/WarmStart.h"

namespace {

namespace fs = std::filesystem;

const char* kHeader = "Run   obj.function   x1            x2            \n";

// Record files in a folder of their own, which is the current folder during
// each test; no model is registered, so columns are found by position.
class WarmStartTest : public ::testing::Test {
 protected:
  fs::path dir;
  fs::path home;

  void SetUp() override {
    home = fs::current_path();
    std::string tmpl = (fs::temp_directory_path() / "vorlane-ws-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    fs::current_path(dir);
    std::snprintf(GetExeDirName(), TEXT_SIZE, "%s", ".");
  }
  void TearDown() override {
    fs::current_path(home);
    std::snprintf(GetExeDirName(), TEXT_SIZE, "%s", ".");
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  void Write(const fs::path& name, const std::string& content) const {
    std::ofstream f(dir / name, std::ios::binary);
    f << content;
  }
};

TEST_F(WarmStartTest, TakesBestLineOfAllFilesAndOwnLastRun) {
  Write("VorModel0.txt", std::string(kHeader) +
                             "1     4.000000E+00  1.000000E+00  2.000000E+00  \n"
                             "2     3.000000E+00  5.000000E+00  6.000000E+00  \n"
                             "3     3.500000E+00  7.000000E+00  8.000000E+00  \n");
  Write("VorModel1.txt", std::string(kHeader) +
                             "1     5.000000E+00  9.000000E+00  9.000000E+00  \n"
                             "9     6.000000E+00  9.000000E+00  9.000000E+00  \n");
  double values[3] = {0, 0, 0};
  EXPECT_EQ(SimpleWarmStart(2, values), 3);  // the serial process is number 0
  EXPECT_DOUBLE_EQ(values[0], 5.0);
  EXPECT_DOUBLE_EQ(values[1], 6.0);
  EXPECT_DOUBLE_EQ(values[2], 3.0);
  EXPECT_DOUBLE_EQ(GetBestObjFunc(2), 3.0);
}

TEST_F(WarmStartTest, TieGoesToTheLowerFileNumber) {
  Write("VorModel0.txt", std::string(kHeader) + "1     2.000000E+00  1.000000E+00  1.000000E+00\n");
  Write("VorModel1.txt", std::string(kHeader) + "1     2.000000E+00  4.000000E+00  4.000000E+00\n");
  double values[3];
  SimpleWarmStart(2, values);
  EXPECT_DOUBLE_EQ(values[0], 1.0);
}

TEST_F(WarmStartTest, FileAfterAGapIsNeverRead) {
  Write("VorModel0.txt", std::string(kHeader) + "1     2.000000E+00  1.000000E+00  1.000000E+00\n");
  Write("VorModel2.txt", std::string(kHeader) + "1     1.000000E+00  4.000000E+00  4.000000E+00\n");
  EXPECT_EQ(GetNumOutputFiles("VorModel", ".txt"), 1);
  EXPECT_DOUBLE_EQ(GetBestObjFunc(2), 2.0);
}

TEST_F(WarmStartTest, PassesOverRepeatedHeadersBlankAndCutLines) {
  // A warm-started run appends its header again; a line may be cut short by a
  // process writing it, and a last line without its line end was cut while it
  // was written (its last number may have lost digits).
  Write("VorModel0.txt", std::string(kHeader) +
                             "1     4.000000E+00  1.000000E+00  2.000000E+00  \n" + "\n" + kHeader +
                             "2     1.000000E+00  3.0\n" + "7     3.000000E-01  5.000000E+00  6.0");
  double values[3];
  EXPECT_EQ(SimpleWarmStart(2, values), 2);
  EXPECT_DOUBLE_EQ(values[0], 1.0);
  EXPECT_DOUBLE_EQ(values[1], 2.0);
  EXPECT_DOUBLE_EQ(values[2], 4.0);
  const double point[2] = {0.5, 5.5};
  EXPECT_TRUE(IsNonDominated(point, 2));
}

TEST_F(WarmStartTest, WithoutRecordLinesKeepsValuesAndSaysSo) {
  for (bool headerOnly : {false, true}) {
    if (headerOnly) Write("VorModel0.txt", kHeader);
    int before = gNumErrors;
    double values[3] = {1.5, 2.5, 0.0};
    testing::internal::CaptureStdout();
    EXPECT_EQ(SimpleWarmStart(2, values), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_DOUBLE_EQ(values[0], 1.5);
    EXPECT_DOUBLE_EQ(values[1], 2.5);
    EXPECT_DOUBLE_EQ(values[2], DBL_MAX);
    EXPECT_NE(out.find("no recorded evaluation"), std::string::npos) << out;
    EXPECT_EQ(gNumErrors, before + 1);
    EXPECT_DOUBLE_EQ(GetBestObjFunc(2), DBL_MAX);
  }
}

TEST_F(WarmStartTest, NonDominationNeedsStrictlyBetterInEveryObjective) {
  struct Case {
    const char* recorded;
    bool nonDominated;
  } cases[] = {
      {"1.000000E+00  3.000000E+00", true},
      {"1.000000E+00  1.000000E+00", false},
      {"2.000000E+00  1.000000E+00", true},  // equal first objective
      {"1.000000E+00", true},                // a cut line cannot dominate
  };
  const double point[2] = {2.0, 2.0};
  for (const auto& c : cases) {
    Write("VorModel0.txt", std::string("Run   WSSE(a     )  WSSE(b     )  x1            \n") +
                               "1     " + c.recorded + "\n");
    EXPECT_EQ(IsNonDominated(point, 2), c.nonDominated) << c.recorded;
  }
  // Every file is searched.
  Write("VorModel0.txt", "Run   WSSE(a     )  WSSE(b     )  \n1     3.0E+00  3.0E+00\n");
  Write("VorModel1.txt", "Run   WSSE(a     )  WSSE(b     )  \n1     1.0E+00  1.0E+00\n");
  EXPECT_FALSE(IsNonDominated(point, 2));
}

TEST_F(WarmStartTest, ReadsRecordsFromTheWorkingFolderInsideTheRunFolder) {
  Write("VorModel0.txt", std::string(kHeader) + "1     2.000000E+00  1.000000E+00  1.000000E+00\n");
  fs::create_directory(dir / "mod0");
  std::snprintf(GetExeDirName(), TEXT_SIZE, "%s", "mod0");
  EXPECT_STREQ(GetRecordPrefix(), "VorModel");

  fs::current_path(dir / "mod0");
  EXPECT_STREQ(GetRecordPrefix(), "../VorModel");
  EXPECT_DOUBLE_EQ(GetBestObjFunc(2), 2.0);
  const double point[2] = {3.0, 3.0};
  EXPECT_FALSE(IsNonDominated(point, 2));
  double values[3];
  EXPECT_EQ(SimpleWarmStart(2, values), 1);
  EXPECT_DOUBLE_EQ(values[0], 1.0);

  // A name beginning with "." is no run folder.
  fs::current_path(dir);
  std::snprintf(GetExeDirName(), TEXT_SIZE, "%s", "./work");
  EXPECT_STREQ(GetRecordPrefix(), "VorModel");
}

TEST_F(WarmStartTest, OutputFileNames) {
  char* names[2];
  GetOutputFiles("VorModel", ".txt", 2, names);
  EXPECT_STREQ(names[0], "VorModel0.txt");
  EXPECT_STREQ(names[1], "VorModel1.txt");
  for (char* n : names) delete[] n;
}

TEST(RecordColumnTest, FindsHeaderWordsAndValues) {
  const char* header =
      "Run   obj.function   WSSE(ab    )  WSSE(second)  obsA          x1            \n";
  struct Case {
    const char* name;
    int column;
  } cases[] = {{"Run", 0},  {"obj.function", 1}, {"WSSE(ab)", 2}, {"WSSE(second)", 3},
               {"obsA", 4}, {"x1", 5},           {"x", -1},       {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(FindRecordColumn(header, c.name), c.column) << c.name;

  const char* line = "3     1.500000E+00  2.0E+00  -4  text\n";
  double v = 0.0;
  EXPECT_TRUE(GetRecordValue(line, 1, &v));
  EXPECT_DOUBLE_EQ(v, 1.5);
  EXPECT_TRUE(GetRecordValue(line, 3, &v));
  EXPECT_DOUBLE_EQ(v, -4.0);
  v = 9.0;
  EXPECT_FALSE(GetRecordValue(line, 4, &v));  // not a number
  EXPECT_FALSE(GetRecordValue(line, 5, &v));  // past the end of the line
  EXPECT_DOUBLE_EQ(v, 9.0);
}

// A registered model that only hands out its parameter group and asks for a
// warm start.
class GroupModel : public vortest::StubModel {
 public:
  explicit GroupModel(ParameterGroup* group) {
    m_pParams = group;
    m_bWarm = true;
    RegisterModelPtr(this);
  }
};

class WarmStartWithModelTest : public vortest::IsolatedRun {
 protected:
  void SetUp() override {
    IsolatedRun::SetUp();
    Write("vorIn.txt",
          "ProgramType DDS\n"
          "BeginParams\n"
          "x1  1.5  -10  10  none  none  none\n"
          "x2  2.5  -10  10  none  none  none\n"
          "EndParams\n");
  }
  // Runs the warm start in a child with a registered model and writes what it
  // returned into "result.txt".
  std::string WarmStartResult() {
    int status = Run([] {
      ParameterGroup group;
      GroupModel model(&group);
      double values[3] = {0.0, 0.0, 0.0};
      int run = SimpleWarmStart(2, values);
      FILE* f = std::fopen("result.txt", "w");
      std::fprintf(f, "%d %g %g %g", run, values[0], values[1], values[2]);
      std::fclose(f);
    });
    EXPECT_EQ(status, vortest::kBodyDone);
    return Read("result.txt");
  }
};

TEST_F(WarmStartWithModelTest, MarkedColumnsNeverShiftTheParameters) {
  // An observation marked for the record stands between the objective and the
  // parameters; a later header (after a warm start) has the columns in a
  // different place.
  Write("VorModel0.txt",
        "Run   obj.function   obsA          x1            x2            \n"
        "1     4.000000E+00  9.900000E+01  1.000000E+00  2.000000E+00  \n"
        "Run   obj.function   x1            x2            \n"
        "2     5.000000E+00  3.000000E+00  4.000000E+00  \n");
  Write("VorModel1.txt",
        "Run   WSSE(g1    )  WSSE(g2    )  x2            x1            \n"
        "1     4.500000E+00  1.000000E+00  6.000000E+00  5.000000E+00  \n");
  EXPECT_EQ(WarmStartResult(), "2 1 2 4");

  Write("VorModel1.txt",
        "Run   WSSE(g1    )  WSSE(g2    )  x2            x1            \n"
        "1     3.000000E+00  1.000000E+00  6.000000E+00  5.000000E+00  \n");
  EXPECT_EQ(WarmStartResult(), "2 5 6 3");
}

TEST_F(WarmStartWithModelTest, NoRecordKeepsTheGroupValues) {
  EXPECT_EQ(WarmStartResult(), "0 1.5 2.5 1.79769e+308");
  EXPECT_NE(Read("child.out").find("current parameter values are kept"), std::string::npos);
}

}  // namespace

namespace {

// Combinatorial parameters record their value; the warm start hands back the
// position of that value in the list, which is what their estimate is.
TEST_F(WarmStartWithModelTest, CombinatorialParametersResumeAtTheRecordedValue) {
  Write("vorIn.txt",
        "ProgramType DDS\n"
        "BeginCombinatorialParams\n"
        "kind integer\t20\t3\t10\t20\t30\n"
        "rate real\t0.5\t3\t0.25\t0.5\t0.75\n"
        "EndCombinatorialParams\n");
  Write("VorModel0.txt",
        "Run   obj.function   kind          rate          \n"
        "1     4.000000E+00  20            5.000000E-01  \n"
        "2     1.000000E+00  30            2.500000E-01  \n");
  EXPECT_EQ(WarmStartResult(), "2 2 0 1");

  // A recorded value that is not in the list keeps the current position.
  Write("VorModel0.txt",
        "Run   obj.function   kind          rate          \n"
        "1     1.000000E+00  40            7.500000E-01  \n");
  EXPECT_EQ(WarmStartResult(), "1 1 2 1");
}

// Every (search, output) pair of a real parameter: the record keeps the value
// in its output space, and the warm start hands it back in its search space.
TEST_F(WarmStartWithModelTest, RealValuesRoundTripThroughTheRecordInEverySpace) {
  struct Row {
    const char* vor;
    const char* out;
    double real;  // the value the model receives
  };
  const Row rows[] = {{"none", "none", 2.5},   {"none", "log10", 0.04},  {"none", "ln", 37.0},
                      {"log10", "none", 0.04}, {"log10", "log10", 37.0}, {"log10", "ln", 2.5},
                      {"ln", "none", 37.0},    {"ln", "log10", 2.5},     {"ln", "ln", 0.04}};
  auto in = [](const char* space, double real) {
    if (std::string(space) == "log10") return std::log10(real);
    if (std::string(space) == "ln") return std::log(real);
    return real;
  };
  std::string params = "BeginParams\n";
  for (size_t i = 0; i < std::size(rows); i++) {
    char line[160];
    std::snprintf(line, sizeof(line), "p%zu %.17g 0.01 100 none %s %s\n", i, rows[i].real,
                  rows[i].vor, rows[i].out);
    params += line;
  }
  Write("vorIn.txt", "ProgramType DDS\n" + params + "EndParams\n");

  const int n = static_cast<int>(std::size(rows));
  int status = Run([n] {
    ParameterGroup group;
    GroupModel model(&group);
    RecordLayout layout;
    layout.params = &group;
    FILE* record = std::fopen("VorModel0.txt", "w");
    WriteRecordHeader(record, layout);
    WriteRecordLine(record, 1, 0.5, layout);
    std::fclose(record);
    // Moved away, so that only the warm start can bring the values back.
    for (int i = 0; i < n; i++) group.GetParamPtr(i)->SetEstVal(group.GetParamPtr(i)->GetLwrBnd());
    std::vector<double> values(static_cast<size_t>(n) + 1);
    SimpleWarmStart(n, values.data());
    FILE* f = std::fopen("result.txt", "w");
    for (double v : values) std::fprintf(f, "%.17g\n", v);
    std::fclose(f);
  });
  ASSERT_EQ(status, vortest::kBodyDone) << Read("child.out");

  std::istringstream line(Read("VorModel0.txt").substr(Read("VorModel0.txt").find('\n') + 1));
  std::string word;
  line >> word >> word;  // run number, objective
  std::istringstream result(Read("result.txt"));
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("search ") + row.vor + ", output " + row.out);
    char expected[32];
    std::snprintf(expected, sizeof(expected), "%E", in(row.out, row.real));
    ASSERT_TRUE(line >> word);
    EXPECT_EQ(word, expected);
    double resumed = 0.0;
    ASSERT_TRUE(result >> resumed);
    // The record keeps seven significant digits.
    EXPECT_NEAR(resumed, in(row.vor, row.real), 1e-6 * std::fabs(in(row.vor, row.real)) + 1e-12);
  }
}

}  // namespace
