// Start-up, program-type dispatch, error report and exit status of both
// deliverables. The runs that end early start the sampling program on an
// input without a model: building the model ends the run on every process.
#include <string>

#include "RunFixture.h"

namespace {

using vortest::Count;
using vortest::RunFixture;
using vortest::RunResult;

std::string Header(int process, int total) {
  return "Vorlane Error Report for Processor " + std::to_string(process) + " \nA total of " +
         std::to_string(total) + " errors and/or warnings were reported\n";
}

std::string NotAvailable(const std::string& word) {
  return "BAD ARGUMENTS              : " + word + " is not available in this build \n";
}

const std::string kNoFilePairs =
    "FILE I/O ERROR             : Missing token BeginFilePairs in file vorIn.txt \n";

const std::string kNoType =
    "FILE I/O ERROR             : No program type, defaulting to Levenberg-Marquardt \n";
const std::string kUnknownType =
    "FILE I/O ERROR             : Unknown program type, defaulting to Levenberg-Marquardt \n";

class StartupE2E : public RunFixture {
 protected:
  // A complete run that ends normally: Levenberg-Marquardt refuses an
  // objective other than the weighted sum of squares and returns at once.
  void WriteRefusedRun() const {
    WriteScript("model.sh", "echo ok\n");
    Write("tpl.txt", "x = XVAL\n");
    Write("vorIn.txt",
          "ProgramType Levenberg-Marquardt\n"
          "ObjectiveFunction user\n"
          "ModelExecutable ./model.sh\n"
          "BeginFilePairs\ntpl.txt ; in.txt\nEndFilePairs\n"
          "BeginParams\nXVAL 1.0 0.0 2.0 none none none\nEndParams\n");
  }
};

TEST_F(StartupE2E, StopFileAndOldReportAreRemovedAtStart) {
  Write("vorIn.txt", "ProgramType SamplingAlgorithm\n");
  Write("VorQuit.txt", "");
  Write("VorErrors0.txt", "an old report\n");
  RunResult r = RunSerial();
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(Exists("VorQuit.txt"));
  std::string report = Header(0, 1) + kNoFilePairs;
  EXPECT_EQ(Read("VorErrors0.txt"), report);
  EXPECT_EQ(r.out.rfind("Starting up MPI required ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(" seconds\n" + report + "num CTORS: "), std::string::npos) << r.out;
}

const std::string kEmptyReport = "NO ERROR                   : No messages \n";

TEST_F(StartupE2E, NormalRunTimesStartAndShutDownAndEndsWithZero) {
  WriteRefusedRun();
  Write("VorQuit.txt", "");
  Write("VorErrors0.txt", "an old report\n");
  RunResult r = RunSerial();
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_FALSE(Exists("VorQuit.txt"));
  EXPECT_EQ(Read("VorErrors0.txt"), Header(0, 0) + kEmptyReport);
  size_t start = r.out.find("Starting up MPI required ");
  size_t refusal = r.out.find("Levenberg-Marquardt algorithm can only be used for regression.\n");
  size_t stop = r.out.find("Shutting down MPI required ");
  size_t report = r.out.find(Header(0, 0) + kEmptyReport + "num CTORS: ");
  EXPECT_EQ(start, 0u) << r.out;
  EXPECT_LT(start, refusal) << r.out;
  EXPECT_LT(refusal, stop) << r.out;
  EXPECT_LT(stop, report) << r.out;
  EXPECT_NE(report, std::string::npos) << r.out;
}

TEST_F(StartupE2E, NormalParallelRunWritesOneReportPerProcessAndEndsWithZero) {
  VOR_REQUIRE_MPI();
  WriteRefusedRun();
  Write("vorIn.txt", Read("vorIn.txt") + "ModelSubdir run\n");
  Write("VorQuit.txt", "");
  Write("VorErrors0.txt", "an old report\n");
  Write("VorErrors1.txt", "an old report\n");
  RunResult r = RunMpi(2);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_FALSE(Exists("VorQuit.txt"));
  // Each process's run folder is cleaned up (one line) at the end.
  for (int p = 0; p < 2; p++) {
    const std::string cleanup =
        "FILE CLEANUP               : Vorlane deleted run" + std::to_string(p) + "/model.sh \n";
    EXPECT_EQ(Read("VorErrors" + std::to_string(p) + ".txt"), Header(p, 1) + cleanup)
        << "process " << p;
    // Only the first line: the processes' printed reports may interleave.
    EXPECT_EQ(Count(r.out, "Vorlane Error Report for Processor " + std::to_string(p) + " \n"), 1)
        << r.out;
  }
  // Only process 0 times start-up and shut-down.
  EXPECT_EQ(Count(r.out, "Starting up MPI required "), 1) << r.out;
  EXPECT_EQ(Count(r.out, "Shutting down MPI required "), 1) << r.out;
}

struct RowCase {
  const char* value;  // as written in vorIn.txt
  const char* word;   // the table word that selects the entry
};

// One row per table word, written the way a user would; the interim error
// names the word of the entry that ran.
const RowCase kRows[] = {
    {"GeneticAlgorithm", "geneticalgorithm"},
    {"BinaryGeneticAlgorithm", "binarygeneticalgorithm"},
    {"ShuffledComplexEvolution", "shuffledcomplexevolution"},
    {"BisectionAlgorithm", "bisectionalgorithm"},
    {"SamplingAlgorithm", "samplingalgorithm"},
    {"ParticleSwarm", "particleswarm"},
    {"APPSO", "appso"},
    {"PSO-GML", "pso-gml"},
    {"SimulatedAnnealing", "simulatedannealing"},
    {"DiscreteSimulatedAnnealing", "discretesimulatedannealing"},
    {"VanderbiltSimulatedAnnealing", "vanderbiltsimulatedannealing"},
    {"Levenberg-Marquardt", "levenberg-marquardt"},
    {"GML-MS", "gml-ms"},
    {"Powell", "powell"},
    {"Steepest-Descent", "steepest-descent"},
    {"Fletcher-Reeves", "fletcher-reeves"},
    {"RegressionStatistics", "regressionstatistics"},
    {"Jacobian", "jacobian"},
    {"Hessian", "hessian"},
    {"Gradient", "gradient"},
    {"ModelEvaluation", "modelevaluation"},
    {"GridAlgorithm", "gridalgorithm"},
    {"DDSAU", "ddsau"},
    {"DDS", "dds"},
    {"ParallelDDS", "paralleldds"},
    {"DiscreteDDS", "discretedds"},
    {"GLUE", "glue"},
    {"RejectionSampler", "rejectionsampler"},
    {"MetropolisSampler", "metropolissampler"},
    {"SMOOTH", "smooth"},
    {"PADDS", "padds"},
    {"ParaPADDS", "parapadds"},
    {"BEERS", "beers"},
};

TEST_F(StartupE2E, EveryProgramWordRunsItsOwnEntry) {
  // An entry still interim names its own word; a built one must at least not
  // run another program's entry nor fall back to the default program.
  for (const RowCase& row : kRows) {
    Write("vorIn.txt", std::string("# a comment\nProgramType  ") + row.value + "\n");
    RunResult r = RunSerial();
    std::string report = Read("VorErrors0.txt");
    EXPECT_EQ(report.rfind("Vorlane Error Report for Processor 0 \n", 0), 0u) << row.value;
    EXPECT_EQ(report.find("program type, defaulting"), std::string::npos) << row.value;
    for (const RowCase& other : kRows) {
      if (std::string(other.word) == row.word) continue;
      EXPECT_EQ(report.find(NotAvailable(other.word)), std::string::npos)
          << row.value << " ran the entry of " << other.word;
    }
    if (report.find(" is not available in this build") != std::string::npos) {
      EXPECT_EQ(r.status, 1) << row.value;
      EXPECT_EQ(report, Header(0, 1) + NotAvailable(row.word)) << row.value;
    }
  }
}

struct WarningCase {
  const char* name;
  const char* input;
  std::string warning;
};

TEST_F(StartupE2E, MissingOrUnknownProgramTypeWarnsAndRunsLevenbergMarquardt) {
  const WarningCase cases[] = {
      {"no keyword", "RandomSeed 3\n", kNoType},
      {"commented keyword", "#ProgramType DDS\n", kNoType},
      {"unknown word", "ProgramType ParallelPADDS\n", kUnknownType},
      {"no value", "ProgramType\n", kUnknownType},
  };
  for (const WarningCase& c : cases) {
    Write("vorIn.txt", c.input);
    RunResult r = RunSerial();
    // Levenberg-Marquardt then needs a model, which this input lacks: the
    // warning is the first entry and a fatal error follows it.
    EXPECT_EQ(r.status, 1) << c.name;
    std::string report = Read("VorErrors0.txt");
    size_t entries = report.find("reported\n");
    ASSERT_NE(entries, std::string::npos) << c.name;
    EXPECT_EQ(report.substr(entries + 9, c.warning.size()), c.warning) << c.name;
    EXPECT_EQ(report.find("A total of 1 errors"), std::string::npos) << c.name;
  }
}

TEST_F(StartupE2E, MissingInputFileEndsTheRunOnce) {
  RunResult r = RunSerial();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("InitDataLine() : Couldn't open file |vorIn.txt|\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(Read("VorErrors0.txt"),
            Header(0, 1) +
                "FILE I/O ERROR             : GetInFileName()(): couldn't open |vorIn.txt|\n \n");
  EXPECT_EQ(Count(r.out, "Vorlane Error Report"), 1) << r.out;
  EXPECT_EQ(Count(r.out, "num CTORS"), 1) << r.out;
}

TEST_F(StartupE2E, TemporaryInputCopyIsGoneAfterTheRun) {
  Write("vorIn.txt",
        "ProgramType SamplingAlgorithm\n"
        "BeginSurrogateModels\nsomething\nEndSurrogateModels\n");
  RunResult r = RunSerial();
  EXPECT_EQ(r.status, 1);
  // The model is built from the temporary copy of the input file.
  EXPECT_EQ(Read("VorErrors0.txt"),
            Header(0, 1) +
                "FILE I/O ERROR             : Missing token BeginFilePairs in file "
                "VorTemp_00_00.txt \n");
  EXPECT_FALSE(Exists("VorTemp_00_00.txt"));
  EXPECT_TRUE(Exists("vorIn.txt"));
}

// The parallel runs below end on every process at the same point, so each
// process writes its report.
TEST_F(StartupE2E, ParallelRunWritesOneReportPerProcess) {
  VOR_REQUIRE_MPI();
  Write("vorIn.txt", "RandomSeed 3\nProgramType SamplingAlgorithm\n");
  Write("VorQuit.txt", "");
  Write("VorErrors0.txt", "an old report\n");
  Write("VorErrors1.txt", "an old report\n");
  RunResult r = RunMpi(2);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_FALSE(Exists("VorQuit.txt"));
  for (int p = 0; p < 2; p++) {
    EXPECT_EQ(Read("VorErrors" + std::to_string(p) + ".txt"), Header(p, 1) + kNoFilePairs)
        << "process " << p;
  }
  // Only process 0 times the start-up.
  EXPECT_EQ(Count(r.out, "Starting up MPI required "), 1) << r.out;
}

TEST_F(StartupE2E, ParallelRunDispatchesOnEveryProcess) {
  VOR_REQUIRE_MPI();
  Write("vorIn.txt", "ProgramType SamplingAlgorithm\n");
  RunResult r = RunMpi(3);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (int p = 0; p < 3; p++) {
    EXPECT_EQ(Read("VorErrors" + std::to_string(p) + ".txt"), Header(p, 1) + kNoFilePairs)
        << "process " << p;
  }
}

TEST_F(StartupE2E, ParallelRunWithoutInputFileEndsTheJobWithStatusOne) {
  VOR_REQUIRE_MPI();
  RunResult r = RunMpi(2);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  // Every process meets the missing file, so every process writes its report
  // before the job is taken down.
  for (int p = 0; p < 2; p++) {
    std::string name = "VorErrors" + std::to_string(p) + ".txt";
    ASSERT_TRUE(Exists(name)) << name;
    EXPECT_NE(Read(name).find("GetInFileName()(): couldn't open |vorIn.txt|"), std::string::npos);
  }
}

// Independent searches on four processes: each seeds its stream with the
// RandomSeed value plus its own process number and reports that seed.
TEST_F(StartupE2E, EachProcessSeedsWithTheInputSeedPlusItsNumber) {
  VOR_REQUIRE_MPI();
  CopyFixture("ddsmodel");
  Write("params.tpl", "a aval\n");
  Write("vorIn.txt",
        "ProgramType DDS\nObjectiveFunction user\nModelExecutable ./ddsmodel\n"
        "# RandomSeed 99\nRandomSeed 7\nModelSubdir run\n"
        "BeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\n"
        "BeginParams\naval 0 -5 5 none none none\nEndParams\n"
        "BeginDDSAlg\nMaxIterations 5\nEndDDSAlg\n");
  RunResult r = RunMpi(4);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (int p = 0; p < 4; p++) {
    EXPECT_NE(Read("VorOutput" + std::to_string(p) + ".txt")
                  .find("Seed for Random Nums.  : " + std::to_string(7 + p) + "\n"),
              std::string::npos)
        << "process " << p;
  }
}

}  // namespace
