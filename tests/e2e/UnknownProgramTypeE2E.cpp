// A ProgramType word that names no program keeps the default,
// Levenberg-Marquardt, but says so when the run starts and in the report,
// with the words that would have been understood.
#include <string>

#include "FixtureModels.h"
#include "RunFixture.h"

namespace {

using vortest::RunFixture;
using vortest::RunResult;

const std::string kValidWords =
    "Valid words: geneticalgorithm binarygeneticalgorithm shuffledcomplexevolution "
    "bisectionalgorithm samplingalgorithm particleswarm appso pso-gml simulatedannealing "
    "discretesimulatedannealing vanderbiltsimulatedannealing levenberg-marquardt gml-ms powell "
    "steepest-descent fletcher-reeves regressionstatistics jacobian hessian gradient "
    "modelevaluation gridalgorithm ddsau dds paralleldds discretedds glue rejectionsampler "
    "metropolissampler smooth padds parapadds beers\n";

class UnknownProgramTypeE2E : public RunFixture {};

TEST_F(UnknownProgramTypeE2E, DefaultRunsAndTheStartAndTheReportSaySo) {
  vortest::WriteFaultModel(*this);
  for (const bool parallel : {false, true}) {
    if (parallel && !vortest::MpiAvailable()) continue;
    SCOPED_TRACE(parallel ? "two processes" : "one process");
    Write(
        "vorIn.txt",
        "ProgramType Levenburg-Marquardt\nObjectiveFunction wsse\nModelExecutable ./faultmodel\n" +
            std::string(parallel ? "ModelSubdir mod\n" : "") + vortest::kAbcFilePairs +
            vortest::AbcParams() + vortest::FaultObservations());
    const RunResult r = parallel ? RunMpi(2) : RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string note =
        "ProgramType |Levenburg-Marquardt| is unknown: running Levenberg-Marquardt, the "
        "default. " +
        kValidWords;
    // On the console before the run's own output (and then in the setup);
    // the processes' outputs mix in no fixed order.
    ASSERT_NE(r.out.find(note), std::string::npos) << r.out;
    if (!parallel) {
      EXPECT_LT(r.out.find(note), r.out.find("Vorlane Setup")) << r.out;
    }
    // In every process's report, below the algorithm it names.
    for (int p = 0; p < (parallel ? 2 : 1); p++) {
      const std::string report = Read("VorOutput" + std::to_string(p) + ".txt");
      EXPECT_NE(report.find("Algorithm              : Levenberg-Marquardt\n" + note),
                std::string::npos)
          << report;
    }
    EXPECT_NE(Read("VorOutput0.txt").find("Optimal Parameter Set"), std::string::npos);
  }
}

}  // namespace
