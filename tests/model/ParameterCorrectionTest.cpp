// Parameter correction: the tolerance test, the section reader with its
// errors, and one correction run through a small shell program.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "GroupRun.h"
#include "model/ParameterCorrection.h"
#include "model/ResponseVarGroup.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"

namespace {

using vortest::GroupRun;
using vortest::kBodyDone;
using vortest::Note;
using vortest::WrittenBy;

class ParameterCorrectionTest : public GroupRun {};

// The order fixes the indexes used below: x is 0, y is 1, z is 2. Their bounds are 0 to 200, -1 to
// 1 and 0 to 10.
const char* kParams =
    "BeginParams\nx 100 0 200 none none none\ny 0 -1 1 none none none\n"
    "z 1 0 10 none none none\nEndParams\n";

// Passing either test is enough. 0 against 2e-6 fails, so the absolute limit is below 2e-6; 100
// against 100.00005 differs by more than that, 5e-5, and passes on its relative difference. At 1e9
// a gap of 50000 passes the same way.
TEST(ParameterCorrectionTolerance, AbsoluteOrRelative) {
  const struct {
    double a, b;
    bool equal;
  } cases[] = {
      {100.0, 100.00005, true},                                              // relative 5e-7
      {100.0, 100.02, false},                                                // relative 2e-4
      {0.0, 5e-7, true},                                                     // absolute
      {0.0, 2e-6, false},       {-3.0, -3.0, true}, {1e9, 1e9 + 5e4, true},  // relative 5e-5
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParameterCorrection::NearlyEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
    // Swapping the arguments must not change the answer.
    EXPECT_EQ(ParameterCorrection::NearlyEqual(c.b, c.a), c.equal) << c.b << " " << c.a;
  }
}

// The program's corrections: x moves too little to count, y and z (the value
// of x) leave their bounds and are clamped but counted, w names no parameter.
// The second run counts y and z again.
TEST_F(ParameterCorrectionTest, OneCorrectionRunsTheProgramAndMovesTheParameters) {
  // The script reads the values written into fix.in and hands x back as z, so z receives 100,
  // above its bound of 10, and y receives 7, above 1. The blank in the script's name puts the
  // quoting in the command line to use.
  Write("my fix.sh",
        "#!/bin/sh\n"
        "read x y z < fix.in\n"
        "echo 'x 100.00005' > fix.out\n"
        "printf 'y 7\\nz %s\\nw 3\\n' \"$x\" >> fix.out\n"
        "echo ran\n");
  chmod((dir / "my fix.sh").c_str(), 0755);
  // Named by the earlier Executable line; the later one replaces it, so this script must not run.
  Write("first.sh", "#!/bin/sh\necho wrong program\n");
  Write("fix.tpl", "x y z\n");
  const std::string input = std::string(kParams) +
                            "BeginParameterCorrection\n"
                            "Executable first.sh\n"
                            "Template fix.tpl\tfix.in\n"
                            "Executable  my fix.sh\n"
                            "EndParameterCorrection\n"
                            "BeginCorrections\n"
                            "x fix.out; x 0 2\ny fix.out; y 0 2\nz fix.out; z 0 2\n"
                            "w fix.out; w 0 2\n"
                            "EndCorrections\n";
  // Results leave the body through Note and are compared afterwards from notes.txt. kBodyDone is
  // the result of a body that reached its end, whereas the runs below that end themselves give 1.
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ParameterGroup params;
                           ParameterCorrection corr(&params);
                           Note(corr.GetExecCmd());
                           corr.Execute();
                           char line[200];
                           std::snprintf(line, sizeof(line), "%g %g %g %d",
                                         params.GetParamPtr(0)->GetEstVal(),
                                         params.GetParamPtr(1)->GetEstVal(),
                                         params.GetParamPtr(2)->GetEstVal(),
                                         corr.GetNumCorrections());
                           Note(line);
                           // The parameters already sit at 1 and 10, but the script proposes 7 and
                           // 100 again, so both count once more and the total goes from 2 to 4.
                           corr.Execute();
                           Note(WrittenBy([&](FILE* f) { corr.WriteMetrics(f); }));
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"),
            "'./my fix.sh' > VorParameterCorrectionOut.txt 2>&1\n"
            "100 1 10 2\n"
            "Total Parameter Corrections : 4\n\n");
  // These are the values written for the second run, after the first had moved y from 0 to 1 and z
  // from 1 to 10.
  EXPECT_EQ(Read("fix.in"), "1.000000E+02 1.000000E+00 1.000000E+01\n");
  // The program ran twice, but the > in the command truncates the file each time, so one line
  // remains.
  EXPECT_EQ(Read("VorParameterCorrectionOut.txt"), "ran\n");
}

// Without an Executable line, Execute still reads fix.out as it lies on disk. Moving z from 1 to 4
// stays within its bounds and counts as one correction.
TEST_F(ParameterCorrectionTest, WithoutAProgramTheExistingOutputIsRead) {
  Write("fix.out", "z 4\n");
  const std::string input = std::string(kParams) +
                            "BeginParameterCorrection\n# nothing to run\nEndParameterCorrection\n"
                            "BeginCorrections\nz fix.out; z 0 2\nEndCorrections\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ParameterGroup params;
                           ParameterCorrection corr(&params);
                           corr.Execute();
                           Note(std::to_string(params.GetParamPtr(2)->GetEstVal()) + " " +
                                std::to_string(corr.GetNumCorrections()));
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "4.000000 1\n");
}

TEST_F(ParameterCorrectionTest, MalformedSectionsEndTheRun) {
  // These files exist so that the cases naming them get past the lookup and end on the message
  // they are meant to show.
  Write("fix.sh", "#!/bin/sh\n");
  Write("fix.tpl", "x\n");
  const std::string tooShort = "ParameterCorrection() : Unexpected end of input";
  const struct {
    std::string section;
    std::string message;
  } cases[] = {
      {"BeginParameterCorrection\nExecutable none.sh\nEndParameterCorrection\n",
       "Parameter correction executable (|none.sh|) not found"},
      {"BeginParameterCorrection\nExecutable\nEndParameterCorrection\n", tooShort},
      {"BeginParameterCorrection\nTemplate\nEndParameterCorrection\n", tooShort},
      {"BeginParameterCorrection\nTemplate fix.tpl ;\nEndParameterCorrection\n", tooShort},
      // Without a separator the template name takes the whole line.
      {"BeginParameterCorrection\nTemplate fix.tpl fix.in\nEndParameterCorrection\n",
       "ParameterCorrection::CTOR(): missing separator (;) in file pair."},
      {"BeginParameterCorrection\nTemplate none.tpl ; none.in\nEndParameterCorrection\n",
       "couldn't open |none.tpl|"},
      {"BeginParameterCorrection\nExecutable fix.sh\n", "Missing token EndParameterCorrection"},
      {"EndParameterCorrection\n", "Missing token BeginParameterCorrection"},
      // Only a line that is exactly the end marker ends the section.
      {"BeginParameterCorrection\nExecutable fix.sh\nEndParameterCorrection now\n",
       "input ended unexpectedly"},
      {"BeginParameterCorrection\nEndParameterCorrection\nBeginCorrections\nx fix.out;\n"
       "EndCorrections\n",
       "ResponseVarGroup::InitFromFile() : Unexpected end of input"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    // The parameter section goes in front because the body builds ParameterGroup before the
    // correction.
    EXPECT_EQ(RunWithInput(std::string(kParams) + c.section,
                           []() {
                             ParameterGroup params;
                             ParameterCorrection corr(&params);
                           }),
              1);
    // This is a plain substring search, so bars and parentheses in the messages need no escaping.
    EXPECT_NE(Errors().find(c.message), std::string::npos) << Errors();
  }
}

}  // namespace
