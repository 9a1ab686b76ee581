// Surrogate-based calibrations of the exponential-decay fixture model
// ("expdecay", y_i = A exp(-k t_i)) with a shell-script surrogate that answers
// the same observations from its own tied inputs: the scheme lines, the
// surrogate records, the decision module's metrics (serially and summed over
// two processes), and the construction errors.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::Count;
using vortest::Lines;
using vortest::RunFixture;

// A second-order expansion of the decay model: a cheap, biased surrogate.
// y1..y7 go to the default surrogate output, y8 to a file of its own.
const char* kApproxSurrogate =
    "awk '/^A /{a=$2} /^K /{k=$2} END{for(i=1;i<=8;i++){t=0.5*i; "
    "v=a*(1-k*t+0.5*k*k*t*t); if(i<8) printf \"y%d %.10g\\n\", i, v; "
    "else printf \"y8 %.10g\\n\", v > \"surr.out\"}}' surr.in > VorInterpolatedObs.txt\n";

// The value of "label : value" in a report, or -1 when it is absent.
int Metric(const std::string& report, const std::string& label) {
  size_t p = report.find(label);
  if (p == std::string::npos) return -1;
  return std::stoi(report.substr(report.find(':', p) + 1));
}

class SurrogateE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    vortest::WriteDecayModel(*this);
    Write("surr.tpl", "A AS\nK KS\n");
    WriteScript("bin/surr.sh", kApproxSurrogate);
  }

  // The surrogate block of one surrogate; parts can be replaced for errors.
  static std::string Block(const std::string& exe = "ModelExecutable bin/surr.sh\n",
                           const std::string& tied =
                               "AS 1 aaa linear 1.0 0.0 free\n"
                               "KS 1 kkk linear 1.0 0.0 free\n",
                           const std::string& obs = "y8 surr.out ; y8 0 2\n") {
    return "Begin_S1_Model\n" + exe + "BeginFilePairs\nsurr.tpl ; surr.in\nEndFilePairs\n" +
           "BeginTiedParams\n" + tied + "EndTiedParams\nBeginObservations\n" + obs +
           "EndObservations\nEnd_S1_Model\n";
  }

  void WriteInput(const std::string& program, const std::string& section,
                  const std::string& surrogates, const std::string& extra = "",
                  const std::string& objective = "wsse") const {
    Write("vorIn.txt", "ProgramType " + program + "\nObjectiveFunction " + objective +
                           "\nModelExecutable ./expdecay\nRandomSeed 1234\n"
                           "SurrogateApproach yes\n" +
                           extra + vortest::kDecayFilePairs + vortest::kDecayParams +
                           vortest::DecayObservations() + section + "BeginSurrogateModels\n" +
                           surrogates + "EndSurrogateModels\n");
  }

  // Number of record lines (the header excluded) of a record file.
  int RecordLines(const std::string& name) const {
    return static_cast<int>(Lines(Read(name)).size()) - 1;
  }
};

const char* kDDS = "BeginDDSAlg\nMaxIterations 30\nEndDDSAlg\n";
const char* kLevMar = "BeginLevMar\nMaxIterations 4\nEndLevMar\n";

TEST_F(SurrogateE2E, DDSWithOneSurrogate) {
  WriteInput("dds", kDDS, "NumberOfSurrogates 1\n" + Block());
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The default scheme prints nothing.
  EXPECT_EQ(r.out.find("Selection scheme"), std::string::npos);

  // The record keeps its own heading, one line per surrogate run, numbered
  // from 1, with the tied inputs computed from the complex model's values.
  std::vector<std::string> rec = Lines(Read("VorS10.txt"));
  ASSERT_GE(rec.size(), 2u);
  EXPECT_EQ(rec[0], "Run   obj. function  AS            KS            ");
  for (size_t i = 1; i < rec.size(); i++) {
    EXPECT_EQ(std::stoi(rec[i]), static_cast<int>(i)) << rec[i];
  }
  // The first evaluation runs both models on the same point.
  std::vector<std::string> model = Lines(Read("VorModel0.txt"));
  ASSERT_GE(model.size(), 2u);
  EXPECT_EQ(rec[1].substr(20), model[1].substr(20)) << rec[1] << "\n" << model[1];

  const std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("Selection Scheme       : biased-but-random\n"), std::string::npos);
  EXPECT_NE(report.find("Complex Selection Weight   : "), std::string::npos);
  EXPECT_NE(report.find("S01 Selection Weight   : "), std::string::npos);
  EXPECT_NE(report.find("S01 Best AICc           : "), std::string::npos);
  EXPECT_NE(report.find("S01 Best WSSE           : "), std::string::npos);
  const int complexEvals = Metric(report, "Complex Evals           : ");
  const int surrogateEvals = Metric(report, "S01 Evals               : ");
  // 30 generations and the start: each one evaluation, the first one on both.
  EXPECT_EQ(Metric(report, "\nTotal Evals             : "), complexEvals + surrogateEvals);
  EXPECT_EQ(complexEvals + surrogateEvals, 32) << report;
  EXPECT_GT(surrogateEvals, 1);
  EXPECT_GT(complexEvals, 1);
  // The decision module's metrics replace the model's own.
  EXPECT_EQ(report.find("Telescoping Strategy"), std::string::npos);
  // The surrogate records and the model record hold at least those runs
  // (the statistics evaluate further points after the metrics).
  EXPECT_GE(RecordLines("VorS10.txt"), surrogateEvals);
  EXPECT_GE(RecordLines("VorModel0.txt"), complexEvals);
  // The section readers saw no surrogate block; no temporary copy is left.
  EXPECT_EQ(Read("VorErrors0.txt").find("Unknown"), std::string::npos);
  for (const auto& entry : vortest::fs::directory_iterator(dir)) {
    EXPECT_EQ(entry.path().filename().string().rfind("VorTemp_", 0), std::string::npos)
        << entry.path();
  }
}

TEST_F(SurrogateE2E, UnbiasedLevenbergRunsEveryModelOncePerEvaluation) {
  // A program name with a blank is one word of the command.
  WriteScript("bin/my surr.sh", kApproxSurrogate);
  WriteInput("levenberg-marquardt", kLevMar,
             "SelectionScheme UnBiased\nNumberOfSurrogates 1\n" +
                 Block("ModelExecutable bin/my surr.sh\n"));
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Count(r.out, "Selection scheme is unbiased, all models evaluated every time\n"), 1);

  const std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("Selection Scheme       : unbiased\n"), std::string::npos);
  EXPECT_EQ(report.find("Selection Weight"), std::string::npos);
  const int complexEvals = Metric(report, "Complex Evals           : ");
  EXPECT_GT(complexEvals, 5);
  EXPECT_EQ(Metric(report, "S01 Evals               : "), complexEvals);
  // The chosen model is not run a second time: one run, one record line.
  EXPECT_EQ(RecordLines("VorS10.txt"), RecordLines("VorModel0.txt"));
}

TEST_F(SurrogateE2E, AnExactSurrogateAnswersForTheComplexModel) {
  // The surrogate reproduces the measured values whatever its inputs, so its
  // AICc is minus infinity: the first pass chooses it (ties and lower values
  // go to the surrogate), and the algorithm sees its objective.
  std::string exact = "cat > VorInterpolatedObs.txt <<EOF\n";
  for (int i = 1; i <= 8; i++) {
    char line[100];
    std::snprintf(line, sizeof(line), "y%d %.17g\n", i,
                  vortest::kDecayAmp * std::exp(-vortest::kDecayRate * 0.5 * i));
    exact += line;
  }
  exact += "EOF\n";
  WriteScript("bin/surr.sh", exact);
  WriteInput("dds", "BeginDDSAlg\nMaxIterations 3\nEndDDSAlg\n",
             "NumberOfSurrogates 1\n" +
                 Block("ModelExecutable bin/surr.sh\n", "AS 1 aaa linear 1.0 0.0 free\n", ""));
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> rec = Lines(Read("VorS10.txt"));
  ASSERT_GE(rec.size(), 2u);
  EXPECT_EQ(rec[1].substr(0, 20), "1     0.000000E+00  ");
  const std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("Objective Function : 0.000000E+00"), std::string::npos) << report;
  EXPECT_NE(report.find("S01 Best AICc           : -inf"), std::string::npos) << report;
}

TEST_F(SurrogateE2E, HandOverFollowsObservationNamesAfterTheSensitivityCheck) {
  // The surrogate computes what the complex model computes, so it ties and
  // answers every evaluation. The constant observation c, first in the
  // list, is insensitive and leaves the complex model's group after the
  // surrogate copied it: the surrogate's values must still reach the
  // observations of the same names.
  WriteScript("bin/surr.sh",
              "awk '/^A /{a=$2} /^K /{k=$2} END{for(i=1;i<=8;i++) printf \"y%d %.17g\\n\", i, "
              "a*exp(-k*0.5*i)}' surr.in > VorInterpolatedObs.txt\necho 'c 1.0' > const.txt\n");
  WriteScript("model.sh", "./expdecay\necho 'c 1.0' > const.txt\n");
  std::string input;
  WriteInput("levenberg-marquardt", kLevMar,
             "SelectionScheme unbiased\nNumberOfSurrogates 1\n" +
                 Block("ModelExecutable bin/surr.sh\n",
                       "AS 1 aaa linear 1.0 0.0 free\nKS 1 kkk linear 1.0 0.0 free\n",
                       "c const.txt ; c 0 2\n"),
             "CheckSensitivities yes\n");
  input = Read("vorIn.txt");
  input.insert(input.find("BeginObservations\n") + 18, "c 1.0 1.0 const.txt ; c 0 2\n");
  input.replace(input.find("./expdecay"), 10, "./model.sh");
  Write("vorIn.txt", input);
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(Read("VorErrors0.txt").find("c appears to be insensitive"), std::string::npos);
  // Every residual row shows the surrogate's value of its own observation:
  // at the final point simulated and measured agree closely for all.
  const std::string report = Read("VorOutput0.txt");
  const size_t table = report.find("Observation Residuals");
  ASSERT_NE(table, std::string::npos) << report;
  std::vector<std::string> rows = Lines(report.substr(table));
  int checked = 0;
  for (const std::string& row : rows) {
    if (row.size() < 2 || row[0] != 'y' || !std::isdigit(static_cast<unsigned char>(row[1])))
      continue;
    double measured = 0.0;
    double simulated = 0.0;
    char name[16];
    ASSERT_EQ(std::sscanf(row.c_str(), "%15s %lf %lf", name, &measured, &simulated), 3) << row;
    EXPECT_NEAR(simulated, measured, 0.05 * measured) << row;
    checked++;
  }
  EXPECT_EQ(checked, 8) << report;
}

TEST_F(SurrogateE2E, TheUsersBoxCoxSettingStaysOnForTheComplexModel) {
  // The same single evaluation with and without a surrogate gives the same
  // (transformed) objective in the complex model's record.
  const std::string boxCox = "BoxCoxTransformation 0.5\n";
  WriteInput("levenberg-marquardt", "BeginLevMar\nMaxIterations 1\nEndLevMar\n",
             "SelectionScheme unbiased\nNumberOfSurrogates 1\n" + Block(), boxCox);
  ASSERT_EQ(RunSerial().status, 0);
  const std::string with = Lines(Read("VorModel0.txt"))[1];

  std::string input = Read("vorIn.txt");
  input.replace(input.find("SurrogateApproach yes"), 21, "SurrogateApproach no");
  Write("vorIn.txt", input);
  ASSERT_EQ(RunSerial().status, 0);
  EXPECT_EQ(Lines(Read("VorModel0.txt"))[1], with);
}

TEST_F(SurrogateE2E, SchemeWordsAndTheirLines) {
  const struct {
    std::string word;
    std::string printed;
  } cases[] = {
      {"Biased-But-Random", "Selection scheme is biased-but-random\n"},
      {"random", "Unknown selection scheme: random\ndefaulting to biased-but-random.\n"},
  };
  for (const auto& c : cases) {
    WriteInput("levenberg-marquardt", "BeginLevMar\nMaxIterations 1\nEndLevMar\n",
               "SelectionScheme " + c.word + "\nNumberOfSurrogates 1\n" + Block());
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
    EXPECT_NE(Read("VorOutput0.txt").find("Selection Scheme       : biased-but-random\n"),
              std::string::npos);
  }
}

TEST_F(SurrogateE2E, ConstructionErrors) {
  // One process: the input copy is VorTemp_00_00.txt, the surrogate section
  // VorTemp_00_01.txt and the first block VorTemp_00_02.txt.
  const std::string one = "NumberOfSurrogates 1\n";
  const struct {
    std::string surrogates;
    std::string message;
    std::string objective = "wsse";
  } cases[] = {
      {one + Block(""), "Missing token ModelExecutable in file VorTemp_00_02.txt"},
      {one + Block("ModelExecutable\n"), "SurrogateModel : Unexpected end of input"},
      {one + Block("ModelExecutable bin/none.sh\n"), "Model executable (|bin/none.sh|) not found"},
      {one + Block("ModelExecutable bin/surr.sh\n", "# none\n"),
       "Surrogate model must have at least one tied parameter"},
      {one + Block("ModelExecutable bin/surr.sh\n", "AS 1 aaa ratio 1 2 3 4\n"),
       "InitTiedParams(): invalid # of params (1) for type (ratio)"},
      {one + Block("ModelExecutable bin/surr.sh\n", "AS 3 aaa kkk aaa dist\n"),
       "InitTiedParams(): invalid # of params (3) for type (dist)"},
      {one + Block("ModelExecutable bin/surr.sh\n", "AS 2 aaa kkk wsum 1 1\n"),
       "InitTiedParams(): unknown relationship type |wsum|"},
      {one + Block("ModelExecutable bin/surr.sh\n", "AS 1 zzz linear 1 0\n"),
       "InitTiedParams(): unknown parameter |zzz|"},
      {one + Block("ModelExecutable bin/surr.sh\n", "AS 1 aaa linear 1 0\n", "y9 s.out ; y9 0 2\n"),
       "Unknown observation |y9|, no match in complex model"},
      {"NumberOfSurrogates 2\n" + Block(),
       "Missing token Begin_S2_Model in file VorTemp_00_01.txt"},
      {one + Block(), "Surrogate-based calibration require WSSE objective", "sawe"},
  };
  for (const auto& c : cases) {
    WriteInput("levenberg-marquardt", kLevMar, c.surrogates, "", c.objective);
    auto r = RunSerial();
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(Read("VorErrors0.txt").find(c.message), std::string::npos) << c.message << "\n"
                                                                         << Read("VorErrors0.txt");
    EXPECT_FALSE(Exists("VorModel0.txt")) << c.message;
  }
}

TEST_F(SurrogateE2E, ASurrogateThatWritesNothingIsNeverReadFromTheRunBefore) {
  // Outputs only at its first run; the second run must not read them again.
  WriteScript("bin/surr.sh",
              "[ -f ../once ] && exit 0\ntouch ../once\n" + std::string(kApproxSurrogate));
  WriteInput("levenberg-marquardt", kLevMar,
             "SelectionScheme unbiased\nNumberOfSurrogates 1\n" + Block(), "ModelSubdir mod\n");
  auto r = RunSerial();
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(RecordLines("VorS10.txt"), 1);
  EXPECT_NE(Read("VorErrors0.txt").find("Model output file |surr.out|"), std::string::npos)
      << Read("VorErrors0.txt");
}

TEST_F(SurrogateE2E, EveryProcessReportsAConstructionError) {
  VOR_REQUIRE_MPI();
  WriteInput("levenberg-marquardt", kLevMar,
             "NumberOfSurrogates 1\n" + Block("ModelExecutable bin/none.sh\n"),
             "ModelSubdir mod\n");
  auto r = RunMpi(2, 120);
  EXPECT_NE(r.status, 0);
  for (const char* report : {"VorErrors0.txt", "VorErrors1.txt"}) {
    EXPECT_NE(Read(report).find("Model executable (|bin/none.sh|) not found"), std::string::npos)
        << report;
  }
}

TEST_F(SurrogateE2E, StopFileBeforeTheSurrogatesFirstRunWritesNoSurrogateLine) {
  // The complex model's first run makes the stop file; the surrogate's run
  // of the same pass is not made.
  WriteInput("dds", kDDS, "NumberOfSurrogates 1\n" + Block());
  Write("stop_after.txt", "1\n");
  // An earlier run's record is replaced.
  Write("VorS10.txt", "Run   obj. function  AS            KS            \n1     1.0  2.0  3.0\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Read("VorS10.txt"), "Run   obj. function  AS            KS            \n");
}

TEST_F(SurrogateE2E, TwoProcessesShareTheBestValuesAndSumTheCounts) {
  VOR_REQUIRE_MPI();
  for (const std::string program : {"levenberg-marquardt", "dds"}) {
    WriteInput(program, program == "dds" ? kDDS : kLevMar, "NumberOfSurrogates 1\n" + Block(),
               "ModelSubdir mod\n");
    auto r = RunMpi(2, 120);
    ASSERT_EQ(r.status, 0) << program << r.out << r.err;
    // Each process keeps its own records; the surrogate's program ran in the
    // process's run folder by its own name and was removed with the folder's
    // other copies.
    for (int p = 0; p < 2; p++) {
      const std::string n = std::to_string(p);
      EXPECT_TRUE(Exists("VorS1" + n + ".txt")) << program;
      EXPECT_TRUE(Exists("mod" + n + "/surr.in")) << program;
      EXPECT_GT(RecordLines("VorS1" + n + ".txt"), 0) << program;
      EXPECT_FALSE(Exists("mod" + n + "/surr.sh")) << program;
    }
    if (program == "dds") continue;
    // Levenberg-Marquardt keeps its books together: process 0's counts are
    // the sums over both processes, process 1 keeps its own, and both hold
    // the same best values.
    const std::string zero = Read("VorOutput0.txt");
    const std::string one = Read("VorOutput1.txt");
    const struct {
      std::string label;
      std::string record;
    } counts[] = {{"Complex Evals           : ", "VorModel"},
                  {"S01 Evals               : ", "VorS1"}};
    int total[2] = {0, 0};
    for (const auto& c : counts) {
      const int own0 = RecordLines(c.record + "0.txt");
      const int own1 = RecordLines(c.record + "1.txt");
      EXPECT_EQ(Metric(zero, c.label), own0 + own1) << c.label;
      EXPECT_EQ(Metric(one, c.label), own1) << c.label;
      total[0] += own0 + own1;
      total[1] += own1;
    }
    EXPECT_EQ(Metric(zero, "\nTotal Evals             : "), total[0]);
    EXPECT_EQ(Metric(one, "\nTotal Evals             : "), total[1]);
    auto line = [](const std::string& report, const std::string& label) {
      size_t p = report.find(label);
      return (p == std::string::npos) ? std::string() : report.substr(p, report.find('\n', p) - p);
    };
    EXPECT_EQ(line(zero, "Complex Best AICc"), line(one, "Complex Best AICc"));
    EXPECT_EQ(line(zero, "S01 Best WSSE"), line(one, "S01 Best WSSE"));
    EXPECT_EQ(line(zero, "S01 Selection Weight"), line(one, "S01 Selection Weight"));
  }
}

}  // namespace
