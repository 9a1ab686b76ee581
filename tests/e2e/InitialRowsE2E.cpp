// The parameter sets of BeginInitParams have one reader for every program
// that takes them: the same bad row ends each run with the same line, naming
// the file, the row, the column with its parameter and the value.
#include <cmath>
#include <cstdio>
#include <string>

#include "RunFixture.h"

namespace {

using vortest::RunFixture;
using vortest::RunResult;

// Feeds the same malformed BeginInitParams rows to each listed program and expects exit status 1,
// the same message in process 0's error file and no model output. Input joins a table entry and
// the bad rows into a complete input file, and Run picks the serial or the MPI launch from the
// entry's process count. That count also decides whether the input names a ModelSubdir, so the two
// must agree.
struct Program {
  const char* type;     // ProgramType
  const char* section;  // its own section, kept small
  int processes;        // 1: serial; the master-worker programs need two
};

const Program kPrograms[] = {
    {"geneticalgorithm", "BeginGeneticAlg\nPopulationSize 4\nNumGenerations 2\nEndGeneticAlg\n", 1},
    {"binarygeneticalgorithm",
     "BeginGeneticAlg\nPopulationSize 4\nNumGenerations 2\nEndGeneticAlg\n", 1},
    {"particleswarm", "BeginParticleSwarm\nSwarmSize 4\nNumGenerations 2\nEndParticleSwarm\n", 1},
    {"pso-gml", "BeginParticleSwarm\nSwarmSize 4\nNumGenerations 2\nEndParticleSwarm\n", 1},
    {"samplingalgorithm", "BeginSamplingAlg\nMaxEvaluations 10\nEndSamplingAlg\n", 1},
    {"padds", "BeginPADDSAlg\nMaxIterations 10\nEndPADDSAlg\n", 1},
    {"jacobian", "", 1},
    {"hessian", "", 1},
    {"gradient", "", 1},
    {"modelevaluation", "", 1},
    {"paralleldds", "BeginParallelDDSAlg\nMaxIterations 10\nEndParallelDDSAlg\n", 2},
    {"ddsau",
     "Begin_DDSAU_Alg\nNumSearches 2\nMinItersPerSearch 5\nMaxItersPerSearch 6\n"
     "ParallelSearches yes\nEnd_DDSAU_Alg\n",
     2},
    {"appso", "BeginAPPSO\nSwarmSize 4\nNumGenerations 2\nEndAPPSO\n", 2},
};

class InitialRowsE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    CopyFixture("expdecay");
    Write("decay.tpl", "amp aaa\nrate kkk\n");
  }

  // rows goes in verbatim, so each row must bring its own newline; otherwise EndInitParams would
  // join the last row.
  static std::string Input(const Program& p, const std::string& rows) {
    std::string obs = "BeginObservations\n";
    for (int i = 1; i <= 8; i++) {
      char line[200];
      std::snprintf(line, sizeof(line), "y%d %.10g 1.0 decay.out ; y%d 0 2 ' ' no A\n", i,
                    5.0 * std::exp(-0.2 * i), i);
      obs += line;
    }
    return "ProgramType " + std::string(p.type) +
           "\nObjectiveFunction wsse\nModelExecutable ./expdecay\nRandomSeed 7\n" +
           (p.processes > 1 ? "ModelSubdir mod\n" : "") +
           "BeginFilePairs\ndecay.tpl ; decay.in\nEndFilePairs\n"
           "BeginParams\naaa 2 0.5 10 none none none\nkkk 1 0.05 2 none none none\nEndParams\n" +
           obs + "EndObservations\n" + p.section + "BeginInitParams\n" + rows + "EndInitParams\n";
  }

  RunResult Run(const Program& p) const {
    return (p.processes > 1) ? RunMpi(p.processes, 120) : RunSerial(120);
  }
};

TEST_F(InitialRowsE2E, EveryProgramRefusesTheSameBadRowWithTheSameLine) {
  struct Row {
    const char* rows;
    const char* message;
  };
  // Rows and columns count from 1, and column 2 is kkk because it stands second in BeginParams.
  // The first and third cases put a good row in front, so a reader that always reported row 1
  // would fail.
  const Row bad[] = {
      {"2 1\n3 abc\n", "vorIn.txt, BeginInitParams row 2, column 2 (kkk): |abc| is not a number"},
      {"2 nan\n", "vorIn.txt, BeginInitParams row 1, column 2 (kkk): |nan| is not a finite number"},
      {"2 1\n3\n", "vorIn.txt, BeginInitParams row 2, column 2 (kkk): no value"},
  };
  for (const Program& p : kPrograms) {
    // Without MPI the two-process entries are passed over, while the serial ones still run.
    if (p.processes > 1 && !vortest::MpiAvailable()) continue;
    for (const Row& row : bad) {
      SCOPED_TRACE(std::string(p.type) + ": " + row.rows);
      std::remove(Path("decay.out").c_str());
      // With ModelSubdir mod, process 0 works in mod0, so both places are cleared; a file left by
      // an earlier case would otherwise count as a model run.
      std::remove(Path("mod0/decay.out").c_str());
      Write("vorIn.txt", Input(p, row.rows));
      const RunResult r = Run(p);
      // 124 is the status of a timed-out run. ASSERT leaves the test at once, so a hanging program
      // does not cost the time limit again for each remaining case.
      ASSERT_NE(r.status, 124) << "timed out";
      EXPECT_EQ(r.status, 1) << r.out << r.err;
      const std::string errors = Read("VorErrors0.txt");
      EXPECT_NE(errors.find(row.message), std::string::npos) << errors;
      EXPECT_FALSE(Exists("decay.out") || Exists("mod0/decay.out")) << "the model ran";
    }
  }
}

}  // namespace
