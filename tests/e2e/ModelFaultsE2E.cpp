// Whole runs against a model that misbehaves on a chosen run ("faultmodel"):
// it dies before writing, is ended by a signal, is interrupted, or writes a
// number that is not finite. Observation i (measured i + 1) reads value i,
// so the true objective of a record line follows from its parameters.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::RunFixture;
using vortest::RunResult;

struct Record {
  int run = 0;
  double obj = 0.0;
  std::vector<double> params;
};

// The evaluation lines of a record file (run, objective, three parameters).
std::vector<Record> Records(const std::string& text) {
  std::vector<Record> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] < '0' || line[0] > '9') continue;
    std::istringstream words(line);
    Record r;
    words >> r.run >> r.obj;
    double v;
    while (words >> v) r.params.push_back(v);
    out.push_back(r);
  }
  return out;
}

double TrueObjective(const std::vector<double>& params) {
  double sum = 0.0;
  for (size_t i = 0; i < params.size(); i++) {
    const double d = params[i] - static_cast<double>(i + 1);
    sum += d * d;
  }
  return sum;
}

// The objective the main report gives for the optimal set.
double ReportedObjective(const std::string& report) {
  const std::string tag = "Objective Function : ";
  const size_t at = report.find(tag, report.find("Optimal Parameter Set"));
  if (at == std::string::npos) return NAN;
  return std::strtod(report.c_str() + at + tag.size(), nullptr);
}

class ModelFaultsE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    vortest::WriteFaultModel(*this);
  }

  void WriteInput(const std::string& program, const std::string& extra,
                  const std::string& section = "BeginDDSAlg\nMaxIterations 40\nEndDDSAlg\n") {
    Write("vorIn.txt", "ProgramType " + program +
                           "\nObjectiveFunction wsse\nModelExecutable ./faultmodel\n"
                           "RandomSeed 4321\n" +
                           extra + "\n" + vortest::kAbcFilePairs + vortest::AbcParams() +
                           vortest::FaultObservations() + section);
  }

  // Every record line carries the objective of its own parameters.
  void ExpectHonestRecords(const std::vector<Record>& records) const {
    for (const Record& r : records) {
      ASSERT_EQ(r.params.size(), 3u);
      const double truth = TrueObjective(r.params);
      EXPECT_NEAR(r.obj, truth, 1e-5 * (1.0 + truth)) << "run " << r.run;
    }
  }
};

TEST_F(ModelFaultsE2E, RunThatWritesNothingEndsWithTheMissingOutputError) {
  const struct {
    std::string fault;
    std::string folder;
    std::string message;
  } cases[] = {
      {"14 exit", "", ""},
      {"14 signal 9", "", "Model run 14 ended by signal 9 (SIGKILL)"},
      {"14 signal 15", "mod", "Model run 14 ended by signal 15 (SIGTERM)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault + " " + c.folder);
    for (const char* old : {"runs.txt", "mod0/runs.txt", "VorModel0.txt"})
      std::remove(Path(old).c_str());
    Write("fault.txt", c.fault + "\n");
    WriteInput("dds", c.folder.empty() ? ""
                                       : "ModelSubdir " + c.folder +
                                             "\nBeginExtraFiles\nfault.txt\nEndExtraFiles");
    RunResult r = RunSerial();
    EXPECT_EQ(r.status, 1) << r.out;
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_NE(
        errors.find("Model output file |fault.out| (needed for observation y0) could not be read"),
        std::string::npos)
        << errors;
    if (!c.message.empty()) {
      EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }

    const std::vector<Record> records = Records(Read("VorModel0.txt"));
    EXPECT_EQ(records.size(), 13u);
    ExpectHonestRecords(records);
    // Only the output went: the model's input and what it was given stay.
    const std::string runDir = c.folder.empty() ? "" : c.folder + "0/";
    EXPECT_TRUE(Exists(runDir + "params.in"));
    EXPECT_TRUE(Exists("fault.txt"));
    EXPECT_TRUE(Exists("params.tpl"));
  }
}

TEST_F(ModelFaultsE2E, InterruptedModelRunStopsTheRunLikeTheStopFile) {
  for (const std::string sig : {"2", "3"}) {
    SCOPED_TRACE("signal " + sig);
    for (const char* old : {"runs.txt", "VorModel0.txt"}) std::remove(Path(old).c_str());
    Write("fault.txt", "9 signal " + sig + "\n");
    WriteInput("dds", "");
    RunResult r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    // The interrupted run is not recorded, and nothing runs after it.
    const std::vector<Record> records = Records(Read("VorModel0.txt"));
    ASSERT_EQ(records.size(), 8u);
    ExpectHonestRecords(records);
    EXPECT_EQ(Read("runs.txt"), "9\n");
    double best = records[0].obj;
    for (const Record& rec : records) best = std::fmin(best, rec.obj);
    const std::string report = Read("VorOutput0.txt");
    EXPECT_NEAR(ReportedObjective(report), best, 1e-6 * best) << report;
    EXPECT_NE(report.find("Total Evals             : 8\n"), std::string::npos) << report;

    const std::string name = (sig == "2") ? "SIGINT" : "SIGQUIT";
    EXPECT_NE(Read("VorErrors0.txt")
                  .find("Model run 9 was interrupted by signal " + sig + " (" + name +
                        "): stopping as on the stop file"),
              std::string::npos)
        << Read("VorErrors0.txt");
  }
}

TEST_F(ModelFaultsE2E, NonFiniteValueIsAFailedExtraction) {
  for (const std::string text : {"nan", "inf", "-inf", "1e999"}) {
    SCOPED_TRACE(text);
    std::remove(Path("runs.txt").c_str());
    Write("fault.txt", "1 value " + text + "\n");
    WriteInput("dds", "");
    RunResult r = RunSerial();
    EXPECT_EQ(r.status, 1) << r.out;
    const std::string errors = Read("VorErrors0.txt");
    for (const std::string& m :
         {"extractValue(): |" + text +
              "| in |fault.out| (keyword |Results|, line 1, column 2) is not a finite number",
          std::string("Vorlane failed to process the following observation:"),
          std::string("Name    : y0")}) {
      EXPECT_NE(errors.find(m), std::string::npos) << m << "\n" << errors;
    }
    EXPECT_FALSE(Exists("VorModel0.txt"));
  }
}

TEST_F(ModelFaultsE2E, FilledNonFiniteValueNeverBecomesTheResult) {
  // DDS: a NaN first point is scored with the fill value and soon beaten.
  Write("fault.txt", "1 value nan\n");
  WriteInput("dds", "OnObsError 100");
  RunResult r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<Record> records = Records(Read("VorModel0.txt"));
  // The budget, the final run and the runs of the statistics.
  ASSERT_GE(records.size(), 41u);
  // The fill value stands for the first value: (100 - 1)^2 + the rest.
  ASSERT_EQ(records[0].params.size(), 3u);
  const double filled =
      99.0 * 99.0 + TrueObjective(records[0].params) - std::pow(records[0].params[0] - 1.0, 2);
  EXPECT_NEAR(records[0].obj, filled, 1e-5 * filled);
  records.erase(records.begin());
  ExpectHonestRecords(records);
  const double reported = ReportedObjective(Read("VorOutput0.txt"));
  EXPECT_TRUE(std::isfinite(reported));
  EXPECT_LT(reported, filled);

  // Levenberg-Marquardt leaves the filled start point for the fit.
  std::remove(Path("runs.txt").c_str());
  WriteInput("levenberg-marquardt", "OnObsError 100", "");
  r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NEAR(ReportedObjective(Read("VorOutput0.txt")), 0.0, 1e-8) << Read("VorOutput0.txt");

  // The Jacobian program: the perturbed run that wrote inf gives a finite
  // (filled) difference.
  std::remove(Path("runs.txt").c_str());
  Write("fault.txt", "2 value inf\n");
  WriteInput("jacobian", "OnObsError 100", "BeginInitParams\n0.5 0.5 0.5\nEndInitParams\n");
  r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::istringstream jacobian(Read("VorJacobian.txt"));
  int entries = 0;
  std::string word;
  while (jacobian >> word) {
    EXPECT_TRUE(std::isfinite(std::strtod(word.c_str(), nullptr))) << word;
    entries++;
  }
  EXPECT_EQ(entries, 9);
}

TEST_F(ModelFaultsE2E, MissingExtraFileWarnsLikeAMissingExtraFolder) {
  WriteInput("dds",
             "ModelSubdir mod\nBeginExtraFiles\nno file.txt\nEndExtraFiles\n"
             "BeginExtraDirs\nno folder\nEndExtraDirs",
             "BeginDDSAlg\nMaxIterations 2\nEndDDSAlg\n");
  RunResult r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string errors = Read("VorErrors0.txt");
  EXPECT_NE(errors.find("Unable to copy the folder |no folder| into the run folder |mod0|"),
            std::string::npos)
      << errors;
  EXPECT_NE(errors.find("Unable to copy the file |no file.txt| into the run folder |mod0|"),
            std::string::npos)
      << errors;
}

}  // namespace
