// Whole runs of the genetic algorithms and the particle swarm on the fixture
// models: the optimum within the budget for every start design, serially
// and on three processes (blocks and the farm), the least-squares
// statistics, a warm start, SuperMUSE through the fake tasker, a stop, and
// the warnings and defaults of bad settings.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::Quote;
using vortest::RunFixture;

int NumRecords(const std::string& text) {
  int n = 0;
  for (const std::string& l : Lines(text)) n += (!l.empty() && l[0] >= '0' && l[0] <= '9') ? 1 : 0;
  return n;
}

// The value behind "label :" after the optimal-set heading of a report.
double OptimalValue(const std::string& report, const std::string& label) {
  const size_t at = report.find("Optimal Parameter Set");
  if (at == std::string::npos) return NAN;
  const size_t line = report.find(label, at);
  if (line == std::string::npos) return NAN;
  const size_t colon = report.find(':', line);
  return std::atof(report.c_str() + colon + 1);
}

struct Program {
  const char* type;
  const char* section;  // the program's settings section, budget included
  int size;             // members or particles
  int gens;             // generations after the first
};

// Binary genes step through whole numbers, where a neighbour may differ in
// every bit: that search needs a larger budget.
const Program kPrograms[] = {
    {"geneticalgorithm",
     "BeginGeneticAlg\nPopulationSize 12\nNumGenerations 25\nConvergenceVal -1\nEndGeneticAlg\n",
     12, 25},
    {"binarygeneticalgorithm",
     "BeginGeneticAlg\nPopulationSize 20\nNumGenerations 40\nConvergenceVal -1\nEndGeneticAlg\n",
     20, 40},
    {"particleswarm",
     "BeginParticleSwarm\nSwarmSize 12\nNumGenerations 25\nConvergenceVal -1\n"
     "EndParticleSwarm\n",
     12, 25},
};

class PopulationE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    vortest::WriteDdsModel(*this);
  }

  // The objective sum (v_i - (i + 1))^2 of the fixture, read by the user
  // objective; optimum 0 at (1, 2, 3).
  static std::string Input(const std::string& type, const std::string& section,
                           const std::string& extra = "") {
    return "ProgramType " + type +
           "\nObjectiveFunction user\nModelExecutable ./ddsmodel\nRandomSeed 2468\n" + extra +
           "\n" + vortest::kAbcFilePairs + vortest::AbcParams(3, false, -4, 6) + section;
  }

  static std::string WithMethod(const Program& p, const std::string& method) {
    std::string s = p.section;
    const std::string key =
        (std::string(p.type) == "particleswarm") ? "SwarmSize" : "PopulationSize";
    s.insert(s.find(key), "InitPopulationMethod " + method + "\n");
    return s;
  }

  void ExpectOptimum(const std::string& what, double tolerance) const {
    const std::string report = Read("VorOutput0.txt");
    EXPECT_LT(OptimalValue(report, "Objective Function"), tolerance) << what << report;
    EXPECT_NEAR(OptimalValue(report, "aval"), 1.0, 0.2) << what;
    EXPECT_NEAR(OptimalValue(report, "bval"), 2.0, 0.2) << what;
    EXPECT_NEAR(OptimalValue(report, "cval"), 3.0, 0.2) << what;
  }

  // Every start design of the program, serially or on three processes; the
  // listed row starts one member far off the optimum.
  void RunEveryStart(const Program& p, int np, const std::string& extra = "") {
    const char* methods[] = {"random", "quadtree", "lhs", "rows"};
    for (const char* m : methods) {
      SCOPED_TRACE(std::string(p.type) + " " + m + " np " + std::to_string(np));
      std::string section =
          (std::string(m) == "rows")
              ? std::string(p.section) + "BeginInitParams\n-4 4 -4\nEndInitParams\n"
              : WithMethod(p, m);
      Write("vorIn.txt", Input(p.type, section, (np > 1 ? "ModelSubdir run\n" : "") + extra));
      vortest::RunResult r = (np > 1) ? RunMpi(np) : RunSerial();
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      ExpectOptimum(m, 0.05);
      // Every generation's record and the final run at the best point.
      EXPECT_NE(Read("VorOutput0.txt").find("Actual Generations      : " + std::to_string(p.gens)),
                std::string::npos);
      if (np == 1) {
        EXPECT_EQ(NumRecords(Read("VorModel0.txt")), (p.gens + 1) * p.size + 1);
      }
    }
  }
};

TEST_F(PopulationE2E, RealCodedGAReachesTheOptimumFromEveryStart) {
  RunEveryStart(kPrograms[0], 1);
}

TEST_F(PopulationE2E, BinaryCodedGAReachesTheOptimumFromEveryStart) {
  RunEveryStart(kPrograms[1], 1);
  // Binary genes hand the model whole numbers.
  for (const std::string& l : Lines(Read("params.in"))) {
    double v = 0;
    ASSERT_EQ(std::sscanf(l.c_str() + 1, " %lf", &v), 1) << l;
    EXPECT_EQ(v, std::floor(v)) << l;
  }
}

TEST_F(PopulationE2E, ParticleSwarmReachesTheOptimumFromEveryStart) {
  RunEveryStart(kPrograms[2], 1);
}

TEST_F(PopulationE2E, ThreeProcessesInBlocksReachTheOptimum) {
  VOR_REQUIRE_MPI();
  for (const Program& p : kPrograms) RunEveryStart(p, 3);
}

TEST_F(PopulationE2E, TheFarmGivesEveryProcessTheSameFitness) {
  VOR_REQUIRE_MPI();
  for (int k = 0; k < 2; k++) {
    Program p = kPrograms[k];
    std::string section = p.section;
    section.insert(section.find("PopulationSize"), "ParallelMethod Asynchronous\n");
    p.section = section.c_str();
    RunEveryStart(p, 3);
    // The workers evaluated the members, every generation.
    EXPECT_GT(NumRecords(Read("VorModel1.txt")), p.gens + 1);
    EXPECT_GT(NumRecords(Read("VorModel2.txt")), p.gens + 1);
  }
}

// The same seed and budget give the same search on one and on three
// processes: process 0 alone draws and breeds.
TEST_F(PopulationE2E, BlocksOnThreeProcessesRepeatTheSerialSearch) {
  VOR_REQUIRE_MPI();
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.type);
    Write("vorIn.txt", Input(p.type, p.section, "ModelSubdir run\n"));
    ASSERT_EQ(RunSerial().status, 0);
    const double serial = OptimalValue(Read("VorOutput0.txt"), "Objective Function");
    ASSERT_EQ(RunMpi(3).status, 0);
    EXPECT_EQ(OptimalValue(Read("VorOutput0.txt"), "Objective Function"), serial);
  }
}

TEST_F(PopulationE2E, RunRecordShowsFitnessWhileTheOptimalSetShowsTheObjective) {
  Write("vorIn.txt", Input("geneticalgorithm", kPrograms[0].section));
  ASSERT_EQ(RunSerial().status, 0);
  const std::string report = Read("VorOutput0.txt");
  const double objective = OptimalValue(report, "Objective Function");
  EXPECT_GT(objective, 0.0);
  // The last generation's record line: generation 25 and minus the objective.
  std::string last;
  for (const std::string& l : Lines(report))
    if (l.rfind("25 ", 0) == 0) last = l;
  double fitness = 0.0;
  ASSERT_EQ(std::sscanf(last.c_str(), "25 %lf", &fitness), 1) << report;
  EXPECT_DOUBLE_EQ(fitness, -objective);
  EXPECT_NE(report.find("Real-coded Genetic Algorithm (RGA)"), std::string::npos);
  EXPECT_NE(report.find("Number of Elites        : 1\n"), std::string::npos);
  EXPECT_NE(report.find("aval         Mutations : "), std::string::npos);
}

TEST_F(PopulationE2E, LeastSquaresAppendsTheStatisticsSeriallyAndInParallel) {
  for (const Program& p : kPrograms) {
    for (int np : {1, 3}) {
      if (np > 1 && !vortest::MpiAvailable()) continue;
      SCOPED_TRACE(std::string(p.type) + " np " + std::to_string(np));
      Write("vorIn.txt",
            vortest::DdsLeastSquares(Input(p.type, p.section, "ModelSubdir run\n"), {1, 2, 3, 1}));
      vortest::RunResult r = (np > 1) ? RunMpi(np) : RunSerial();
      ASSERT_EQ(r.status, 0) << r.out << r.err;
      const std::string report = Read("VorOutput0.txt");
      const size_t optimal = report.find("Optimal Parameter Set");
      ASSERT_NE(optimal, std::string::npos);
      EXPECT_NE(report.find("Statistical Output", optimal), std::string::npos);
      EXPECT_LT(OptimalValue(report, "Objective Function"), 0.05);
    }
  }
}

TEST_F(PopulationE2E, WarmStartContinuesTheNumberingFromTheBestRecordedSet) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.type);
    std::remove(Path("VorModel0.txt").c_str());
    Write("vorIn.txt", Input(p.type, p.section));
    ASSERT_EQ(RunSerial().status, 0);
    const double first = OptimalValue(Read("VorOutput0.txt"), "Objective Function");
    Write("vorIn.txt", Input(p.type, p.section, "VorlaneWarmStart yes\n"));
    vortest::RunResult r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // The warm-started search keeps the recorded best (an elite or the
    // swarm's personal best), so it ends no worse.
    EXPECT_LE(OptimalValue(Read("VorOutput0.txt"), "Objective Function"), first);
    std::vector<std::string> lines = Lines(Read("VorModel0.txt"));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().rfind(std::to_string(2 * ((p.gens + 1) * p.size + 1)), 0), 0u)
        << lines.back();
  }
}

TEST_F(PopulationE2E, StopDuringTheSearchReportsTheBestSoFar) {
  Write("stop_at.txt", "30\n");
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.type);
    std::remove(Path("runs.txt").c_str());
    std::remove(Path("VorQuit.txt").c_str());
    Write("vorIn.txt", Input(p.type, p.section));
    vortest::RunResult r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    EXPECT_LT(OptimalValue(report, "Objective Function"), 40.0) << report;
    // The generation under way completes (its later members get the largest
    // objective) and the loop ends at the next one.
    EXPECT_LE(NumRecords(Read("VorModel0.txt")), 36);
  }
}

TEST_F(PopulationE2E, AGenerationAllAtItsBestOfZeroHasConverged) {
  // A median equal to a best value of 0 measured 0 / 0: the record and the
  // metrics showed NAN and no run could converge. Every member of a model
  // that returns 0 is at the best, so the search converges at once.
  WriteScript("zero.sh", "cat params.in > /dev/null\necho 'VOR_ObjFuncVal 0'\n");
  const char* sections[] = {
      "BeginGeneticAlg\nPopulationSize 6\nNumGenerations 5\nEndGeneticAlg\n",
      "BeginGeneticAlg\nPopulationSize 6\nNumGenerations 5\nEndGeneticAlg\n",
      "BeginParticleSwarm\nSwarmSize 6\nNumGenerations 5\nEndParticleSwarm\n"};
  for (int i = 0; i < 3; i++) {
    SCOPED_TRACE(kPrograms[i].type);
    std::string input = Input(kPrograms[i].type, sections[i]);
    input.replace(input.find("./ddsmodel"), 10, "./zero.sh");
    Write("vorIn.txt", input);
    auto r = RunSerial(120);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    EXPECT_EQ(report.find("NAN"), std::string::npos) << report;
    EXPECT_NE(report.find("Actual Convergence Val  : 0.000000E+00\n"), std::string::npos) << report;
    EXPECT_NE(report.find("Algorithm successfully converged on a solution\n"), std::string::npos);
  }
}

TEST_F(PopulationE2E, BadSettingsGetTheirWarningsAndDefaults) {
  struct Case {
    const char* type;
    const char* section;
    std::vector<std::string> messages;
    std::vector<std::string> report;
  } cases[] = {
      {"geneticalgorithm",
       "",
       {"Using default algorithm setup."},
       {"Population Size         : 50\n", "Max Generations         : 10\n",
        "Number of Elites        : 1\n"}},
      {"geneticalgorithm",
       "BeginGeneticAlg\nPopulationSize 4\nSurvivors 9\nNumGenerations 2\nEndGeneticAlg\n",
       {"Survivors (9) must lie between 0 and PopulationSize - 1; using 3"},
       {"Number of Elites        : 3\n"}},
      {"binarygeneticalgorithm",
       "BeginGeneticAlg\nPopulationSize 4\nSurvivors -2\nNumGenerations 2\nEndGeneticAlg\n",
       {"using 0"},
       {"Number of Elites        : 0\n"}},
      {"particleswarm",
       "BeginParticleSwarm\nSwarmSize 0\nNumGenerations 2\nBogusLine 3\n"
       "InertiaReductionRate linear\nEndParticleSwarm\n",
       {"SwarmSize (0) must be at least 1; using 20", "Unknown token: BogusLine 3"},
       {"Swarm Size              : 20\n", "Inertia Reduction Rate  : Linear reduction to zero\n",
        "Inertia Weight          : 1.20\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.section);
    Write("vorIn.txt", Input(c.type, c.section));
    vortest::RunResult r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const std::string& m : c.messages)
      EXPECT_NE(Read("VorErrors0.txt").find(m), std::string::npos) << Read("VorErrors0.txt");
    for (const std::string& l : c.report)
      EXPECT_NE(Read("VorOutput0.txt").find(l), std::string::npos) << l;
  }
}

TEST_F(PopulationE2E, RangeErrorsEndTheRun) {
  struct Case {
    const char* section;
    const char* message;
  } cases[] = {
      {"BeginGeneticAlg\nPopulationSize 0\nEndGeneticAlg\n", "Invalid population size"},
      {"BeginGeneticAlg\nMutationRate 1.5\nEndGeneticAlg\n", "Invalid mutation rate"},
      {"BeginGeneticAlg\nNumGenerations 0\nEndGeneticAlg\n", "Invalid number of generations"},
      {"BeginGeneticAlg\nPopulationSize 4\nEndGeneticAlg\nBeginInitParams\n1 2\nEndInitParams\n",
       "vorIn.txt, BeginInitParams row 1, column 3 (cval): no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    Write("vorIn.txt", Input("geneticalgorithm", c.section));
    vortest::RunResult r = RunSerial();
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(Read("VorErrors0.txt").find(c.message), std::string::npos) << Read("VorErrors0.txt");
  }
}

// More than 30 parameters: the quad tree's second level has more
// combinations than a count holds, so the members after the centre are
// drawn at random, with a warning.
TEST_F(PopulationE2E, WideQuadTreeStartFallsBackToRandomMembers) {
  std::string params = "BeginParams\n";
  std::string tpl;
  for (int i = 0; i < 31; i++) {
    params += "p" + std::to_string(i) + "x 0 -1 1 none none none\n";
    tpl += "v p" + std::to_string(i) + "x\n";
  }
  Write("params.tpl", tpl);
  Write("vorIn.txt",
        "ProgramType particleswarm\nObjectiveFunction user\nModelExecutable ./ddsmodel\n"
        "RandomSeed 11\nBeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\n" +
            params +
            "EndParams\nBeginParticleSwarm\nSwarmSize 3\nNumGenerations 1\n"
            "InitPopulationMethod quadtree\nEndParticleSwarm\n");
  vortest::RunResult r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(Read("VorErrors0.txt").find("Quad-tree start has no combination for particle 1"),
            std::string::npos)
      << Read("VorErrors0.txt");
  // The first run is the centre of the box.
  std::vector<std::string> lines = Lines(Read("VorModel0.txt"));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_NE(lines[1].find(" 0.000000E+00"), std::string::npos) << lines[1];
}

class PopulationSuperMuseE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    CopyFixture("analytic");
    Write("model.tpl", "linear aaa bbb ccc\n");
    Write("\\iemSetCmdEnvironment.bat", "@echo off\n");
    Write("SMuseScriptFile.txt", "echo \"linear $2 $4 $6\" > model.in\n../analytic\n");
    std::ifstream f(vortest::SourceDir() + "/tests/fixtures/faketasker.sh", std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    Write("faketasker.sh", ss.str(), true);
  }

  void WriteInput(const std::string& type, const std::string& section) {
    std::string obs;
    for (int i = 1; i <= 4; i++) {
      const double t = i;
      const std::string y = "y" + std::to_string(i);
      obs += y + " " + std::to_string(1.0 + 2.0 * t + 0.5 * t * t) + " 1 model.out ; " + y +
             " 0 2 ' ' no A\n";
    }
    Write("vorIn.txt", "ProgramType " + type +
                           "\nObjectiveFunction wsse\nModelExecutable ./analytic\nRandomSeed 77\n"
                           "SuperMUSE yes\nBeginSuperMUSE\nEndSuperMUSE\n"
                           "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n"
                           "BeginParams\naaa 0 -5 5 none none none\n"
                           "bbb 0 -5 5 none none none\nccc 0 -5 5 none none none\n"
                           "EndParams\nBeginObservations\n" +
                           obs + "EndObservations\n" + section);
  }

  vortest::RunResult RunWithTasker(const std::string& mode) const {
    const std::string script = "sh ./faketasker.sh " + mode + " & " + Quote(vortest::SerialExe()) +
                               "; status=$?; : > tasker.done; wait; exit $status";
    return RunCommand("sh -c " + Quote(script));
  }
};

TEST_F(PopulationSuperMuseE2E, EveryGenerationIsOneBatchOfTheTasker) {
  const Program* programs[] = {&kPrograms[0], &kPrograms[2]};
  for (const Program* p : programs) {
    SCOPED_TRACE(p->type);
    std::remove(Path("tasker.done").c_str());
    std::remove(Path("tasker.batches").c_str());
    WriteInput(p->type, p->section);
    vortest::RunResult r = RunWithTasker("complete");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Read("VorErrors0.txt").find("Reverting"), std::string::npos)
        << Read("VorErrors0.txt");
    // The initial generation and the later ones (the statistics add theirs).
    EXPECT_GE(std::stoi(Read("tasker.batches")), p->gens + 1);
    EXPECT_LT(OptimalValue(Read("VorOutput0.txt"), "Objective Function"), 5.0)
        << Read("VorOutput0.txt");
  }
}

TEST_F(PopulationSuperMuseE2E, AFailingTaskerRevertsToSerialEvaluation) {
  WriteInput("binarygeneticalgorithm", kPrograms[1].section);
  vortest::RunResult r = RunWithTasker("error");
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string errors = Read("VorErrors0.txt");
  EXPECT_NE(errors.find("Reverting to serial execution."), std::string::npos) << errors;
  // Once: the later generations run serially without asking again.
  EXPECT_EQ(errors.find("Reverting", errors.find("Reverting") + 1), std::string::npos);
  EXPECT_GE(NumRecords(Read("VorModel0.txt")), 41 * 20 + 1);
}

}  // namespace
