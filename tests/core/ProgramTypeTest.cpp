/*
 * Checks how the ProgramType word of the input file becomes a program number, and what that number
 * then decides: the entry run by DispatchProgram and the multi-objective answer. The word table is
 * tested directly, the file reading and dispatch in child processes, because the program type,
 * error count and cached answers are process-wide. A child that returns kBodyDone ran its body to
 * the end; a fatal error ends it earlier with status 1. Path and clock helpers are checked in the
 * test process itself.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "IsolatedRun.h"
#include "app/Dispatch.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/ProgramType.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"

namespace {

using vortest::kBodyDone;

struct WordCase {
  const char* value;  // lower-cased, trimmed ProgramType value
  int number;
};

// Every word of the table, then the values whose outcome depends on the test
// order or on the kind of comparison.
const WordCase kWordCases[] = {
    {"geneticalgorithm", 1},
    {"binarygeneticalgorithm", 2},
    {"shuffledcomplexevolution", 27},
    {"bisectionalgorithm", 12},
    {"samplingalgorithm", 13},
    {"particleswarm", 6},
    {"appso", 36},
    {"pso-gml", 8},
    {"simulatedannealing", 3},
    {"discretesimulatedannealing", 4},
    {"vanderbiltsimulatedannealing", 5},
    {"levenberg-marquardt", 10},
    {"gml-ms", 21},
    {"powell", 11},
    {"steepest-descent", 14},
    {"fletcher-reeves", 15},
    {"regressionstatistics", 16},
    {"jacobian", 32},
    {"hessian", 33},
    {"gradient", 34},
    {"modelevaluation", 19},
    {"gridalgorithm", 18},
    {"ddsau", 41},
    {"dds", 20},
    {"paralleldds", 35},
    {"discretedds", 28},
    {"glue", 29},
    {"rejectionsampler", 30},
    {"metropolissampler", 31},
    {"smooth", 37},
    {"padds", 38},
    {"parapadds", 39},
    {"beers", 40},
    // prefix matches: the value may go on behind the word
    {"geneticalgorithmplus", 1},
    {"ddsxyz", 20},
    {"powellmethod", 11},
    // "particleswarm" anywhere in the value, before the prefix tests behind it
    {"myparticleswarm", 6},
    {"xparticleswarmy", 6},
    {"appso-particleswarm", 6},
    // only the first 16 characters of "metropolissampler" count
    {"metropolissample", 31},
    {"metropolissamplexx", 31},
    {"metropolissampl", 0},
    // no match
    {"parallelpadds", 0},
    {"", 0},
    {"pso", 0},
    {"annealing", 0},
};

TEST(ProgramTypeFromWord, MapsEveryTableWordInTestOrder) {
  // Since words match as prefixes, a longer word must be tested before a shorter one it begins
  // with: "ddsau" would give 20 instead of 41 if "dds" came first.
  for (const WordCase& c : kWordCases) EXPECT_EQ(ProgramTypeFromWord(c.value), c.number) << c.value;
  // A null word counts as no match and gives 0, like the empty one.
  EXPECT_EQ(ProgramTypeFromWord(nullptr), 0);
}

struct FileCase {
  const char* name;
  // Null stands for the over-long line that the test body builds.
  const char* input;  // content of vorIn.txt
  int type;
  // True where the reader falls back to type 10 and logs an error, which tells that fallback from
  // a file that really asks for 10.
  bool warned;
};

// ReadProgramType on a real input file; each case runs in a fresh child.
const FileCase kFileCases[] = {
    {"MixedCase", "ProgramType DdS\n", 20, false},
    {"DdsAuBeforeDds", "ProgramType DDSAU\n", 41, false},
    {"TabsAndBlanks", "ProgramType \t  ParticleSwarm   \n", 6, false},
    {"PsoGml", "ProgramType PSO-GML\n", 8, false},
    {"DiscreteAnnealing", "ProgramType DiscreteSimulatedAnnealing\n", 4, false},
    {"CommentInFirstColumnSkipped", "#ProgramType DDS\nProgramType GLUE\n", 29, false},
    {"BlankBeforeHashIsTaken", " #ProgramType DDS\nProgramType GLUE\n", 20, false},
    {"FirstLineDecides", "ProgramType Powell\nProgramType DDS\n", 11, false},
    {"InsideSectionAndLongerWord", "BeginX\nMyProgramTypeWord Hessian\nEndX\n", 33, false},
    {"NoFinalLineFeed", "RandomSeed 5\nProgramType BEERS", 40, false},
    {"LongFirstWord", nullptr, 20, false},  // built below
    {"NoKeyword", "RandomSeed 5\n", 10, true},
    {"NoValue", "ProgramType\n", 10, true},
    {"UnknownValue", "ProgramType ParallelPADDS\n", 10, true},
};

class ReadProgramTypeTest : public vortest::IsolatedRun,
                            public ::testing::WithParamInterface<FileCase> {};

// The keyword may stand anywhere in a line, even inside a longer word or a section, and the first
// line that holds it decides. A hash hides a line only in the first column, so " #ProgramType DDS"
// still gives 20.
TEST_P(ReadProgramTypeTest, ReadsTheKeywordOfTheInputFile) {
  const FileCase& c = GetParam();
  // The keyword sits in a first word of 13 + 400 characters, and the value DDS behind it must
  // still be found.
  std::string input =
      (c.input != nullptr) ? c.input : "xxProgramType" + std::string(400, 'x') + " DDS\n";
  Write("vorIn.txt", input);
  EXPECT_EQ(Run([&c] {
              std::snprintf(GetVorFileName(), TEXT_SIZE, "%s", "vorIn.txt");
              InitDataLine(GetVorFileName());
              const int type = ReadProgramType();
              EXPECT_EQ(type, c.type);
              // The type is not only returned but also stored for later callers.
              EXPECT_EQ(GetProgramType(), type);
              // The child starts without logged errors, so a count above 0 comes from this read.
              EXPECT_EQ(gNumErrors > 0, c.warned) << "warnings logged: " << gNumErrors;
            }),
            kBodyDone);
}

// The case names become part of the test names, so they must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(All, ReadProgramTypeTest, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase>& info) {
                           return std::string(info.param.name);
                         });

class ProgramTypeStateTest : public vortest::IsolatedRun {};

TEST_F(ProgramTypeStateTest, WarningsNameTheirCause) {
  Write("vorIn.txt", "ProgramType Nonsense\n");
  EXPECT_EQ(Run([] {
              std::snprintf(GetVorFileName(), TEXT_SIZE, "%s", "vorIn.txt");
              ReadProgramType();
              // A bad or missing type is no fatal error, so the child runs on and has to write the
              // report itself before the parent reads it.
              ReportErrors();
            }),
            kBodyDone);
  EXPECT_NE(Read("VorErrors0.txt")
                .find("FILE I/O ERROR             : Unknown program type, defaulting to "
                      "Levenberg-Marquardt \n"),
            std::string::npos);
  // The hash in the first column makes this a comment, so the file has no keyword at all; that
  // must give a different message from an unknown word.
  Write("vorIn.txt", "# nothing here\n");
  EXPECT_EQ(Run([] {
              std::snprintf(GetVorFileName(), TEXT_SIZE, "%s", "vorIn.txt");
              ReadProgramType();
              ReportErrors();
            }),
            kBodyDone);
  EXPECT_NE(Read("VorErrors0.txt")
                .find("FILE I/O ERROR             : No program type, defaulting to "
                      "Levenberg-Marquardt \n"),
            std::string::npos);
}

TEST_F(ProgramTypeStateTest, MultiObjectiveAnswerIsFixedAtFirstCall) {
  EXPECT_EQ(Run([] {
              SetProgramType(38);
              EXPECT_TRUE(AlgIsMultiObjective());
              SetProgramType(10);
              // Type 10 asked first would answer false; here the answer for 38 is kept. Callers
              // must therefore set the type before the first question.
              EXPECT_TRUE(AlgIsMultiObjective()) << "the first answer holds";
            }),
            kBodyDone);
  for (int type : {37, 39}) {
    // A new child for each type, since a kept answer would hide the second one.
    EXPECT_EQ(Run([type] {
                SetProgramType(type);
                EXPECT_TRUE(AlgIsMultiObjective()) << type;
              }),
              kBodyDone);
  }
  EXPECT_EQ(Run([] {
              SetProgramType(20);
              EXPECT_FALSE(AlgIsMultiObjective());
            }),
            kBodyDone);
}

TEST_F(ProgramTypeStateTest, ElapsedTimeStartsAtZero) {
  EXPECT_EQ(Run([] { EXPECT_EQ(GetElapsedTime(), 0); }), kBodyDone);
}

// Two entries that end differently on a missing input file: the sampling
// program fails building its model, the text conversion fails reading.
TEST_F(ProgramTypeStateTest, DispatchRunsTheEntryOfItsNumber) {
  // Number 13 is the sampling algorithm. Number 17 below has no word in the table above and is
  // reached here by number alone.
  EXPECT_EQ(Run([] { DispatchProgram(13, 0, nullptr); }), 1);
  EXPECT_NE(Read("VorErrors0.txt").find("GetInFileName()(): couldn't open |vorIn.txt|"),
            std::string::npos)
      << Read("VorErrors0.txt");
  // Looked up before the second run, so the text can only come from the first entry.
  EXPECT_EQ(Read("VorErrors0.txt").find("ConvertToASCII()"), std::string::npos);
  EXPECT_EQ(Run([] { DispatchProgram(17, 0, nullptr); }), 1);
  // The text conversion reads the (missing) main input file.
  EXPECT_NE(Read("VorErrors0.txt").find("ConvertToASCII()"), std::string::npos);
}

// The numbers 7, 9 and 22 to 26 are gaps in the word table; the others lie outside its range.
// Number 17 is a gap as well but has an entry, so it is left out here.
TEST_F(ProgramTypeStateTest, NumbersWithoutEntryRunNothing) {
  // Any entry would log an error or read the (missing) input file and end the child.
  for (int type : {-1, 0, 7, 9, 22, 23, 24, 25, 26, 42, 1000}) {
    EXPECT_EQ(Run([type] {
                DispatchProgram(type, 0, nullptr);
                EXPECT_EQ(gNumErrors, 0) << type;
              }),
              kBodyDone)
        << type;
    EXPECT_EQ(Read("child.out"), "") << type;
    EXPECT_FALSE(Exists("VorErrors0.txt")) << type;
  }
}

TEST(RunWideNames, ExePathIsCutToTheBuffer) {
  std::string longPath(400, 'p');
  SetVorExePath(longPath.c_str());
  // One place of the buffer is kept for the terminator. The shorter path set next must leave no
  // rest of the long one behind.
  EXPECT_EQ(std::string(GetVorExePath()), longPath.substr(0, TEXT_SIZE - 1));
  SetVorExePath("/opt/bin/VorlaneMPI");
  EXPECT_STREQ(GetVorExePath(), "/opt/bin/VorlaneMPI");
}

TEST(Clock, TicsAdvanceWithTheWallClock) {
  double t0 = GetElapsedTics();
  // More than 1e9 means the count is in seconds since the Unix epoch, not since the start of the
  // program.
  EXPECT_GT(t0, 1.0e9);
  EXPECT_GE(GetElapsedTics(), t0);
  // MyTime returns whole seconds, so one second of slack covers the lost fraction.
  EXPECT_GE(MyTime(), static_cast<long>(t0) - 1);
}

}  // namespace
