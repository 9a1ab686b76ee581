// Whole runs of the grid search, GLUE, the rejection and Metropolis samplers,
// adaptive sampling and SMOOTH on the fixture model "ddsmodel" (its outputs are the parameter
// values, so the observations below make the objective a sum of squared
// distances). Fixed-number tables make the random draws known.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::RunFixture;

constexpr double kRandMax = 2147483647.0;

// Raw number whose draw puts a parameter with bounds [0, 10] at value v.
long Draw(double v) { return std::lround(v / 10.0 * kRandMax); }

std::string Table(const std::vector<long>& numbers) {
  std::string text = std::to_string(numbers.size()) + "\n";
  for (long n : numbers) text += std::to_string(n) + "\n";
  return text;
}

// Record lines of "VorModel%d.txt" (those that begin with a digit).
int NumRecords(const std::string& text) {
  int n = 0;
  for (const std::string& l : Lines(text)) n += (!l.empty() && l[0] >= '0' && l[0] <= '9') ? 1 : 0;
  return n;
}

// The lines of text from the first one that begins with from, up to (not
// including) the first later one that begins with to.
std::string Block(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  bool in = false;
  for (const std::string& l : Lines(text)) {
    if (!in && l.rfind(from, 0) == 0)
      in = true;
    else if (in && !to.empty() && l.rfind(to, 0) == 0)
      break;
    if (in) out += l + "\n";
  }
  return out;
}

class SamplingE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    CopyFixture("ddsmodel");
  }

  // One parameter a in [0, 10] observed at 0: the objective is a^2.
  void OneParameter(const std::string& program, const std::string& section) {
    Write("params.tpl", "a aval\n");
    Write("vorIn.txt", "ProgramType " + program + "\nObjectiveFunction wsse\nModelExecutable " +
                           m_Exe +
                           "\nModelSubdir mod\nRandomSeed 0\n"
                           "BeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\n"
                           "BeginParams\naval 5 0 10 none none none\nEndParams\n"
                           "BeginObservations\no1 0.0 1.0 ddsmodel.out ; Results 1 2\n"
                           "EndObservations\n" +
                           section);
  }

  // Two parameters observed at 1 and 2; groups gives each its own group.
  void TwoParameters(const std::string& program, const std::string& section,
                     const std::string& bounds, bool groups = false) {
    Write("params.tpl", "a aval\nb bval\n");
    Write("vorIn.txt",
          "ProgramType " + program + "\nObjectiveFunction wsse\nModelExecutable " + m_Exe +
              "\nModelSubdir mod\nRandomSeed 0\n"
              "BeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\n"
              "BeginParams\n" +
              bounds +
              "EndParams\nBeginObservations\n"
              "o1 1.0 1.0 ddsmodel.out ; Results 1 2 ' ' no " +
              (groups ? "A" : "G") + "\no2 2.0 1.0 ddsmodel.out ; Results 2 2 ' ' no " +
              (groups ? "B" : "G") + "\nEndObservations\n" + section);
  }

  // A model that also creates the stop file in the run's folder from its
  // second run in a process's own folder on.
  void StopAfterSecondRun() {
    WriteScript("stopmodel.sh",
                vortest::Quote(Path("ddsmodel").string()) +
                    "\nn=$(cat runs 2>/dev/null || echo 0)\nn=$((n + 1))\n"
                    "echo $n > runs\nif [ $n -ge 2 ]; then : > ../VorQuit.txt; fi\n");
    m_Exe = "./stopmodel.sh";
  }

  std::string m_Exe = "./ddsmodel";

  vortest::RunResult Run(int np) { return np == 0 ? RunSerial() : RunMpi(np); }
};

const char* kGridBounds = "aval 0 -1 3 none none none\nbval 0 0 4 none none none\n";

// A 5 by 5 grid in mini-grids of 7 holds the optimum (1, 2) exactly; every
// point is recorded once in grid order, and three processes give the same.
TEST_F(SamplingE2E, GridFindsTheOptimumOnItsPointsOnOneAndThreeProcesses) {
  TwoParameters("GridAlgorithm", "BeginGridAlg\nDimensions 5 5\nEvalsPerIter 7\nEndGridAlg\n",
                kGridBounds);
  std::string serialGrid, serialOptimum;
  for (int np : {0, 3}) {
    if (np > 0 && !vortest::MpiAvailable()) continue;
    SCOPED_TRACE("processes " + std::to_string(np));
    auto r = Run(np);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::vector<std::string> grid = Lines(Read("VorGrid0.csv"));
    ASSERT_EQ(grid.size(), 26u);
    EXPECT_EQ(grid[1], "0,8.000000E+00,-1.000000E+00,0.000000E+00");
    // The last parameter varies fastest.
    EXPECT_EQ(grid[2], "1,5.000000E+00,-1.000000E+00,1.000000E+00");
    EXPECT_EQ(grid[25], "24,8.000000E+00,3.000000E+00,4.000000E+00");
    const std::string report = Read("VorOutput0.txt");
    const std::string optimum = Block(report, "Optimal Parameter Set", "Algorithm Metrics");
    EXPECT_NE(optimum.find("Objective Function : 0.000000E+00\naval               : 1.000000E+00\n"
                           "bval               : 2.000000E+00"),
              std::string::npos)
        << optimum;
    EXPECT_NE(report.find("Max Iterations          : 4\nActual Iterations       : 4\n"
                          "Grid Size               : 25\nGrid Dimensions         : 5 by 5\n"
                          "Mini Grid Size          : 7\n"),
              std::string::npos)
        << report;
    // The statistics of the least-squares objective follow.
    EXPECT_NE(report.find("Statistical Output"), std::string::npos);
    if (np == 0) {
      serialGrid = Read("VorGrid0.csv");
      serialOptimum = optimum;
    } else {
      EXPECT_EQ(Read("VorGrid0.csv"), serialGrid);
      EXPECT_EQ(optimum, serialOptimum);
      EXPECT_NE(report.find("Total Evals             : 25\n"), std::string::npos);
      EXPECT_FALSE(Exists("VorGrid1.csv"));
    }
  }
}

// Refused and repaired grid settings.
TEST_F(SamplingE2E, GridSettingsOutOfRange) {
  // 100000 levels each: a grid beyond the 32-bit range is refused, not wrapped.
  TwoParameters("GridAlgorithm", "BeginGridAlg\nDimensions 100000 100000\nEndGridAlg\n",
                kGridBounds);
  auto r = RunSerial();
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(Read("VorErrors0.txt").find("GRID SIZE IS TOO LARGE"), std::string::npos)
      << Read("VorErrors0.txt");
  EXPECT_FALSE(Exists("VorGrid0.csv"));

  // A dimension of 1 becomes 2; an EvalsPerIter of 0 the default (10 per parameter).
  TwoParameters("GridAlgorithm", "BeginGridAlg\nDimensions 1 3\nEvalsPerIter 0\nEndGridAlg\n",
                kGridBounds);
  r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string errors = Read("VorErrors0.txt");
  EXPECT_NE(errors.find("Invalid grid dimension (1), defaulting to 2"), std::string::npos)
      << errors;
  EXPECT_NE(errors.find("Invalid EvalsPerIter (0), defaulting to 20"), std::string::npos) << errors;
  const std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("Grid Size               : 6\nGrid Dimensions         : 2 by 3\n"
                        "Mini Grid Size          : 6\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(Lines(Read("VorGrid0.csv")).size(), 7u);
}

// A warm-started run evaluates the recorded best on its own and still visits
// every grid point, the lower corner first.
TEST_F(SamplingE2E, GridWarmStartKeepsTheGridWhole) {
  TwoParameters("GridAlgorithm", "BeginGridAlg\nDimensions 3 3\nEndGridAlg\n", kGridBounds);
  ASSERT_EQ(RunSerial().status, 0);
  std::string input = Read("vorIn.txt");
  Write("vorIn.txt", "VorlaneWarmStart yes\n" + input);
  std::remove(Path("VorGrid0.csv").c_str());
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::vector<std::string> grid = Lines(Read("VorGrid0.csv"));
  ASSERT_EQ(grid.size(), 10u);
  EXPECT_EQ(grid[1], "0,8.000000E+00,-1.000000E+00,0.000000E+00");
}

// A stop file made by the second run ends the run after the first mini-grid
// (its later rows score the largest double without running), with the best
// point so far reported and status 0.
TEST_F(SamplingE2E, GridStopReportsTheBestSoFar) {
  StopAfterSecondRun();
  TwoParameters("GridAlgorithm", "BeginGridAlg\nDimensions 5 5\nEvalsPerIter 7\nEndGridAlg\n",
                kGridBounds);
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(NumRecords(Read("VorModel0.txt")), 2);
  EXPECT_EQ(Lines(Read("VorGrid0.csv")).size(), 8u);
  const std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("Actual Iterations       : 1\n"), std::string::npos) << report;
  // The better of the two runs, (-1, 1), is the optimum reported.
  EXPECT_NE(report.find("Objective Function : 5.000000E+00\naval               : -1.000000E+00\n"),
            std::string::npos)
      << report;
}

// Kept sets of a batch of known draws: threshold 1 on a^2, four wanted.
TEST_F(SamplingE2E, GlueKeepsTheBehaviouralSets) {
  Write("VorRandomNumbers.txt", Table({Draw(0.2), Draw(5), Draw(0.4), Draw(7), Draw(0.6), Draw(9),
                                       Draw(3), Draw(0.8), Draw(2), Draw(6)}));
  OneParameter("GLUE", "BeginGLUE\nSamplesPerIter 5\nNumBehavioral 4\nThreshold 1\nEndGLUE\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  // Three behavioural sets after the first batch, four after the second.
  EXPECT_NE(report.find("1     4.000000E-02  2.000000E-01  3.000000E+00\n"
                        "2     4.000000E-02  2.000000E-01  4.000000E+00\n\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Actual Num. Behavorial  : 4\nDesired Num. Behavorial : 4\n"),
            std::string::npos);
  EXPECT_NE(report.find("Serial Count            : 2\n"), std::string::npos);
  EXPECT_EQ(Block(report, "0     ", "Total Evals"),
            "0     4.000000E-02  2.000000E-01  \n1     1.600000E-01  4.000000E-01  \n"
            "2     3.600000E-01  6.000000E-01  \n3     6.400000E-01  8.000000E-01  \n");
  EXPECT_NE(Read("VorStatus0.txt").find("PercentComplete : 100.000000"), std::string::npos);
}

// On three processes each draws its own slice (process r starts the table at
// r): process 0 must gather every value with its parameter set. A value equal
// to a kept set goes behind it.
TEST_F(SamplingE2E, GlueGathersTheSlicesOfEveryProcess) {
  VOR_REQUIRE_MPI();
  Write("VorRandomNumbers.txt", Table({Draw(0.2), Draw(5), Draw(0.4), Draw(7), Draw(0.6), Draw(9),
                                       Draw(3), Draw(0.8), Draw(2), Draw(6)}));
  OneParameter("GLUE", "BeginGLUE\nSamplesPerIter 5\nNumBehavioral 4\nThreshold 1\nEndGLUE\n");
  auto r = RunMpi(3);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  // Batch 1 is 0.2, 5 | 5, 0.4 | 0.4; batch 2 is 0.4, 7 | 7, 0.6 | 7.
  EXPECT_EQ(Block(report, "0     ", "Total Evals"),
            "0     4.000000E-02  2.000000E-01  \n1     1.600000E-01  4.000000E-01  \n"
            "2     1.600000E-01  4.000000E-01  \n3     1.600000E-01  4.000000E-01  \n");
  // Slices of 2, 2 and 1 per batch; process 0 adds the final run.
  EXPECT_EQ(NumRecords(Read("VorModel0.txt")), 5);
  EXPECT_EQ(NumRecords(Read("VorModel1.txt")), 4);
  EXPECT_EQ(NumRecords(Read("VorModel2.txt")), 2);

  // Three per batch on four processes: the fourth has an empty slice but
  // takes part in every gather. Batches 0.2 | 5 | 0.4, 5 | 0.4 | 7, 0.4 | 7 | 0.6.
  for (int rank = 0; rank < 3; rank++)
    std::remove(Path("VorModel" + std::to_string(rank) + ".txt").c_str());
  OneParameter("GLUE", "BeginGLUE\nSamplesPerIter 3\nNumBehavioral 4\nThreshold 1\nEndGLUE\n");
  r = RunMpi(4);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string four = Read("VorOutput0.txt");
  EXPECT_EQ(Block(four, "0     ", "Total Evals"),
            "0     4.000000E-02  2.000000E-01  \n1     1.600000E-01  4.000000E-01  \n"
            "2     1.600000E-01  4.000000E-01  \n3     1.600000E-01  4.000000E-01  \n");
  EXPECT_NE(four.find("2.000000E+00\n2     4.000000E-02  2.000000E-01  3.000000E+00\n3     "),
            std::string::npos)
      << four;
  EXPECT_FALSE(Exists("VorModel3.txt"));
}

// Settings out of range fall back with a warning; a stop seen on every
// process after the first batch ends the run in order.
TEST_F(SamplingE2E, GlueDefaultsAndStop) {
  OneParameter("GLUE", "BeginGLUE\nMaxSamples 0\nNumBehavioral 0\nSamplesPerIter 2\nEndGLUE\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string errors = Read("VorErrors0.txt");
  EXPECT_NE(errors.find("Invalid GLUE setting. Defaulting to 100."), std::string::npos) << errors;
  EXPECT_NE(errors.find("Invalid GLUE setting. Defaulting to 10."), std::string::npos) << errors;
  // 100 samples in batches of 2: 50 batches (the threshold 1000 is reached
  // long before, since a^2 <= 100), or fewer once all ten are behavioural.
  EXPECT_NE(Read("VorOutput0.txt").find("Max Samples             : 100\n"), std::string::npos);

  if (!vortest::MpiAvailable()) return;
  StopAfterSecondRun();
  OneParameter("GLUE", "BeginGLUE\nSamplesPerIter 6\nThreshold 0\nEndGLUE\n");
  r = RunMpi(3);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  // One iteration in the run record: the header, its line and a blank.
  EXPECT_EQ(Lines(Block(report, "gen   best value", "Optimal Parameter Set")).size(), 3u) << report;
  EXPECT_NE(report.find("Optimal Parameter Set"), std::string::npos);
}

// Proposals 0.5 and 5 in every batch of two, each tested against 0.5. The
// rejection sampler's reference 0.1 rejects both (ratios e^-0.75, e^-12); the
// Metropolis sampler's reference is the last accepted value, so it accepts
// the first proposal of each batch. Process 0 draws alone, so three
// processes give the same samples.
TEST_F(SamplingE2E, SamplersAcceptKnownCountsOnOneAndThreeProcesses) {
  Write("VorRandomNumbers.txt", Table({Draw(0.5), Draw(5), Draw(5), Draw(5)}));
  const std::string settings =
      "SamplesPerIter 2\nNumDesired 3\nBurnInSamples 1\nMaxSamples 6\nMinWSSE 0.1\n"
      "LikelihoodType STEDINGER\n";
  OneParameter("RejectionSampler", "BeginRejectionSampler\n" + settings + "EndRejectionSampler\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("Actual Accepted Samples  : 0 (including burn-in)\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("no burn in samples were collected\n"), std::string::npos);
  EXPECT_NE(report.find("no accepted samples were collected\n"), std::string::npos);
  // The budget of 6 ends the run after three batches.
  EXPECT_NE(report.find("3     2.500000E-01  5.000000E-01  0.000000E+00\n\n"), std::string::npos);
  EXPECT_EQ(Read("VorErrors0.txt").find("Likelihood"), std::string::npos);

  OneParameter("MetropolisSampler",
               "BeginMetropolisSampler\n" + settings + "EndMetropolisSampler\n");
  std::string serial;
  for (int np : {0, 3}) {
    if (np > 0 && !vortest::MpiAvailable()) continue;
    SCOPED_TRACE("processes " + std::to_string(np));
    r = Run(np);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    report = Read("VorOutput0.txt");
    const std::string run = Block(report, "gen   best value", "Total Evals");
    EXPECT_NE(run.find("1     2.500000E-01  5.000000E-01  1.000000E+00\n"
                       "2     2.500000E-01  5.000000E-01  2.000000E+00\n"
                       "3     2.500000E-01  5.000000E-01  3.000000E+00\n\n"),
              std::string::npos)
        << run;
    EXPECT_NE(run.find("Actual Burn In Samples   : 1\n"
                       "Actual Accepted Samples  : 3 (including burn-in)\n"
                       "Actual Accepted Samples  : 2 (not including burn-in)\n"),
              std::string::npos);
    EXPECT_NE(run.find("0               2.500000E-01  5.000000E-01  \n"), std::string::npos);
    EXPECT_NE(run.find("2                2.500000E-01  5.000000E-01  \n"), std::string::npos);
    if (np == 0) {
      serial = run;
    } else {
      EXPECT_EQ(run, serial);
      // Batches of two on three processes: the third evaluates nothing.
      EXPECT_EQ(NumRecords(Read("VorModel0.txt")), 4);
      EXPECT_EQ(NumRecords(Read("VorModel1.txt")), 3);
    }
  }
}

// Sampler settings that are refused or not the WSSE objective.
TEST_F(SamplingE2E, SamplerSettingsAndObjective) {
  OneParameter("RejectionSampler",
               "BeginRejectionSampler\nSamplesPerIter 0\nBurnInSamples -1\nMaxSamples 5\n"
               "LikelihoodType other\nNoSuchSetting 1\nEndRejectionSampler\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string errors = Read("VorErrors0.txt");
  for (const char* text :
       {"Invalid setting. Defaulting to 10.", "Invalid setting. Defaulting to 0 (no burn in).",
        "Unknown Likelihood Type |other|, defaulting to Stedinger",
        "Unknown token: NoSuchSetting 1"}) {
    EXPECT_NE(errors.find(text), std::string::npos) << text << "\n" << errors;
  }
  // Budget 5 with batches of 10: one batch, every candidate accepted under
  // the default reference until ten are.
  EXPECT_NE(Read("VorOutput0.txt").find("Actual Accepted Samples  : 10 (including burn-in)\n"),
            std::string::npos);

  std::string input = Read("vorIn.txt");
  input.replace(input.find("ObjectiveFunction wsse"), 22, "ObjectiveFunction user");
  Write("vorIn.txt", input);
  r = RunSerial();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(
      r.out.find("Rejection Sampling algorithm can only be used with WSSE objective function."),
      std::string::npos);
}

// Two objectives (a^2, b^2): samples (1, 4.84), (1.96, 1.96), (2.89, 2.89)
// and again (1.96, 1.96). The third is dominated; the fourth replaces the
// equal second, which moves to the dominated list.
TEST_F(SamplingE2E, SmoothFilesSamplesIntoTheArchives) {
  Write("VorRandomNumbers.txt", Table({Draw(1), Draw(2.2), Draw(1.4), Draw(1.4), Draw(1.7),
                                       Draw(1.7), Draw(1.4), Draw(1.4)}));
  Write("params.tpl", "a aval\nb bval\n");
  Write("vorIn.txt",
        "ProgramType SMOOTH\nObjectiveFunction wsse\nModelExecutable ./ddsmodel\nRandomSeed 0\n"
        "BeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\n"
        "BeginParams\naval 5 0 10 none none none\nbval 5 0 10 none none none\nEndParams\n"
        "BeginObservations\no1 0.0 1.0 ddsmodel.out ; Results 1 2 ' ' no A\n"
        "o2 0.0 1.0 ddsmodel.out ; Results 2 2 ' ' no B\nEndObservations\n"
        "BeginSMOOTH\nSamplesPerIter 4\nNumIterations 1\nEndSMOOTH\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  EXPECT_EQ(Block(report, "Non-Dominated Solutions", "Number of Non"),
            "Non-Dominated Solutions\n"
            "WSSE(A     )  WSSE(B     )  aval          bval          \n"
            "1.960000E+00  1.960000E+00  1.400000E+00  1.400000E+00  \n"
            "1.000000E+00  4.840000E+00  1.000000E+00  2.200000E+00  \n\n"
            "Dominated Solutions\n"
            "WSSE(A     )  WSSE(B     )  aval          bval          \n"
            "1.960000E+00  1.960000E+00  1.400000E+00  1.400000E+00  \n"
            "2.890000E+00  2.890000E+00  1.700000E+00  1.700000E+00  \n\n");
  EXPECT_NE(report.find("Non-Dominated Solutions : 2\nDominated Solutions     : 2\n"),
            std::string::npos);
  EXPECT_EQ(NumRecords(Read("VorNonDomSolutions0.txt")), 2);

  // No iterations: empty archives.
  std::string input = Read("vorIn.txt");
  input.replace(input.find("NumIterations 1"), 15, "NumIterations 0");
  Write("vorIn.txt", input);
  r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(
      Read("VorOutput0.txt").find("Non-Dominated Solutions : 0\nDominated Solutions     : 0\n"),
      std::string::npos);
}

// Adaptive sampling: (1, 2) inside [0, 10] x [0, 10] within a budget of 200,
// on one process and on each of three independent ones, each of which ends
// with its own statistics.
TEST_F(SamplingE2E, AdaptiveSamplingReachesTheOptimumOnOneAndThreeProcesses) {
  TwoParameters("SamplingAlgorithm", "BeginSamplingAlg\nMaxEvaluations 200\nEndSamplingAlg\n",
                "aval 5 0 10 none none none\nbval 5 0 10 none none none\n");
  for (int np : {0, 3}) {
    if (np > 0 && !vortest::MpiAvailable()) continue;
    SCOPED_TRACE("processes " + std::to_string(np));
    auto r = Run(np);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (int p = 0; p < std::max(np, 1); p++) {
      SCOPED_TRACE("process " + std::to_string(p));
      const std::string report = Read("VorOutput" + std::to_string(p) + ".txt");
      const std::string optimum = Block(report, "Optimal Parameter Set", "Algorithm Metrics");
      double f = 1.0, a = 0.0, b = 0.0;
      ASSERT_EQ(std::sscanf(optimum.c_str(),
                            "Optimal Parameter Set\nObjective Function : %lf\naval "
                            "               : %lf\nbval               : %lf",
                            &f, &a, &b),
                3)
          << optimum;
      EXPECT_LT(f, 0.01);
      EXPECT_NEAR(a, 1.0, 0.1);
      EXPECT_NEAR(b, 2.0, 0.1);
      // 200 = 14 x 14 + 4: a first batch of 18, then 13 batches of 14.
      EXPECT_NE(report.find("Max Evaluations      : 200\nIterations           : 14\n"
                            "Samples per Iter     : 14\nUser Defined Samples : 0\n"
                            "Extra Samples        : 4\nAlgorithm Evals      : 200\n"),
                std::string::npos)
          << report;
      EXPECT_EQ(vortest::Count(report, "Statistical Output"), 1);
    }
  }
}

// Budget 4: a Latin hypercube batch of two over a in [0, 10] (strata
// [0, 5] and [5, 10] drawn at 2 and 8), then one batch of two steps around
// the best. The first steps up (weight 0.5 above 0.3) by 0.1 x 4 x 2 to 2.8;
// the second steps down (0.5 below 0.6) by 0.5 x 1 x 2 to 1, the new best,
// which halves the step size and turns the weight downwards.
TEST_F(SamplingE2E, AdaptiveSamplingStepsFromKnownDraws) {
  Write("VorRandomNumbers.txt",
        Table({Draw(4), Draw(6), 0, 0, Draw(3), Draw(1), Draw(6), Draw(5)}));
  OneParameter("SamplingAlgorithm", "BeginSamplingAlg\nMaxEvaluations 4\nEndSamplingAlg\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  EXPECT_EQ(Block(report, "Vorlane Run Record", "Optimal Parameter Set"),
            "Vorlane Run Record\n"
            "iter  obj. function  aval          relative change\n"
            "0     4.000000E+00  2.000000E+00  1.000000E+02\n"
            "1     1.000000E+00  1.000000E+00  7.500000E+01\n\n");
  EXPECT_NE(report.find("Optimal Parameter Set\nObjective Function : 1.000000E+00\n"
                        "aval               : 1.000000E+00\n"),
            std::string::npos);
  EXPECT_NE(report.find("Iterations           : 2\nSamples per Iter     : 2\n"
                        "User Defined Samples : 0\nExtra Samples        : 0\n"
                        "Algorithm Evals      : 4\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("Parameter Standard Deviations (final estimate)\n"
                        "aval           : 5.000000E-01\n\n"
                        "Parameter Forward Weights (at final iteration)\n"
                        "aval           : 0.000000E+00\n"),
            std::string::npos)
      << report;
  // Every sample in order of evaluation, then the best once more.
  const std::vector<std::string> runs = Lines(Read("VorModel0.txt"));
  ASSERT_GE(runs.size(), 6u);
  EXPECT_EQ(runs[1], "1     4.000000E+00  2.000000E+00  ");
  EXPECT_EQ(runs[2], "2     6.400000E+01  8.000000E+00  ");
  EXPECT_EQ(runs[3], "3     7.840000E+00  2.800000E+00  ");
  EXPECT_EQ(runs[4], "4     1.000000E+00  1.000000E+00  ");
  EXPECT_EQ(runs[5], "5     1.000000E+00  1.000000E+00  ");
}

// Four user rows of 100 evaluations leave 96 = 9 x 10 + 6: the rows, a
// Latin hypercube batch of 6 and eight batches of 10. The rows are
// filed at their objective: the best of them (the second) heads the record
// of the user stage, not the first.
TEST_F(SamplingE2E, AdaptiveSamplingFilesUserRowsAtTheirObjective) {
  OneParameter("SamplingAlgorithm",
               "BeginSamplingAlg\nMaxEvaluations 100\nEndSamplingAlg\n"
               "BeginInitParams\n8\n0.5\n3\n6\nEndInitParams\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("\n-1    2.500000E-01  5.000000E-01  1.000000E+02\n"), std::string::npos)
      << report;
  EXPECT_NE(report.find("Max Evaluations      : 100\nIterations           : 9\n"
                        "Samples per Iter     : 10\nUser Defined Samples : 4\n"
                        "Extra Samples        : 6\nAlgorithm Evals      : 90\n"),
            std::string::npos)
      << report;
  const std::vector<std::string> runs = Lines(Read("VorModel0.txt"));
  ASSERT_GE(runs.size(), 5u);
  EXPECT_EQ(runs[2], "2     2.500000E-01  5.000000E-01  ");

  // Only user rows fit: no Latin hypercube batch and no steps; the best row
  // is the optimal set.
  Write("vorIn.txt",
        Read("vorIn.txt")
            .replace(Read("vorIn.txt").find("MaxEvaluations 100"), 18, "MaxEvaluations 3"));
  r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string small = Read("VorOutput0.txt");
  EXPECT_NE(small.find("Optimal Parameter Set\nObjective Function : 2.500000E-01\n"
                       "aval               : 5.000000E-01\n"),
            std::string::npos)
      << small;
  EXPECT_NE(small.find("Algorithm Evals      : 4\n"), std::string::npos) << small;
}

// Settings: no section (defaults with a warning) and a budget below 1.
TEST_F(SamplingE2E, AdaptiveSamplingSettings) {
  const struct {
    const char* section;
    const char* metrics;
    bool warned;
  } cases[] = {
      {"", "Max Evaluations      : 100\nIterations           : 10\n", true},
      {"BeginSamplingAlg\nMaxEvaluations 0\nEndSamplingAlg\n",
       "Max Evaluations      : 1\nIterations           : 1\nSamples per Iter     : 1\n"
       "User Defined Samples : 0\nExtra Samples        : 0\nAlgorithm Evals      : 1\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    OneParameter("SamplingAlgorithm", c.section);
    auto r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(Read("VorOutput0.txt").find(c.metrics), std::string::npos) << Read("VorOutput0.txt");
    EXPECT_EQ(Read("VorErrors0.txt").find("Using default algorithm setup.") != std::string::npos,
              c.warned);
  }
}

// A stop during the Latin hypercube batch: no batch of steps follows, the
// run reports the best point evaluated before the stop and ends with 0.
TEST_F(SamplingE2E, AdaptiveSamplingStopReportsTheBestSoFar) {
  StopAfterSecondRun();
  // Strata of width 10 / 3 drawn at their 30%: 1, 4.33 and 7.67, in order.
  Write("VorRandomNumbers.txt", Table({Draw(3), Draw(3), Draw(3), 0, 0, 0}));
  OneParameter("SamplingAlgorithm", "BeginSamplingAlg\nMaxEvaluations 9\nEndSamplingAlg\n");
  auto r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string report = Read("VorOutput0.txt");
  EXPECT_EQ(Block(report, "Optimal Parameter Set", "Algorithm Metrics"),
            "Optimal Parameter Set\nObjective Function : 1.000000E+00\n"
            "aval               : 1.000000E+00\n\n");
  EXPECT_NE(report.find("Iterations           : 1\n"), std::string::npos) << report;
  EXPECT_EQ(Read("mod0/runs"), "2\n");
}

}  // namespace
