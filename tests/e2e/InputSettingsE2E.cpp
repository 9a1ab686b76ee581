// Values of the whole file's keywords and of the model's sections that no
// setting can mean: each is refused where it is read, before the model runs,
// with one line naming the keyword (or the row and column) and the value; a
// value outside a range that has a default keeps the default and says so.
#include <cmath>
#include <cstdio>
#include <string>

#include "RunFixture.h"

namespace {

using vortest::RunFixture;
using vortest::RunResult;

class InputSettingsE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    CopyFixture("expdecay");
    Write("decay.tpl", "amp aaa\nrate kkk\n");
  }

  // A model evaluation of one listed set under least squares on the decay
  // fixture; extra goes behind the model keywords, and change may replace
  // any part of the text.
  static std::string Input(const std::string& extra) {
    std::string obs = "BeginObservations\n";
    for (int i = 1; i <= 8; i++) {
      char line[200];
      std::snprintf(line, sizeof(line), "y%d %.10g 1.0 decay.out ; y%d 0 2 ' ' no A\n", i,
                    5.0 * std::exp(-0.2 * i), i);
      obs += line;
    }
    return "ProgramType modelevaluation\nObjectiveFunction wsse\nModelExecutable ./expdecay\n" +
           extra +
           "\nBeginFilePairs\ndecay.tpl ; decay.in\nEndFilePairs\n"
           "BeginParams\naaa 2 0.5 10 none none none\nkkk 1 0.05 2 none none none\nEndParams\n" +
           obs + "EndObservations\nBeginInitParams\n2 1\nEndInitParams\n";
  }

  static std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
  }
};

TEST_F(InputSettingsE2E, ValuesNoSettingCanMeanAreRefusedOrDefaultedWithTheirMessage) {
  struct Case {
    std::string input;
    int status;
    const char* message;
  };
  const std::string base = Input("");
  const Case cases[] = {
      // The whole file's keywords.
      {Input("RandomSeed abc"), 1, "RandomSeed: |abc| is not a number"},
      {Input("RandomSeed 4294967296"), 1,
       "RandomSeed: |4294967296| must lie between -2147483648 and 4294967295"},
      {Input("NumDigitsOfPrecision many"), 1, "NumDigitsOfPrecision: |many| is not a number"},
      {Input("BoxCoxTransformation inf"), 1, "BoxCoxTransformation: |inf| is not a finite number"},
      {Input("OnObsError 12abc"), 1, "OnObsError: |12abc| is neither quit nor a number"},
      {Input("PenalizeInfeasibleParameters yes nan"), 1,
       "PenalizeInfeasibleParameters factor: |nan| is not a finite number"},
      // The model's keyword sections.
      {Input("SuperMUSE yes\nBeginSuperMUSE\nMaxJobTime -5\nEndSuperMUSE"), 1,
       "MaxJobTime: |-5| must be at least 0"},
      {Input("SurrogateApproach yes\nBeginSurrogateModels\nNumberOfSurrogates 1.5\n"
             "EndSurrogateModels"),
       1, "NumberOfSurrogates: |1.5| is not a whole number"},
      // The row sections, by row and column.
      {Replaced(base, "y1 0 2", "y1 -1 2"), 1, "Observation y1, line: |-1| must be at least 0"},
      {Replaced(base, "y2 0 2", "y2 0 0"), 1, "Observation y2, column: |0| must be at least 1"},
      {Replaced(base, "y3 ", "y3 abc "), 1,
       "Observation y3, measured value: |abc| is not a number"},
      {Replaced(base, "aaa 2 0.5", "aaa 2x 0.5"), 1,
       "Parameter aaa, initial value: |2x| is not a number"},
      {Input("BeginIntegerParams\nnnn 1 0 5.5\nEndIntegerParams"), 1,
       "Parameter nnn, upper bound: |5.5| is not a whole number"},
      {Input("BeginTiedParams\nttt 1 aaa exp -2 1 1 0\nEndTiedParams"), 1,
       "Tied parameter ttt, base: |-2| must be greater than 0"},
      {Input("BeginTiedParams\nttt abc aaa linear 1 0\nEndTiedParams"), 1,
       "Tied parameter ttt, count: |abc| is not a number"},
      {Input("BeginCombinatorialParams\nccc real\t1.5\t2\tnan\t1.5\nEndCombinatorialParams"), 1,
       "Combinatorial parameter ccc, value: |nan| is not a finite number"},
      {Input("BeginGeomParams\nBeginShape\nsss poly3\n0 0 abc\nEndShape\nEndGeomParams"), 1,
       "Geometry shape sss, z: |abc| is not a number"},
      // Defaults that say so; the run goes on.
      {Input("NumDigitsOfPrecision 40"), 0,
       "NumDigitsOfPrecision: |40| must lie between 1 and 32. Invalid precision setting - "
       "defaulting to 6 digits."},
      {Input("PenalizeInfeasibleParameters yes -2"), 0,
       "PenalizeInfeasibleParameters factor: |-2| must be at least 0; using 1"},
      {Input("VorlaneCaching maybe"), 0, "VorlaneCaching: |maybe| is not one of yes, no; using no"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::remove(Path("decay.out").c_str());
    Write("vorIn.txt", c.input);
    const RunResult r = RunSerial();
    EXPECT_EQ(r.status, c.status) << r.out;
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    // A refused value ends the run before the model ever runs.
    EXPECT_EQ(Exists("decay.out"), c.status == 0);
  }
}

// Every process reads the whole file's keywords at start-up, so a bad value
// there ends the job with every process's report instead of a hang.
TEST_F(InputSettingsE2E, EveryProcessRefusesABadWholeFileValueAtStartUp) {
  VOR_REQUIRE_MPI();
  Write("vorIn.txt", Input("ModelSubdir mod\nRandomSeed 1e999"));
  const RunResult r = RunMpi(2, 120);
  ASSERT_NE(r.status, 124) << "timed out";
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (const char* report : {"VorErrors0.txt", "VorErrors1.txt"}) {
    EXPECT_NE(Read(report).find("RandomSeed: |1e999| is not a finite number"), std::string::npos)
        << report << "\n"
        << Read(report);
  }
}

}  // namespace
