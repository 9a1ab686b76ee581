// The settings of the population searches and the samplers, as a user gets
// them wrong: a value that is no number, not finite or outside what the
// setting can mean is refused (or defaulted) with one line naming the
// keyword and the value, a misspelled keyword is warned of, and a size the
// machine cannot hold ends the run with a clear error on every process.
#include <cstdio>
#include <string>
#include <vector>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::Quote;
using vortest::RunFixture;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

class PopulationSamplingSettingsE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    vortest::WriteDdsModel(*this);
  }

  // Three parameters observed at 1, 2 and 3 (weighted least squares, which
  // every program of these folders takes).
  void WriteInput(const std::string& program, const std::string& sections,
                  const std::string& extra = "") {
    Write("vorIn.txt",
          "ProgramType " + program +
              "\nObjectiveFunction wsse\nModelExecutable ./ddsmodel\nRandomSeed 2468\n" + extra +
              vortest::kAbcFilePairs + vortest::AbcParams(3, false, -4, 6) +
              vortest::DdsObservations({1, 2, 3}) + sections);
  }

  // The serial deliverable with its address space held to limitKb.
  vortest::RunResult RunSerialWithin(long limitKb) const {
    return RunCommand("sh -c " + Quote("ulimit -v " + std::to_string(limitKb) + " && exec " +
                                       Quote(vortest::SerialExe())));
  }

  vortest::RunResult RunMpiWithin(int np, long limitKb) const {
    const std::string mpirun = std::string("env OMPI_ALLOW_RUN_AS_ROOT=1 ") +
                               "OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 "
                               "OMPI_MCA_rmaps_base_oversubscribe=1 " +
                               Quote(VORLANE_MPIRUN) + " --oversubscribe -np " +
                               std::to_string(np) + " " + Quote(vortest::MpiExe());
    return RunCommand("sh -c " +
                      Quote("ulimit -v " + std::to_string(limitKb) + " && exec " + mpirun));
  }
};

TEST_F(PopulationSamplingSettingsE2E, InvalidValuesAreRefusedOrDefaultedByName) {
  struct Case {
    const char* program;
    std::string sections;
    int status;
    const char* message;  // in "VorErrors0.txt"
  };
  const std::string ga = "BeginGeneticAlg\nPopulationSize 4\nNumGenerations 1\n";
  const std::string pso = "BeginParticleSwarm\nSwarmSize 4\nNumGenerations 1\n";
  const Case cases[] = {
      {"geneticalgorithm", "BeginGeneticAlg\nPopulationSize nan\nEndGeneticAlg\n", 1,
       "PopulationSize: |nan| is not a finite number"},
      {"geneticalgorithm", "BeginGeneticAlg\nNumGenerations -5\nEndGeneticAlg\n", 1,
       "NumGenerations: |-5| must be at least 1. Invalid number of generations"},
      // ParallelMethod is read by the same table as the rest.
      {"binarygeneticalgorithm",
       ga + "ParallelMethod asynchronous\nMutationRate 1e999\nEndGeneticAlg\n", 1,
       "MutationRate: |1e999| is not a finite number"},
      {"geneticalgorithm", ga + "PopulationSise 5\nEndGeneticAlg\n", 0,
       "Unknown token: PopulationSise 5 (not a keyword of BeginGeneticAlg)"},
      {"geneticalgorithm", ga + "EndGeneticAlg\nBeginInitParams\n1 nan 3\nEndInitParams\n", 1,
       "vorIn.txt, BeginInitParams row 1, column 2 (bval): |nan| is not a finite number"},
      {"particleswarm", "BeginParticleSwarm\nSwarmSize abc\nEndParticleSwarm\n", 1,
       "SwarmSize: |abc| is not a number"},
      {"particleswarm", pso + "InertiaReductionRate 2\nEndParticleSwarm\n", 1,
       "InertiaReductionRate: |2| must lie between 0 and 1"},
      {"pso-gml", pso + "SocialParam -1\nEndParticleSwarm\n", 1,
       "SocialParam: |-1| must be at least 0"},
      {"particleswarm",
       pso + "EndParticleSwarm\nBeginInitParams\n1 2 3\n1 2 three\nEndInitParams\n", 1,
       "vorIn.txt, BeginInitParams row 2, column 3 (cval): |three| is not a number"},
      // The corrected size reaches the error report as well as "sce.out".
      {"shuffledcomplexevolution", "BeginSCEUA\nBudget 100\nNumPointsPerComplex -5\nEndSCEUA\n", 0,
       "NumPointsPerComplex: |-5| must lie between 2 and 1320 / NumComplexes; using 7"},
      {"shuffledcomplexevolution", "BeginSCEUA\nBudget 99999999999\nEndSCEUA\n", 1,
       "Budget: |99999999999| lies outside the range of an integer"},
      {"beers", "BeginBEERS\nNumSamples 0\nEndBEERS\n", 1, "NumSamples: |0| must be at least 1"},
      {"gridalgorithm", "BeginGridAlg\nDimensions 3 x 3\nEndGridAlg\n", 1,
       "Dimensions, value 2: |x| is not a whole number"},
      {"gridalgorithm", "BeginGridAlg\nDimensions 2 2 2\nEvalsPerIter 2.5\nEndGridAlg\n", 1,
       "EvalsPerIter: |2.5| is not a whole number"},
      {"glue", "BeginGLUE\nMaxSamples inf\nEndGLUE\n", 1,
       "MaxSamples: |inf| is not a finite number"},
      {"rejectionsampler", "BeginRejectionSampler\nMinWSSE 0\nEndRejectionSampler\n", 1,
       "MinWSSE: |0| must be greater than 0"},
      {"metropolissampler", "BeginMetropolisSampler\nTelescopeRate -5\nEndMetropolisSampler\n", 1,
       "TelescopeRate: |-5| must lie between 0 and 1"},
      {"smooth", "BeginSMOOTH\nSamplesPerIter 0\nEndSMOOTH\n", 1,
       "SamplesPerIter: |0| must be at least 1"},
      {"samplingalgorithm", "BeginSamplingAlg\nMaxEvaluations abc\nEndSamplingAlg\n", 1,
       "MaxEvaluations: |abc| is not a number"},
      {"samplingalgorithm",
       "BeginSamplingAlg\nMaxEvaluations 9\nMaxEvaluation 9\nEndSamplingAlg\n"
       "BeginInitParams\n1 2 3\nEndInitParams\n",
       0, "Unknown token: MaxEvaluation 9 (not a keyword of BeginSamplingAlg)"},
      {"samplingalgorithm",
       "BeginSamplingAlg\nMaxEvaluations 9\nEndSamplingAlg\nBeginInitParams\n1 2 "
       "x\nEndInitParams\n",
       1, "vorIn.txt, BeginInitParams row 1, column 3 (cval): |x| is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + "\n" + c.sections);
    std::remove(Path("ddsmodel.out").c_str());
    WriteInput(c.program, c.sections);
    auto r = RunSerial();
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_TRUE(Has(errors, c.message)) << errors;
    // A refused value ends the run before the model ever runs.
    if (c.status != 0) {
      EXPECT_FALSE(Exists("ddsmodel.out"));
    }
  }
}

// Every process reads the section, so every process's report holds the
// refusal; the asynchronous swarm has no start method of its own.
TEST_F(PopulationSamplingSettingsE2E, EveryProcessReportsTheRefusal) {
  VOR_REQUIRE_MPI();
  WriteInput("appso",
             "BeginAPPSO\nSwarmSize 4\nNumGenerations 1\nInitPopulationMethod lhs\n"
             "ConstrictionFactor 0\nEndAPPSO\n",
             "ModelSubdir run\n");
  auto r = RunMpi(2);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (const char* name : {"VorErrors0.txt", "VorErrors1.txt"}) {
    SCOPED_TRACE(name);
    const std::string errors = Read(name);
    EXPECT_TRUE(
        Has(errors, "Unknown token: InitPopulationMethod lhs (not a keyword of BeginAPPSO)"))
        << errors;
    EXPECT_TRUE(Has(errors, "ConstrictionFactor: |0| must be greater than 0")) << errors;
  }
}

// Sizes whose product passes the range of an int: (generations + 1) x
// population size is the evaluation budget that telescoping divides by.
TEST_F(PopulationSamplingSettingsE2E, LargeGenerationCountsNeedNoWrappedProduct) {
  // The convergence value ends the run after the first generation.
  WriteInput("geneticalgorithm",
             "BeginGeneticAlg\nPopulationSize 4\nNumGenerations 1000000000\nConvergenceVal 1e300\n"
             "EndGeneticAlg\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Has(Read("VorOutput0.txt"), "Max Generations         : 1000000000\n"));
}

// A population or swarm the machine cannot hold (the address space is held
// to a few gigabytes) ends with one clear error in every process's report.
TEST_F(PopulationSamplingSettingsE2E, SizesBeyondTheMemoryEndWithAClearError) {
#ifdef VORLANE_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve more address space than the limit allows";
#endif
  WriteInput("geneticalgorithm",
             "BeginGeneticAlg\nPopulationSize 99999999\nNumGenerations 1\nEndGeneticAlg\n");
  auto r = RunSerialWithin(2000000);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(Has(Read("VorErrors0.txt"),
                  "Not enough memory for a population of 99999999 members (PopulationSize)"))
      << Read("VorErrors0.txt");
  EXPECT_FALSE(Exists("ddsmodel.out"));

  if (!vortest::MpiAvailable()) return;
  WriteInput("particleswarm",
             "BeginParticleSwarm\nSwarmSize 99999999\nNumGenerations 1\nEndParticleSwarm\n",
             "ModelSubdir run\n");
  r = RunMpiWithin(2, 4000000);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  for (const char* name : {"VorErrors0.txt", "VorErrors1.txt"}) {
    EXPECT_TRUE(Has(Read(name), "Not enough memory for a swarm of 99999999 particles (SwarmSize)"))
        << name << "\n"
        << Read(name);
  }
}

}  // namespace
