// Numbers of the input file that are not finite (nan, inf, 1e999) or integers
// outside the range of an int: each is refused where it is read, with one line
// naming what is read and the value, before the model ever runs.
#include <string>

#include "RunFixture.h"

namespace {

using vortest::RunFixture;

// Puts one unusable number at a time into an otherwise valid input file and expects exit status 1,
// a message naming the item and its value, and no model run. Parts holds the pieces of the input
// with working defaults, each case overrides what it needs, and Input assembles the text. The
// model is a script that does nothing but write out.txt, so that file tells whether it ran.
// Further tests take extreme but valid numbers and repeat a refusal on two processes.
class InputNumbersE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    WriteScript("model.sh", "echo 'r 1.0' > out.txt\n");
    Write("a.tpl", "k = kkk\n");
  }

  // The defaults make a complete input, so a case that spoils one number has one cause of refusal.
  // Empty ints and tied leave their sections out.
  struct Parts {
    std::string program = "levenberg-marquardt";
    std::string params = "k 1 0 2";
    std::string ints;
    std::string tied;
    std::string obs = "o1 1.0 1.0";
    std::string extra;
  };

  static std::string Input(const Parts& p) {
    std::string in = "ProgramType " + p.program +
                     "\nModelExecutable ./model.sh\n"
                     "BeginFilePairs\na.tpl ; a.in\nEndFilePairs\n"
                     "BeginParams\n" +
                     p.params + "\nEndParams\n";
    if (!p.ints.empty()) in += "BeginIntegerParams\n" + p.ints + "\nEndIntegerParams\n";
    if (!p.tied.empty()) in += "BeginTiedParams\n" + p.tied + "\nEndTiedParams\n";
    in += "BeginObservations\n" + p.obs + " out.txt ; r 0 2 ' ' no A\nEndObservations\n";
    // extra is appended as it stands, so it must bring its own section lines and final newline;
    // the other pieces get theirs above.
    return in + p.extra;
  }
};

TEST_F(InputNumbersE2E, BadNumbersAreRefusedWhereTheyAreRead) {
  struct Case {
    const char* what;
    Parts parts;
    const char* message;
  };
  auto with = [](auto change) {
    Parts p;
    change(p);
    return p;
  };
  // 1e999 overflows a double to infinity, and -2147483649 is one below the smallest 32-bit int.
  // 4294967302 is 2^32 + 6, which would wrap to a plausible 6 if cut to 32 bits, so the range has
  // to be checked before any narrowing.
  const Case cases[] = {
      {"initial value", with([](Parts& p) { p.params = "k nan 0 2"; }),
       "Parameter k, initial value: |nan| is not a finite number"},
      {"lower bound", with([](Parts& p) { p.params = "k 1 -inf 2"; }),
       "Parameter k, lower bound: |-inf| is not a finite number"},
      {"upper bound", with([](Parts& p) { p.params = "k 1 0 1e999"; }),
       "Parameter k, upper bound: |1e999| is not a finite number"},
      {"integer bound", with([](Parts& p) { p.ints = "n 1 0 99999999999"; }),
       "Parameter n, upper bound: |99999999999| lies outside the range of an integer"},
      {"tied coefficient", with([](Parts& p) { p.tied = "t 1 k linear 2.0 INF"; }),
       "Tied parameter t, coefficient: |INF| is not a finite number"},
      {"measured value", with([](Parts& p) { p.obs = "o1 NaN 1.0"; }),
       "Observation o1, measured value: |NaN| is not a finite number"},
      {"weight", with([](Parts& p) { p.obs = "o1 1.0 inf"; }),
       "Observation o1, weight: |inf| is not a finite number"},
      {"real setting",
       with([](Parts& p) { p.extra = "BeginLevMar\nInitialLambda inf\nEndLevMar\n"; }),
       "InitialLambda: |inf| is not a finite number"},
      {"integer setting too large",
       with([](Parts& p) { p.extra = "BeginLevMar\nMaxIterations 99999999999\nEndLevMar\n"; }),
       "MaxIterations: |99999999999| lies outside the range of an integer"},
      {"integer setting too small",
       with([](Parts& p) { p.extra = "BeginLevMar\nMaxIterations -2147483649\nEndLevMar\n"; }),
       "MaxIterations: |-2147483649| lies outside the range of an integer"},
      {"statistics setting",
       with([](Parts& p) { p.extra = "BeginMathAndStats\nCI_Pct nan\nEndMathAndStats\n"; }),
       "CI_Pct: |nan| is not a finite number"},
      {"model setting", with([](Parts& p) { p.extra = "NumDigitsOfPrecision 4294967302\n"; }),
       "NumDigitsOfPrecision: |4294967302| lies outside the range of an integer"},
      {"DDS setting", with([](Parts& p) {
         // The DDS section goes with its own program, so the type changes together with it.
         p.program = "dds";
         p.extra = "BeginDDSAlg\nPerturbationValue nan\nEndDDSAlg\n";
       }),
       "PerturbationValue: |nan| is not a finite number"},
  };
  for (const Case& c : cases) {
    Write("vorIn.txt", Input(c.parts));
    // Without this, output from one case that did run the model would make the later ones fail
    // too.
    std::remove(Path("out.txt").c_str());
    auto r = RunSerial();
    EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.what << "\n" << errors;
    // Refused before the model ever runs.
    EXPECT_FALSE(Exists("out.txt")) << c.what;
  }
}

TEST_F(InputNumbersE2E, FiniteEdgeValuesAreTaken) {
  // The largest int and a tiny number that rounds to zero are good values.
  // The user objective makes Levenberg-Marquardt stop after reading them.
  Parts p;
  // 1e-999 underflows to 0, which still lies within the bounds 0 to 2.
  p.params = "k 1e-999 0 2";
  p.extra = "ObjectiveFunction user\n";
  p.extra += "BeginLevMar\nMaxIterations 2147483647\nEndLevMar\n";
  Write("vorIn.txt", Input(p));
  auto r = RunSerial();
  const std::string errors = Read("VorErrors0.txt");
  // The search is for the wording the messages share, so a refusal of another number in the input
  // is caught as well.
  EXPECT_EQ(errors.find("finite"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("range of an integer"), std::string::npos) << errors;
  // a.in is filled from a.tpl, so its presence shows that the run got past reading the input; the
  // absent messages alone would also fit a run that ended earlier for another reason.
  EXPECT_TRUE(Exists("a.in")) << r.out;
}

TEST_F(InputNumbersE2E, ParallelRunRefusesABadSettingOnProcessZero) {
  VOR_REQUIRE_MPI();
  Parts p;
  // Each process runs in a folder of its own, so nothing but the bad value is refused.
  p.extra = "ModelSubdir run\nBeginLevMar\nLambdaScaleFactor nan\nEndLevMar\n";
  Write("vorIn.txt", Input(p));
  auto r = RunMpi(2);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // Error files are numbered by process; this one is process 0's.
  const std::string errors = Read("VorErrors0.txt");
  EXPECT_NE(errors.find("LambdaScaleFactor: |nan| is not a finite number"), std::string::npos)
      << errors;
}

}  // namespace
