// Whole runs that build the parameter group inside the model: the model input
// files written at start-up, the template and name checks, and the errors of
// malformed parameter sections.
#include <string>

#include "RunFixture.h"

namespace {

using vortest::RunFixture;
namespace fs = std::filesystem;

// Each test writes its templates and vorIn.txt, runs the program, and judges the run by its exit
// status and the files it leaves behind, mainly VorErrors0.txt.
class ParametersE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    // The model prints a constant and never opens its input file, so whatever the templates
    // produce cannot make the model itself fail.
    WriteScript("model.sh", "echo VOR_ObjFuncVal 1.0\n");
  }

  // Levenberg-Marquardt with the user objective builds the model and then
  // refuses to run, which is all these tests need.
  static std::string Input(const std::string& pairs, const std::string& params) {
    // Both arguments are pasted in as they are: each line of pairs must end in a newline, or
    // EndFilePairs would join the last pair. An empty params leaves an input without any parameter
    // section.
    return "ProgramType levenberg-marquardt\nObjectiveFunction user\nModelExecutable ./model.sh\n"
           "BeginFilePairs\n" +
           pairs + "EndFilePairs\n" + params;
  }
};

// The starting values 1.5, 2 and sand must not show up in a.in; all three parameter kinds get the
// same 0.00 at this stage.
TEST_F(ParametersE2E, StartUpWritesEveryModelInputFileWithZerosForFoundNames) {
  Write("a.tpl", "k = K\nn = N\nkind = S\n");
  Write("b.tpl", "again K and M\n");
  Write("vorIn.txt",
        Input("a.tpl ; a.in\nb.tpl ; b.in\n",
              "BeginParams\nK 1.5 0 10 none log10 none F8.3\nmissing 1 0 2\nEndParams\n"
              "BeginIntegerParams\nN 2 0 9\nEndIntegerParams\n"
              "BeginCombinatorialParams\nS string\tsand\t2\tsand\tclay\n"
              "EndCombinatorialParams\n"));
  auto r = RunSerial();
  // Refusing to run still exits with 0, and so does a name missing from the templates; status 1 in
  // the tests below therefore means a real input error.
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Each name is replaced only in the first template that holds it.
  EXPECT_EQ(Read("a.in"), "k = 0.00\nn = 0.00\nkind = 0.00\n");
  // K was already found in a.tpl, so it stays here as text, and M is no parameter at all.
  EXPECT_EQ(Read("b.in"), "again K and M\n");
  const std::string errors = Read("VorErrors0.txt");
  EXPECT_NE(errors.find("Parameter |missing| not found in any template file"), std::string::npos)
      << errors;
  EXPECT_EQ(errors.find("Parameter |K|"), std::string::npos) << errors;
}

// K also matches the start of K1, so a plain text replacement of K would damage the other name.
TEST_F(ParametersE2E, OverlappingNamesEndTheRun) {
  Write("a.tpl", "K K1\n");
  Write("vorIn.txt", Input("a.tpl ; a.in\n", "BeginParams\nK 1 0 2\nK1 1 0 2\nEndParams\n"));
  auto r = RunSerial();
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(Read("VorErrors0.txt").find("|K| is a substring of |K1|"), std::string::npos)
      << Read("VorErrors0.txt");
  // The absent refusal message shows that the run ended at the name check, before the algorithm
  // looked at the objective.
  EXPECT_EQ(r.out.find("can only be used for regression"), std::string::npos);
}

TEST_F(ParametersE2E, MalformedParameterSectionsEndTheRunWithTheirMessage) {
  Write("a.tpl", "x\n");
  struct Case {
    const char* params;
    const char* message;
  } cases[] = {
      {"BeginParams\nx 1 0\nEndParams\n", "InitRealParams() : Unexpected end of input"},
      {"BeginIntegerParams\nx 1\nEndIntegerParams\n", "InitIntParams() : Unexpected end of input"},
      {"BeginCombinatorialParams\nx\nEndCombinatorialParams\n",
       "InitComboParams() : Unexpected end of input"},
      {"BeginCombinatorialParams\nx list\t1\t1\t1\nEndCombinatorialParams\n",
       "InitComboParams(): unknown combinatorial type |list|"},
      {"", "No parameters specified"},
      {"BeginParams\nx 1 3 2\nEndParams\n",
       "Parameter (x) has incorrect bounds (upper bound less than lower bound)"},
      {"BeginParams\nx 1 0 2\n", "Missing token EndParams in file vorIn.txt"},
  };
  // Only the parameter section changes between cases; a.tpl holds x throughout, so the name is
  // there to be found.
  for (const Case& c : cases) {
    Write("vorIn.txt", Input("a.tpl ; a.in\n", c.params));
    auto r = RunSerial();
    EXPECT_EQ(r.status, 1) << c.params << r.out;
    EXPECT_NE(Read("VorErrors0.txt").find(c.message), std::string::npos)
        << c.params << Read("VorErrors0.txt");
  }
}

// The parameters are listed as B, A while the template line has A first, so B's value has to be
// located by the text around it: 3.5 behind "y = ".
TEST_F(ParametersE2E, ExtractTakesTheValueFromTheExistingModelInputFile) {
  Write("a.tpl", "# header\nx = A  y = B\n");
  const std::string input =
      Input("a.tpl ; a.in\n", "BeginParams\nB extract 0 10\nA 1 0 10\nEndParams\n");
  Write("vorIn.txt", input);
  Write("a.in", "# header\nx = 1.25  y = 3.5\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Read("VorErrors0.txt").find("Coundn't extract"), std::string::npos)
      << Read("VorErrors0.txt");
  // 3.5 lies within 0 to 10, so no message about bounds may appear.
  EXPECT_EQ(Read("VorErrors0.txt").find("bound"), std::string::npos);

  // Without a model input file to read the value falls back to random.
  fs::remove(Path("a.in"));
  // vorIn.txt is unchanged, so the removed a.in is what makes this run differ.
  r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(Read("VorErrors0.txt")
                .find("Coundn't extract parameter value. Dafaulting to random assignment."),
            std::string::npos)
      << Read("VorErrors0.txt");
}

TEST_F(ParametersE2E, ParallelRunEndsWithStatusOneOnOverlappingNames) {
  VOR_REQUIRE_MPI();
  Write("a.tpl", "rate rate2\n");
  // ModelSubdir is appended after the parameter section, as Input has no argument for further
  // settings.
  Write("vorIn.txt", Input("a.tpl ; a.in\n", "BeginParams\nrate 1 0 2\nrate2 1 0 2\nEndParams\n") +
                         "ModelSubdir run\n");
  auto r = RunMpi(2);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(Read("VorErrors0.txt").find("|rate| is a substring of |rate2|"), std::string::npos);
}

}  // namespace
