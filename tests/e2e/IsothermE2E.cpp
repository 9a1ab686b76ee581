// Whole runs of the built-in isotherm models: a Levenberg-Marquardt
// calibration of two reference Langmuir fits through "Isotherm()" from the
// model files and in memory, the in-memory form of each model word, its
// fall-back to the files, and an unknown model word.
#include <cmath>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "NistData.h"
#include "RunFixture.h"

namespace {

using vortest::JsonArray;
using vortest::JsonNumber;
using vortest::RunFixture;

// "<label> : <value>" after the first occurrence of block; NaN if absent.
double BlockValue(const std::string& report, const std::string& block, const std::string& label) {
  const size_t b = report.find(block);
  if (b == std::string::npos) return NAN;
  const size_t p = report.find("\n" + label + " ", b);
  if (p == std::string::npos) return NAN;
  return std::strtod(report.c_str() + report.find(':', p) + 1, nullptr);
}

// Observation i of the table of "IsothermOut.txt": row i, column col (2 the
// concentration, 3 the sorbed amount).
std::string TableObs(const std::string& name, double value, int row, int col) {
  std::ostringstream s;
  s.precision(17);
  s << name << " " << value << " 1.0 IsothermOut.txt ; Concentration " << row + 1 << " " << col
    << " ' ' no A\n";
  return s.str();
}

class IsothermE2E : public RunFixture {
 protected:
  // Evaluation lines of the record file.
  int RecordLines() const {
    std::istringstream lines(Read("VorModel0.txt"));
    std::string line;
    int n = -1;  // the header
    while (std::getline(lines, line)) n++;
    return n;
  }
  std::string Errors() const { return Read("VorErrors0.txt"); }
};

// A certified Langmuir fit: the data, the reference optimum and the start.
struct LangmuirFit {
  const char* name;
  std::string file;  // under the tests' data folder
  const char* q0Key;
  const char* bKey;
  int q0Index;  // of q0Key's array, -1 for a plain number
  double q0Start, q0Upper, bStart, bUpper;
};

// Misra1d is y = b1 b2 x / (1 + b2 x): a Langmuir isotherm with Q0 = b1 and
// b = b2 over the concentrations x. The treated Puromycin rates follow
// Vm C / (K + C), a Langmuir isotherm with Q0 = Vm and b = 1 / K.
const LangmuirFit kFits[] = {
    {"Misra1d", "nist/Misra1d.json", "certified_values", "certified_values", 0, 500, 50000, 1e-4,
     0.03},
    {"Puromycin", "isotherms/puromycin_treated_langmuir.json", "langmuir_Q0", "langmuir_b", -1, 200,
     2000, 10, 200},
};

std::string Number(double v) {
  std::ostringstream s;
  s.precision(17);
  s << v;
  return s.str();
}

void PrintTo(const LangmuirFit& fit, std::ostream* os) { *os << fit.name; }

class LangmuirFitE2E : public IsothermE2E,
                       public ::testing::WithParamInterface<std::tuple<LangmuirFit, bool>> {};

TEST_P(LangmuirFitE2E, LevenbergReachesTheReferenceFit) {
  const LangmuirFit& fit = std::get<0>(GetParam());
  const bool diskless = std::get<1>(GetParam());
  const std::string json = vortest::ReadFile(vortest::TestDataDir() + "/" + fit.file);
  ASSERT_FALSE(json.empty()) << "no " << fit.file << " under " << vortest::TestDataDir();
  const std::vector<double> x = JsonArray(json, "x");
  const std::vector<double> y = JsonArray(json, "y");
  const double rss = JsonNumber(json, "residual_ss");
  double cert[2];
  if (fit.q0Index >= 0) {
    const std::vector<double> values = JsonArray(json, fit.q0Key);
    ASSERT_EQ(values.size(), 2u);
    cert[0] = values[0];
    cert[1] = values[1];
  } else {
    cert[0] = JsonNumber(json, fit.q0Key);
    cert[1] = JsonNumber(json, fit.bKey);
  }
  ASSERT_EQ(x.size(), y.size());

  std::ostringstream tpl, obs;
  tpl.precision(17);
  tpl << "IsothermType LangmuirIsotherm\nBeginLangmuirIsotherm\nQ0 Q0Val\nb bVal\n"
         "EndLangmuirIsotherm\nBeginConcentrations\n";
  for (size_t i = 0; i < x.size(); i++) {
    tpl << "x" << i << " " << x[i] << "\n";
    obs << TableObs("y" + std::to_string(i + 1), y[i], static_cast<int>(i), 3);
  }
  tpl << "EndConcentrations\n";
  Write("IsothermIn.tpl", tpl.str());
  Write("vorIn.txt",
        "ProgramType levenberg-marquardt\nObjectiveFunction wsse\n"
        "ModelExecutable Isotherm()\nNumDigitsOfPrecision 16\n" +
            std::string(diskless ? "DisklessModel yes\n" : "") +
            "BeginFilePairs\nIsothermIn.tpl ; IsothermIn.txt\nEndFilePairs\n"
            "BeginParams\nQ0Val " +
            Number(fit.q0Start) + " 0 " + Number(fit.q0Upper) + " none none none\nbVal " +
            Number(fit.bStart) + " 0 " + Number(fit.bUpper) +
            " none none none\nEndParams\nBeginObservations\n" + obs.str() +
            "EndObservations\n"
            "BeginLevMar\nAlgorithmConvergenceValue 1e-12\nMaxIterations 100\n"
            "EndLevMar\nBeginMathAndStats\nDiffType forward\n"
            "DiffIncType value-relative\nDiffIncrement 1e-8\nDefault\n"
            "EndMathAndStats\n");
  auto r = RunSerial(120);
  ASSERT_EQ(r.status, 0) << r.out << r.err << Errors();
  const std::string report = Read("VorOutput0.txt");
  const double got = BlockValue(report, "Optimal Parameter Set", "Objective Function");
  EXPECT_LT(std::fabs(got / rss - 1.0), 1e-6) << got << " vs " << rss << "\n" << report;
  const double q0 = BlockValue(report, "Optimal Parameter Set", "Q0Val");
  const double b = BlockValue(report, "Optimal Parameter Set", "bVal");
  EXPECT_LT(std::fabs(q0 / cert[0] - 1.0), 1e-6) << q0;
  EXPECT_LT(std::fabs(b / cert[1] - 1.0), 1e-6) << b;

  const double evals = BlockValue(report, "Algorithm Metrics", "Total Evals");
  ASSERT_GT(evals, 10.0) << report;
  if (diskless) {
    // Only the first evaluation went through the files.
    EXPECT_EQ(RecordLines(), 1);
    EXPECT_EQ(Errors().find("DisklessModel"), std::string::npos) << Errors();
  } else {
    EXPECT_EQ(RecordLines(), static_cast<int>(evals));
  }
}

INSTANTIATE_TEST_SUITE_P(FromFilesAndInMemory, LangmuirFitE2E,
                         ::testing::Combine(::testing::ValuesIn(kFits), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<LangmuirFit, bool>>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_InMemory" : "_FromFiles");
                         });

// Three measured samples of a Langmuir sorbent: concentrations, sorbed
// amounts and (for the mass balance) the constants A, B and D.
const double kC[3] = {0.5, 1.5, 4.0};
const double kQ[3] = {1.1, 2.0, 2.9};

std::string LangmuirInput(const std::string& solverSections, bool weights) {
  std::ostringstream s;
  s << "IsothermType LangmuirIsotherm\nBeginLangmuirIsotherm\nQ0 Q0Val\nb bVal\n"
       "EndLangmuirIsotherm\nBeginConcentrations\n";
  for (int i = 0; i < 3; i++) {
    s << "s" << i << " " << kC[i];
    if (weights) s << " " << kQ[i] << " 1 " << 0.5 + i;
    s << "\n";
  }
  s << "EndConcentrations\n" << solverSections;
  return s.str();
}

struct WordCase {
  const char* word;
  std::string tpl;
  std::string obs;
  bool inMemory;  // whether the evaluations after the first run in memory
};

std::vector<WordCase> WordCases() {
  const std::string constants =
      "BeginExperimentalConstants\n2 1 1\n3 2 1\n6 1 2\nEndExperimentalConstants\n";
  std::string sorbed, solved, both;
  for (int i = 0; i < 3; i++) {
    sorbed += TableObs("q" + std::to_string(i), kQ[i], i, 3);
    solved += TableObs("c" + std::to_string(i), kC[i], i, 2);
  }
  both = sorbed + solved;
  return {
      {"Isotherm()", LangmuirInput("", false), sorbed, true},
      {"Kinniburgh()",
       LangmuirInput("BeginKinniburghMethod\nEndKinniburghMethod\n" + constants, false), solved,
       true},
      {"McCammon()", LangmuirInput("BeginMcCammonMethod\nEndMcCammonMethod\n", true), both, true},
      {"Orear()", LangmuirInput("BeginOrearMethod\nEndOrearMethod\n", true), sorbed, false},
      {"AdvancedKinniburgh()",
       LangmuirInput("BeginAdvancedKinniburghMethod\nEndAdvancedKinniburghMethod\n"
                     "KinniburghLossTerm 0.2\n" +
                         constants,
                     false),
       solved, false},
  };
}

std::string JacobianInput(const std::string& word, const std::string& obs, bool diskless) {
  return "ProgramType jacobian\nObjectiveFunction wsse\nModelExecutable " + word +
         "\nNumDigitsOfPrecision 16\n" + (diskless ? "DisklessModel yes\n" : "") +
         "BeginFilePairs\nIsothermIn.tpl ; IsothermIn.txt\nEndFilePairs\n"
         "BeginParams\nQ0Val 3 0.1 10 none none none\nbVal 0.8 0.01 5 none none none\n"
         "EndParams\nBeginObservations\n" +
         obs +
         "EndObservations\nBeginMathAndStats\nDiffType central\nDiffIncType value-relative\n"
         "DiffIncrement 1e-6\nEndMathAndStats\nBeginInitParams\n3 0.8\nEndInitParams\n";
}

// The Jacobian of each model word, from files at every evaluation and with
// DisklessModel: the same matrix, with a single record line where the word
// has an in-memory form.
TEST_F(IsothermE2E, EveryModelWordInMemoryAndFromFiles) {
  for (const WordCase& w : WordCases()) {
    Write("IsothermIn.tpl", w.tpl);
    std::vector<double> matrix[2];
    int records[2] = {0, 0};
    for (int diskless = 0; diskless < 2; diskless++) {
      Write("vorIn.txt", JacobianInput(w.word, w.obs, diskless == 1));
      auto r = RunSerial();
      ASSERT_EQ(r.status, 0) << w.word << r.out << Errors();
      std::istringstream values(Read("VorJacobian.txt"));
      double v;
      while (values >> v) matrix[diskless].push_back(v);
      // Without the in-memory form every evaluation leaves a record line.
      records[diskless] = RecordLines();
      EXPECT_EQ(Errors().find("DisklessModel"), std::string::npos) << w.word << Errors();
    }
    EXPECT_GT(records[0], 1) << w.word;
    EXPECT_EQ(records[1], w.inMemory ? 1 : records[0]) << w.word;
    ASSERT_FALSE(matrix[0].empty()) << w.word;
    ASSERT_EQ(matrix[0].size(), matrix[1].size()) << w.word;
    for (size_t i = 0; i < matrix[0].size(); i++) {
      EXPECT_NEAR(matrix[1][i], matrix[0][i], 1e-7 * (1.0 + std::fabs(matrix[0][i])))
          << w.word << " entry " << i;
    }
    // The solvers moved the concentrations.
    if (w.obs.find(" 2 ' '") != std::string::npos) {
      EXPECT_NE(matrix[0][0], 0.0) << w.word;
    }
  }
}

// Where the in-memory form cannot stand for the files, the run says why and
// every evaluation goes through the files.
TEST_F(IsothermE2E, InMemoryFormFallsBackToTheFiles) {
  std::string sorbed, two;
  for (int i = 0; i < 3; i++) sorbed += TableObs("q" + std::to_string(i), kQ[i], i, 3);
  for (int i = 0; i < 2; i++) two += TableObs("q" + std::to_string(i), kQ[i], i, 3);
  std::string renamed = LangmuirInput("", false);
  renamed.replace(renamed.find("Q0Val"), 5, "Q0Par");
  const struct {
    std::string tpl;
    std::string obs;
    std::string logged;
  } cases[] = {
      // The Orear kind takes no values from parameters: in memory it would
      // repeat the first result.
      {"IsothermType OrearIsotherm\nBeginOrearIsotherm\na Q0Val\nb bVal\nEndOrearIsotherm\n"
       "BeginConcentrations\ns0 0.5\ns1 1.5\ns2 4.0\nEndConcentrations\n",
       sorbed,
       "BAD ARGUMENTS              : DisklessModel : the OrearIsotherm of Isotherm() has no "
       "in-memory form"},
      {renamed, sorbed,
       "PARAMETER MISMATCH         : DisklessModel : a parameter that carries a value of the "
       "LangmuirIsotherm of Isotherm() in memory is missing"},
      {LangmuirInput("", false), two,
       "PARAMETER MISMATCH         : DisklessModel : Isotherm() sets 3 observations in memory but "
       "the model has 2"},
      // Sw reaches the isotherm through the template alone: in memory it
      // would keep its first value.
      {"IsothermType BET_Isotherm\nBeginBET_Isotherm\nSw SwVal\nQ0 Q0Val\nb bVal\n"
       "EndBET_Isotherm\nBeginConcentrations\ns0 0.5\ns1 1.5\ns2 4.0\nEndConcentrations\n",
       sorbed,
       "PARAMETER MISMATCH         : DisklessModel : the parameter SwVal carries no value of the "
       "BET_Isotherm of Isotherm() in memory"},
  };
  for (const auto& c : cases) {
    Write("IsothermIn.tpl", c.tpl);
    std::string input = JacobianInput("Isotherm()", c.obs, true);
    if (c.tpl == renamed) input.replace(input.find("Q0Val"), 5, "Q0Par");
    if (c.tpl.find("SwVal") != std::string::npos) {
      input.replace(input.find("EndParams"), 0, "SwVal 8 5 20 none none none\n");
      input.replace(input.find("3 0.8\n"), 6, "3 0.8 8\n");
    }
    Write("vorIn.txt", input);
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << c.tpl << r.out << Errors();
    EXPECT_NE(Errors().find(c.logged), std::string::npos) << Errors();
    // The first run, then every difference from the files.
    EXPECT_EQ(RecordLines(), (c.tpl.find("SwVal") != std::string::npos) ? 4 : 3) << c.tpl;
  }
}

// A measured value that its column cannot hold, or a setting that no model
// can mean, ends the run at the first evaluation with one line naming the
// row or keyword and the value, instead of a fit of other data.
TEST_F(IsothermE2E, InvalidMeasuredValuesAndSettingsEndTheRun) {
  const std::vector<WordCase> words = WordCases();
  auto of = [&words](const std::string& word) {
    for (const WordCase& w : words)
      if (word == w.word) return w;
    return words[0];
  };
  const struct {
    const char* word;
    std::string from, to, message;
  } cases[] = {
      {"Orear()", "s1 1.5 ", "s1 nan ",
       "Orear() : concentration row 1 (|s1 nan 2 1 1.5|): concentration |nan| is not a finite "
       "number"},
      {"Orear()", "s1 1.5 2 1 1.5", "s1 1.5 2 1 inf",
       "Orear() : concentration row 1 (|s1 1.5 2 1 inf|): sorbed weight |inf| is not a finite "
       "number"},
      {"Orear()", "s2 4 2.9 1 2.5", "s2 4 nan 1 2.5", "sorbed amount |nan| is not a finite number"},
      {"McCammon()", "s1 1.5 ", "s1 -1.5 ",
       "McCammon() : concentration row 1 (|s1 -1.5 2 1 1.5|): concentration |-1.5| must be at "
       "least 0"},
      {"McCammon()", "s0 0.5 1.1 1 0.5", "s0 0.5 1.1 -1 0.5",
       "aqueous weight |-1| must be at least 0"},
      {"McCammon()", "BeginMcCammonMethod\n", "BeginMcCammonMethod\nMaxBisections -5\n",
       "McCammon() : MaxBisections: |-5| must lie between 0 and 2100"},
      {"Kinniburgh()", "6 1 2\n", "6 1 0\n",
       "Kinniburgh() : experimental constants line 2 (|6 1 0|): D |0| must be greater than 0"},
      {"Kinniburgh()", "3 2 1\n", "3 nan 1\n", "B |nan| is not a finite number"},
      {"AdvancedKinniburgh()", "KinniburghLossTerm 0.2", "KinniburghLossTerm -3",
       "AdvancedKinniburgh() : KinniburghLossTerm: |-3| must be greater than -1"},
      {"Isotherm()", "s2 4\n", "s2 4e999\n",
       "Isotherm() : concentration row 2 (|s2 4e999|): concentration |4e999| is not a finite "
       "number"},
      {"Isotherm()", "b bVal\n", "b bVal\nQ0 lots\n",
       "Isotherm() : Q0: |lots| is not a number (in BeginLangmuirIsotherm of IsothermIn.txt)"},
  };
  for (const auto& c : cases) {
    const WordCase w = of(c.word);
    std::string tpl = w.tpl;
    const size_t at = tpl.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.word << " " << c.from << "\n" << tpl;
    tpl.replace(at, c.from.size(), c.to);
    Write("IsothermIn.tpl", tpl);
    Write("vorIn.txt", JacobianInput(w.word, w.obs, false));
    std::remove(Path("VorErrors0.txt").c_str());
    std::remove(Path("VorJacobian.txt").c_str());
    auto r = RunSerial();
    EXPECT_EQ(r.status, 1) << c.message << r.out;
    EXPECT_NE(Errors().find(c.message), std::string::npos) << c.message << "\n" << Errors();
    EXPECT_FALSE(Exists("VorJacobian.txt")) << c.message;
  }
}

TEST_F(IsothermE2E, UnknownModelWordEndsTheRunAtTheFirstEvaluation) {
  Write("in.tpl", "x\n");
  Write("vorIn.txt",
        "ProgramType modelevaluation\nObjectiveFunction wsse\nModelExecutable Sorption()\n"
        "BeginFilePairs\nin.tpl ; in.txt\nEndFilePairs\n"
        "BeginParams\nx 1 0 2 none none none\nEndParams\n"
        "BeginObservations\no 1 1 out.txt ; OST_NULL 0 1 ' ' no A\nEndObservations\n"
        "BeginInitParams\n1\nEndInitParams\n");
  auto r = RunSerial();
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(Errors().find("BAD ARGUMENTS              : Unknown internal model \n"),
            std::string::npos)
      << Errors();
  EXPECT_EQ(Read("in.txt"), "1.000000E+00\n");
}

// Each process keeps its own isotherm in its own run folder.
TEST_F(IsothermE2E, InMemoryOnSeveralProcesses) {
  VOR_REQUIRE_MPI();
  const WordCase w = WordCases()[0];
  Write("IsothermIn.tpl", w.tpl);
  std::string input = JacobianInput(w.word, w.obs, false);
  Write("vorIn.txt", input);
  ASSERT_EQ(RunSerial().status, 0) << Errors();
  const std::string fromFiles = Read("VorJacobian.txt");
  input.insert(input.find("BeginFilePairs"), "DisklessModel yes\nModelSubdir iso\n");
  Write("vorIn.txt", input);
  auto r = RunMpi(2);
  ASSERT_EQ(r.status, 0) << r.out << r.err << Errors();
  std::istringstream a(fromFiles), b(Read("VorJacobian.txt"));
  double u, v;
  int n = 0;
  while (a >> u && b >> v) {
    EXPECT_NEAR(v, u, 1e-7 * (1.0 + std::fabs(u)));
    n++;
  }
  EXPECT_EQ(n, 6);
  // Each process ran its first evaluation alone through the files.
  std::istringstream r0(Read("VorModel0.txt")), r1(Read("VorModel1.txt"));
  std::string line;
  int lines = 0;
  while (std::getline(r0, line)) lines++;
  while (std::getline(r1, line)) lines++;
  EXPECT_LE(lines, 4);
}

}  // namespace
