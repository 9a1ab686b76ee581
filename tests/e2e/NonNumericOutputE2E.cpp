// A recipe that lands on text in a model output (a word, a header, a unit)
// is a failed extraction, never the value 0: the observation's OnObsError
// setting decides, response variables end the run, and so does a user
// objective whose value is a word.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::RunFixture;
using vortest::RunResult;

class NonNumericOutputE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    vortest::WriteFaultModel(*this);
  }

  // faultmodel: observation i (measured i + 1) reads value i of "fault.out".
  void WriteInput(const std::string& extra, const std::string& firstRecipe) const {
    Write("vorIn.txt",
          "ProgramType dds\nObjectiveFunction wsse\nModelExecutable ./faultmodel\n"
          "RandomSeed 4321\n" +
              extra + "\n" + vortest::kAbcFilePairs + vortest::AbcParams() +
              "BeginObservations\ny0 1 1 fault.out ; " + firstRecipe +
              "\ny1 2 1 fault.out ; Results 2 2\ny2 3 1 fault.out ; Results 3 2\n"
              "EndObservations\nBeginDDSAlg\nMaxIterations 6\nEndDDSAlg\n");
  }

  void ExpectLogged(const std::vector<std::string>& messages) const {
    const std::string errors = Read("VorErrors0.txt");
    for (const std::string& m : messages) {
      EXPECT_NE(errors.find(m), std::string::npos) << m << "\n" << errors;
    }
  }
};

TEST_F(NonNumericOutputE2E, ObservationOnTextEndsTheRunUnderQuit) {
  const struct {
    std::string written;  // what run 1 writes in place of the first value
    std::string recipe;   // observation y0's recipe
    std::string text;     // the text the recipe lands on
    int column;
  } cases[] = {
      {"flow", "Results 1 2", "flow", 2},
      {"m3/s", "Results 1 2", "m3/s", 2},
      {"", "Results 0 1", "Results", 1},  // the header itself
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::remove(Path("runs.txt").c_str());
    std::remove(Path("VorModel0.txt").c_str());
    Write("fault.txt", c.written.empty() ? "" : "1 value " + c.written + "\n");
    WriteInput("", c.recipe);
    const RunResult r = RunSerial();
    EXPECT_EQ(r.status, 1) << r.out;
    const int line = (c.column == 1) ? 0 : 1;
    ExpectLogged({"extractValue(): |" + c.text + "| in |fault.out| (keyword |Results|, line " +
                      std::to_string(line) + ", column " + std::to_string(c.column) +
                      ") is not a number",
                  "Vorlane failed to process the following observation:", "Name    : y0",
                  "File    : fault.out"});
    EXPECT_FALSE(Exists("VorModel0.txt"));
  }
}

TEST_F(NonNumericOutputE2E, ObservationOnTextTakesTheFillValue) {
  Write("fault.txt", "1 value flow\n");
  WriteInput("OnObsError 100", "Results 1 2");
  const RunResult r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  ExpectLogged(
      {"extractValue(): |flow| in |fault.out| (keyword |Results|, line 1, column 2) is "
       "not a number"});
  // Run 1 is scored with 100 for the first value: (100 - 1)^2 and the rest.
  std::istringstream record(Read("VorModel0.txt"));
  std::string header;
  std::getline(record, header);
  int run = 0;
  double obj = 0.0, a = 0.0, b = 0.0, c = 0.0;
  ASSERT_TRUE(record >> run >> obj >> a >> b >> c);
  EXPECT_EQ(run, 1);
  const double expected = 99.0 * 99.0 + (b - 2.0) * (b - 2.0) + (c - 3.0) * (c - 3.0);
  EXPECT_NEAR(obj, expected, 1e-5 * expected);
}

TEST_F(NonNumericOutputE2E, ResponseVariableOnTextEndsTheRun) {
  WriteScript("model.sh", "printf 'cost flow\\ng 1.5\\n' > out.txt\n");
  Write("vorIn.txt",
        "ProgramType modelevaluation\nObjectiveFunction gcop\nModelExecutable ./model.sh\n" +
            std::string(vortest::kAbcFilePairs) + vortest::AbcParams() +
            "BeginResponseVars\nC out.txt ; cost 0 2\nG out.txt ; g 0 2\nEndResponseVars\n"
            "BeginGCOP\nCostFunction C\nEndGCOP\nBeginInitParams\n1 1 1\nEndInitParams\n");
  const RunResult r = RunSerial();
  EXPECT_EQ(r.status, 1) << r.out;
  ExpectLogged(
      {"extractValue(): |flow| in |out.txt| (keyword |cost|, line 0, column 2) is not "
       "a number",
       "Vorlane failed to process the following response variable:", "Name    : C"});
}

TEST_F(NonNumericOutputE2E, UserObjectiveThatIsAWordEndsTheRun) {
  WriteScript("model.sh", "echo 'VOR_ObjFuncVal flow'\n");
  Write("vorIn.txt", "ProgramType dds\nObjectiveFunction user\nModelExecutable ./model.sh\n" +
                         std::string(vortest::kAbcFilePairs) + vortest::AbcParams() +
                         "BeginDDSAlg\nMaxIterations 3\nEndDDSAlg\n");
  const RunResult r = RunSerial();
  EXPECT_EQ(r.status, 1) << r.out;
  ExpectLogged(
      {"The objective value |flow| after VOR_ObjFuncVal in |VorExeOut.txt| is not a number"});
  EXPECT_FALSE(Exists("VorModel0.txt"));
}

}  // namespace
