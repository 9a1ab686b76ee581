// Whole runs through the model evaluation: the exact record file, caching,
// the stop file, the sensitivity check, the categories handed to the
// preservation script, initial values drawn at random or extracted from the
// model input file, the warm start, and failed extractions.
//
// Programs used: "modelevaluation" evaluates listed sets; "levenberg-marquardt"
// with the SAWE objective builds the model (the sensitivity check runs inside
// construction) and then refuses cleanly; "dds" with UseInitialParamValues
// evaluates the initial values first.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::Count;
using vortest::Lines;
using vortest::RunFixture;
using vortest::RunResult;

const char* kTemplate = "a alpha\nb beta\n";

int CountLines(const std::string& text) {
  int n = 0;
  for (char c : text) n += (c == '\n');
  return n;
}

// Word k (from 0) of a record line.
std::string Word(const std::string& line, size_t k) {
  std::istringstream in(line);
  std::string w;
  for (size_t i = 0; i <= k; i++) {
    if (!(in >> w)) return "";
  }
  return w;
}

class EvaluationE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    CopyFixture("evalmodel");
    Write("model.tpl", kTemplate);
  }

  // The serial deliverable, or the parallel one with np processes.
  RunResult Run(int np = 0) const { return (np == 0) ? RunSerial() : RunMpi(np); }

  static std::string Input(const std::string& program, const std::string& objective,
                           const std::string& extra, const std::string& params) {
    return "ProgramType " + program + "\nObjectiveFunction " + objective +
           "\nModelExecutable ./evalmodel\n" + extra +
           "\nBeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n\nBeginParams\n" + params +
           "EndParams\n";
  }

  static std::string Sets(const std::vector<std::string>& sets) {
    std::string s = "BeginInitParams\n";
    for (const auto& set : sets) s += set + "\n";
    return s + "EndInitParams\n";
  }
};

// Observations of the fixture's output line "sim <2 alpha> <beta + 1> 7";
// o1 and o3 go into the record, the groups make the objective per-group.
const char* kObservations =
    "BeginObservations\n"
    "o1 4 1 model.out ; sim 0 2 ' ' yes A\n"
    "o2 3 0.5 model.out ; sim 0 3 ' ' no B\n"
    "o3 7 1 model.out ; sim 0 4 ' ' yes A\n"
    "EndObservations\n";

const char* kLogParams =
    "alpha 1 0.01 100 none log10 none\n"
    "beta 2 -10 10 none none none\n";

TEST_F(EvaluationE2E, RecordFileHoldsTheExactHeaderAndLinesOnBothDeliverables) {
  for (int np : {0, 1}) {
    if (np == 1 && !vortest::MpiAvailable()) continue;
    // An old record of another run is replaced.
    Write("VorModel0.txt", "old record\n1 2 3\n");
    Write("vorIn.txt", Input("modelevaluation", "wsse", "NumDigitsOfPrecision 3", kLogParams) +
                           kObservations + Sets({"1 2", "10 -2"}));
    RunResult r = Run(np);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Two observation groups, yet a single-objective program: the objective
    // column is there. Parameters appear in their output space.
    EXPECT_EQ(Read("VorModel0.txt"),
              "Run   obj.function   o1            o3            alpha         beta          \n"
              "1     4.000E+00  2.000000E+00  7.000000E+00  1.000000E+00  2.000000E+00  \n"
              "2     2.600E+02  2.000000E+01  7.000000E+00  1.000000E+01  -2.000000E+00  \n")
        << "np " << np;
    // The model received the untransformed values, in the precision asked for.
    EXPECT_EQ(Read("model.in"), "a 1.000E+01\nb -2.000E+00\n");
    EXPECT_EQ(CountLines(Read("runs.txt")), 2);
    std::remove(Path("runs.txt").c_str());
  }
}

TEST_F(EvaluationE2E, CacheFindsRecordedSetsInsideARunFolderAndPastMarkedColumns) {
  Write("vorIn.txt",
        Input("modelevaluation", "wsse", "ModelSubdir mod\nVorlaneCaching yes", kLogParams) +
            kObservations +
            Sets({"1 2", "10 -2", "1 2", "3 4", "10 -2", "1.23456789 2", "1.23456789 2"}));
  RunResult r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Only the new sets ran; a value that needs more than seven digits never
  // matches its record.
  EXPECT_EQ(Read("mod0/runs.txt"), "1 2 \n10 -2 \n3 4 \n1.23457 2 \n1.23457 2 \n");
  std::vector<std::string> lines = Lines(Read("VorModel0.txt"));
  ASSERT_EQ(lines.size(), 8u) << Read("VorModel0.txt");
  EXPECT_EQ(Word(lines[3], 1), Word(lines[1], 1));
  EXPECT_EQ(Word(lines[5], 1), Word(lines[2], 1));
  // A hit carries the observations of the evaluation it found, not those of
  // the evaluation before it.
  EXPECT_EQ(lines[3],
            "3     4.000000E+00  2.000000E+00  7.000000E+00  1.000000E+00  2.000000E+00  ");
  EXPECT_EQ(lines[5],
            "5     2.600000E+02  2.000000E+01  7.000000E+00  1.000000E+01  -2.000000E+00  ");
  EXPECT_FALSE(Exists("mod0/VorModel0.txt"));
}

TEST_F(EvaluationE2E, ResumedRecordWithoutTheObservationsOfASetRunsTheModelAgain) {
  // The earlier run's line holds the objective of the set but not the values
  // of its observations, which a caller reads after the evaluation.
  Write("VorModel0.txt",
        "Run   obj.function   alpha         beta          \n"
        "1     9.900000E+01  1.000000E+00  2.000000E+00  \n");
  Write("vorIn.txt",
        Input("modelevaluation", "wsse", "VorlaneWarmStart yes\nVorlaneCaching yes", kLogParams) +
            kObservations + Sets({"3 4", "1 2"}));
  RunResult r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Read("runs.txt"), "1 2 \n");
  std::vector<std::string> lines = Lines(Read("VorModel0.txt"));
  // The list resumes at its second set, the one recorded.
  ASSERT_EQ(lines.size(), 4u) << Read("VorModel0.txt");
  EXPECT_EQ(lines[3],
            "2     4.000000E+00  2.000000E+00  7.000000E+00  1.000000E+00  2.000000E+00  ");
}

// DDS starts at the optimum, never improves on it, and evaluates it once more
// at the end: a cache hit, after which the statistics read every observation.
TEST_F(EvaluationE2E, StatisticsAfterACacheHitUseTheValuesOfThatEvaluation) {
  const std::string obs =
      "BeginObservations\no1 4 1 model.out ; sim 0 2\no2 3 0.5 model.out ; sim 0 3\n"
      "o3 7 1 model.out ; sim 0 4\nEndObservations\n"
      "BeginDDSAlg\nMaxIterations 10\nUseInitialParamValues\nEndDDSAlg\n";
  const std::string params = "alpha 2 -10 10 none none none\nbeta 2 -10 10 none none none\n";
  std::string reports[2];
  for (int caching : {0, 1}) {
    Write("vorIn.txt",
          Input("dds", "wsse",
                std::string("RandomSeed 99\nVorlaneCaching ") + (caching ? "yes" : "no"), params) +
              obs);
    RunResult r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string report = Read("VorOutput0.txt");
    const size_t stats = report.find("Statistical Output");
    ASSERT_NE(stats, std::string::npos) << report;
    reports[caching] = report.substr(stats);
  }
  EXPECT_NE(Read("VorOutput0.txt").find("Cache Hits              : 1\n"), std::string::npos);
  EXPECT_NE(reports[1].find("Untransformed WSSE : 0.000000E+00"), std::string::npos) << reports[1];
  EXPECT_EQ(reports[1], reports[0]);
}

TEST_F(EvaluationE2E, StopFileWrittenByTheModelEndsTheRunAfterThatEvaluation) {
  for (int np : {0, 1}) {
    if (np == 1 && !vortest::MpiAvailable()) continue;
    std::remove(Path("VorQuit.txt").c_str());
    std::remove(Path("runs.txt").c_str());
    Write("stop_at.txt", "2\n");
    Write("vorIn.txt",
          Input("modelevaluation", "user", "", kLogParams) + Sets({"1 2", "2 2", "3 2", "4 2"}));
    RunResult r = Run(np);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(CountLines(Read("runs.txt")), 2) << "np " << np;
    const std::string record = Read("VorModel0.txt");
    EXPECT_EQ(CountLines(record), 3) << record;
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_EQ(Count(errors, "stop file detected, aborting program"), 1) << errors;
  }
}

// Three parameters, of which gamma reaches no observation, and a constant
// observation o3: the check costs six evaluations and takes both out.
const char* kSensParams =
    "alpha 1 0 10 none none none\n"
    "beta 2 0 10 none none none\n"
    "gamma 3 0 10 none none none\n";
const char* kSensObs =
    "BeginObservations\n"
    "o1 4 1 model.out ; sim 0 2\n"
    "o2 3 1 model.out ; sim 0 3\n"
    "o3 7 1 model.out ; sim 0 4\n"
    "EndObservations\n";

TEST_F(EvaluationE2E, SensitivityCheckAndCategoriesOfThePreservationScript) {
  Write("model.tpl", "a alpha\nb beta\nc gamma\n");
  WriteScript("keep.sh", "echo \"$@\" >> preserved.txt\n");
  for (const std::string folder : {"", "mod"}) {
    const std::string extra = "CheckSensitivities yes\nPreserveModelOutput keep.sh" +
                              (folder.empty() ? "" : "\nModelSubdir " + folder);
    Write("vorIn.txt", Input("levenberg-marquardt", "sawe", extra, kSensParams) + kSensObs);
    RunResult r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Levenberg-Marquardt algorithm can only be used for regression."),
              std::string::npos);

    // Upper then lower bound of each parameter, the others at their values.
    const std::string record = Read("VorModel0.txt");
    EXPECT_EQ(record,
              "Run   obj.function   alpha         beta          gamma         \n"
              "1     1.600000E+01  1.000000E+01  2.000000E+00  3.000000E+00  \n"
              "2     4.000000E+00  0.000000E+00  2.000000E+00  3.000000E+00  \n"
              "3     1.000000E+01  1.000000E+00  1.000000E+01  3.000000E+00  \n"
              "4     4.000000E+00  1.000000E+00  0.000000E+00  3.000000E+00  \n"
              "5     2.000000E+00  1.000000E+00  2.000000E+00  1.000000E+01  \n"
              "6     2.000000E+00  1.000000E+00  2.000000E+00  0.000000E+00  \n");
    // "best" only when strictly below every recorded objective, read from the
    // working folder also when the model runs in its run folder.
    const std::string kept = folder.empty() ? "preserved.txt" : folder + "0/preserved.txt";
    EXPECT_EQ(Read(kept),
              "0 0 1 best\n0 0 2 best\n0 0 3 other\n0 0 4 other\n0 0 5 best\n0 0 6 other\n")
        << "folder '" << folder << "'";
    std::remove(Path(kept).c_str());

    const std::string errors = Read("VorErrors0.txt");
    EXPECT_NE(errors.find("gamma appears to be insensitive and has been set to a constant value"),
              std::string::npos)
        << errors;
    EXPECT_NE(
        errors.find("o3 appears to be insensitive and has been excluded from the calibration"),
        std::string::npos)
        << errors;
    EXPECT_EQ(errors.find("alpha appears"), std::string::npos);
    EXPECT_EQ(errors.find("o1 appears"), std::string::npos);
  }
}

TEST_F(EvaluationE2E, RecordAfterTheSensitivityCheckStartsANewHeader) {
  Write("model.tpl", "a alpha\nb beta\nc gamma\n");
  Write("vorIn.txt", Input("modelevaluation", "wsse", "CheckSensitivities yes", kSensParams) +
                         kSensObs + Sets({"1 2"}));
  RunResult r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> lines = Lines(Read("VorModel0.txt"));
  ASSERT_EQ(lines.size(), 9u) << Read("VorModel0.txt");
  EXPECT_EQ(lines[7], "Run   obj.function   alpha         beta          ");
  // gamma is fixed at its mid-range, o3 no longer counts.
  EXPECT_EQ(lines[8], "7     4.000000E+00  1.000000E+00  2.000000E+00  ");
  EXPECT_EQ(Read("model.in"), "a 1.000000E+00\nb 2.000000E+00\nc 5.000000E+00\n");
}

TEST_F(EvaluationE2E, SeedAndNumberFileDriveRandomInitialValues) {
  // Two draws per random real parameter; the second one decides. Seed s
  // starts at entry s of the table.
  Write("VorRandomNumbers.txt", "3\n214748364\n1073741823\n429496729\n");
  const struct {
    int np;
    int seed;
    const char* alpha;
  } cases[] = {{0, 1, "2.000000E+00"}, {0, 0, "5.000000E+00"}, {1, 1, "2.000000E+00"}};
  for (const auto& c : cases) {
    if (c.np == 1 && !vortest::MpiAvailable()) continue;
    Write("vorIn.txt", Input("dds", "user", "RandomSeed " + std::to_string(c.seed),
                             "alpha random 0 10 none none none\nbeta 2 0 10 none none none\n") +
                           "BeginDDSAlg\nMaxIterations 2\nUseInitialParamValues\nEndDDSAlg\n");
    RunResult r = Run(c.np);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = Lines(Read("VorModel0.txt"));
    ASSERT_GE(lines.size(), 2u) << Read("VorModel0.txt");
    EXPECT_EQ(Word(lines[1], 2), c.alpha) << "seed " << c.seed << " np " << c.np;
    EXPECT_EQ(Word(lines[1], 3), "2.000000E+00");
  }
}

TEST_F(EvaluationE2E, ExtractedInitialValueComesFromTheModelInputFile) {
  Write("model.in", "a 3.25\nb 7\n");
  Write("vorIn.txt", Input("dds", "user", "",
                           "alpha extract 0 10 none none none\nbeta 2 0 10 none none none\n") +
                         "BeginDDSAlg\nMaxIterations 2\nUseInitialParamValues\nEndDDSAlg\n");
  RunResult r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::vector<std::string> lines = Lines(Read("VorModel0.txt"));
  ASSERT_GE(lines.size(), 2u);
  // (3.25 - 1)^2 + (2 - 2)^2
  EXPECT_EQ(lines[1], "1     5.062500E+00  3.250000E+00  2.000000E+00  ");
  EXPECT_EQ(Lines(Read("runs.txt"))[0], "3.25 2 ");
}

TEST_F(EvaluationE2E, WarmStartResumesTheBestRecordedValuesInTheirSearchSpace) {
  Write("VorModel0.txt",
        "Run   obj.function   alpha         beta          \n"
        "1     5.000000E+00  3.000000E+00  2.000000E+00  \n"
        "2     1.000000E+00  1.000000E+02  4.000000E+00  \n");
  Write("vorIn.txt", Input("dds", "user", "VorlaneWarmStart yes",
                           "alpha 1 0.01 1000 none log10 none\nbeta 2 0 10 none none none\n") +
                         "BeginDDSAlg\nMaxIterations 2\nEndDDSAlg\n");
  RunResult r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The model ran with 100, not with 10^100 clamped to the upper bound.
  EXPECT_EQ(Lines(Read("runs.txt"))[0], "100 4 ");
  std::vector<std::string> lines = Lines(Read("VorModel0.txt"));
  ASSERT_GE(lines.size(), 5u) << Read("VorModel0.txt");
  EXPECT_EQ(lines[2], "2     1.000000E+00  1.000000E+02  4.000000E+00  ");
  EXPECT_EQ(lines[3], "Run   obj.function   alpha         beta          ");
  // Numbering goes on from the last recorded run.
  EXPECT_EQ(lines[4], "3     9.805000E+03  1.000000E+02  4.000000E+00  ");
}

TEST_F(EvaluationE2E, RecordLineCutWhileItWasWrittenIsEndedAndNeverResumedFrom) {
  // The run before was killed while it wrote its second line: its beta lost
  // digits and the line its end.
  const std::string torn = "2     1.000000E-02  1.100000E+00  2.0";
  Write("VorModel0.txt",
        "Run   obj.function   alpha         beta          \n"
        "1     5.000000E+00  3.000000E+00  2.000000E+00  \n" +
            torn);
  Write("vorIn.txt", Input("dds", "user", "VorlaneWarmStart yes",
                           "alpha 1 0 10 none none none\nbeta 2 0 100 none none none\n") +
                         "BeginDDSAlg\nMaxIterations 2\nEndDDSAlg\n");
  RunResult r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // The search resumed from the last whole line.
  EXPECT_EQ(Lines(Read("runs.txt"))[0], "3 2 ");
  std::vector<std::string> lines = Lines(Read("VorModel0.txt"));
  ASSERT_GE(lines.size(), 5u) << Read("VorModel0.txt");
  EXPECT_EQ(lines[2], "cut: " + torn);
  EXPECT_EQ(lines[3], "Run   obj.function   alpha         beta          ");
  // Numbered on from the last whole line.
  EXPECT_EQ(lines[4], "2     4.000000E+00  3.000000E+00  2.000000E+00  ");

  // A later warm start, too, resumes from the best whole line, which is the
  // first run's best and not the ended line.
  std::string best;
  double bestObj = 1e300;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] < '0' || line[0] > '9') continue;
    if (std::stod(Word(line, 1)) < bestObj) {
      bestObj = std::stod(Word(line, 1));
      best = line;
    }
  }
  std::remove(Path("runs.txt").c_str());
  r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  char expected[64];
  std::snprintf(expected, sizeof(expected), "%g %g ", std::stod(Word(best, 2)),
                std::stod(Word(best, 3)));
  EXPECT_EQ(Lines(Read("runs.txt"))[0], expected) << Read("VorModel0.txt");
}

TEST_F(EvaluationE2E, FailedExtractionsNameTheFileAndTheObservation) {
  const struct {
    std::string script;
    std::string obs;
    std::vector<std::string> messages;
  } cases[] = {
      {"",
       "o1 1 1 out.txt ; VOR_NULL 0 1",
       {"Model output file |out.txt| (needed for observation o1) could not be read"}},
      {": > out.txt\n",
       "o1 1 1 out.txt ; VOR_NULL 0 1",
       {"extractValue(): output file |out.txt| is empty", "Name    : o1", "File    : out.txt"}},
      // No column 0 exists: refused where it is read, before any run.
      {"echo 1 2 > out.txt\n",
       "o1 1 1 out.txt ; VOR_NULL 0 0",
       {"Observation o1, column: |0| must be at least 1"}},
      {"echo 1 2 > out.txt\n",
       "o1 1 1 out.txt ; zzz 0 1",
       {"couldn't find |zzz|", "Keyword : zzz"}},
      {"echo 1 2 > out.txt\n",
       "o1 1 1 out.txt ; VOR_NULL 1 1",
       {"extractValue(): could not locate line", "Line    : 1"}},
  };
  for (const auto& c : cases) {
    // Also from inside a run folder the report lands in the working folder.
    for (const std::string folder : {"", "mod"}) {
      std::remove(Path("out.txt").c_str());
      std::remove(Path("VorModel0.txt").c_str());
      WriteScript("bad.sh", c.script);
      std::string input = Input("modelevaluation", "wsse",
                                folder.empty() ? "" : "ModelSubdir " + folder, kLogParams) +
                          "BeginObservations\n" + c.obs + "\nEndObservations\n" + Sets({"1 2"});
      input.replace(input.find("./evalmodel"), 11, "./bad.sh");
      Write("vorIn.txt", input);
      RunResult r = RunSerial();
      EXPECT_EQ(r.status, 1) << c.obs;
      const std::string errors = Read("VorErrors0.txt");
      for (const auto& m : c.messages) {
        EXPECT_NE(errors.find(m), std::string::npos) << m << " folder '" << folder << "'\n"
                                                     << errors;
      }
      EXPECT_FALSE(Exists("mod0/VorErrors0.txt"));
      // The failed evaluation left no record line.
      EXPECT_FALSE(Exists("VorModel0.txt"));
    }
  }

  // With a fill value the run goes on and the record shows it.
  WriteScript("bad.sh", "echo 1 2 > out.txt\n");
  std::string input = Input("modelevaluation", "wsse", "", kLogParams) +
                      "OnObsError -999\nBeginObservations\no1 1 1 out.txt ; zzz 0 1 ' ' yes\n"
                      "EndObservations\n" +
                      Sets({"1 2"});
  input.replace(input.find("./evalmodel"), 11, "./bad.sh");
  Write("vorIn.txt", input);
  RunResult r = RunSerial();
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Lines(Read("VorModel0.txt")).at(1),
            "1     1.000000E+06  -9.990000E+02  1.000000E+00  2.000000E+00  ");
}

TEST_F(EvaluationE2E, EveryProcessRecordsItsOwnEvaluationsInItsOwnRunFolder) {
  VOR_REQUIRE_MPI();
  Write("vorIn.txt", Input("modelevaluation", "user", "ModelSubdir mod", kLogParams) +
                         Sets({"1 2", "2 2", "3 2", "4 2"}));
  RunResult r = RunMpi(2);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Read("mod0/runs.txt"), "1 2 \n3 2 \n");
  EXPECT_EQ(Read("mod1/runs.txt"), "2 2 \n4 2 \n");
  EXPECT_EQ(Read("VorModel1.txt"),
            "Run   obj.function   alpha         beta          \n"
            "1     1.000000E+00  2.000000E+00  2.000000E+00  \n"
            "2     9.000000E+00  4.000000E+00  2.000000E+00  \n");
  EXPECT_EQ(CountLines(Read("VorModel0.txt")), 3);
}

}  // namespace
