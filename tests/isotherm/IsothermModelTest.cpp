// The built-in model "Isotherm()" run in a child process inside a fresh
// folder: reading "IsothermIn.txt" (comments, line ends, sections, keys),
// the "IsothermOut.txt" it writes, and the failures that end the run.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "IsolatedRun.h"
#include "isotherm/BuiltInModels.h"
#include "isotherm/IsothermText.h"

namespace {

using vortest::IsolatedRun;
using vortest::kBodyDone;

class IsothermModelTest : public IsolatedRun {
 protected:
  // Runs the entry on the given input file; returns the exit status.
  int RunIsotherm(const std::string& input) {
    Write("IsothermIn.txt", input);
    return Run([] { Isotherm(0); });
  }
  bool Logged(const std::string& text) const {
    return Read("VorErrors0.txt").find(text) != std::string::npos;
  }
  // The value printed on the output's parameter line that starts with label.
  double OutValue(const std::string& label) const {
    const std::string out = Read("IsothermOut.txt");
    const size_t at = out.find("\n" + label + " ");
    if (at == std::string::npos) return NAN;
    return std::strtod(out.c_str() + at + label.size() + 2, nullptr);
  }
};

std::string Row(int i, double c, double q) {
  char line[128];
  std::snprintf(line, sizeof(line), "%-4d  %.16E  %.16E\n", i, c, q);
  return line;
}

TEST_F(IsothermModelTest, WritesTheOutputTable) {
  // Comments anywhere, carriage returns, empty lines and a label with blanks
  // around it; the lumped key gives Q0 = 2.0 / 0.5.
  const int rc = RunIsotherm(
      "# a sorption experiment\r\nIsothermType LangmuirIsotherm  # the kind\r\n\r\n"
      "BeginLangmuirIsotherm\r\nb*Q0 2.0 # lumped\r\nb 0.5\r\n#\r\nEndLangmuirIsotherm\r\n"
      "BeginConcentrations\r\n s1   0.25 ignored words\r\n\r\n# no row\r\ns2 3.0\r\n"
      "EndConcentrations\r\n");
  ASSERT_EQ(rc, kBodyDone) << Read("child.out");
  const auto q = [](double c) { return 4.0 * 0.5 * c / (1.0 + 0.5 * c); };
  EXPECT_EQ(Read("IsothermOut.txt"),
            "Isotherm Output File\n\nIsothermType Langmuir\nb*Q0 2.000000E+00\n"
            "b    5.000000E-01\nQ0   4.000000E+00\nNumObs 2\n\ni     Concentration  q\n" +
                Row(0, 0.25, q(0.25)) + Row(1, 3.0, q(3.0)));
}

TEST_F(IsothermModelTest, KeysAndSections) {
  const std::string rows = "BeginConcentrations\nc 1.0\nEndConcentrations\n";
  const struct {
    std::string input;
    std::string label;  // a parameter line of the output
    double value;
  } cases[] = {
      // The lumped key wins over Q0, in either order.
      {"IsothermType LangmuirIsotherm\nBeginLangmuirIsotherm\nQ0 9\nb 0.5\nb*Q0 2.0\n"
       "EndLangmuirIsotherm\n" +
           rows,
       "Q0  ", 4.0},
      {"IsothermType LangmuirIsotherm\nBeginLangmuirIsotherm\nb*Q0 2.0\nQ0 9\nb 0.5\n"
       "EndLangmuirIsotherm\n" +
           rows,
       "Q0  ", 4.0},
      // One lumped mark recomputes both pairs: Q02 given directly becomes 0.
      {"IsothermType DualLangmuirIsotherm\nBeginDualLangmuirIsotherm\nb1*Q01 3\nb1 1.5\n"
       "Q02 7\nb2 2\nEndDualLangmuirIsotherm\n" +
           rows,
       "Q02  ", 0.0},
      {"IsothermType DualLangmuirIsotherm\nBeginDualLangmuirIsotherm\nb1*Q01 3\nb1 1.5\n"
       "Q02 7\nb2 2\nEndDualLangmuirIsotherm\n" +
           rows,
       "Q01  ", 2.0},
      // A later line overrides an earlier one.
      {"IsothermType LinearIsotherm\nBeginLinearIsotherm\nKd 0.5\nKd 0.25\nEndLinearIsotherm\n" +
           rows,
       "Kd", 0.25},
      // An End marker with a blank after it (left by a comment) ends nothing:
      // the section runs on and the row labelled Kd2 sets Kd.
      {"IsothermType LinearIsotherm\nBeginLinearIsotherm\nKd 0.5\nEndLinearIsotherm # done\n"
       "BeginConcentrations\nKd2 3.0\nEndConcentrations\n",
       "Kd", 3.0},
      // Every key is tried on every line of the McCammon kind: one line sets A and B.
      {"IsothermType McCammonIsotherm\nBeginMcCammonIsotherm\nA_B 0.25\n"
       "EndMcCammonIsotherm\n" +
           rows,
       "B", 0.25},
  };
  for (const auto& k : cases) {
    ASSERT_EQ(RunIsotherm(k.input), kBodyDone) << k.input << Read("child.out");
    EXPECT_DOUBLE_EQ(OutValue(k.label), k.value) << k.input << Read("IsothermOut.txt");
  }
}

TEST_F(IsothermModelTest, NoRowsWritesAnEmptyTable) {
  ASSERT_EQ(RunIsotherm("IsothermType LinearIsotherm\nBeginLinearIsotherm\nKd 2\n"
                        "EndLinearIsotherm\nBeginConcentrations\nEndConcentrations\n"),
            kBodyDone);
  EXPECT_EQ(Read("IsothermOut.txt"),
            "Isotherm Output File\n\nIsothermType Linear\nKd 2.000000E+00\nNumObs 0\n\n"
            "i     Concentration  q\n");
}

TEST_F(IsothermModelTest, FailuresEndTheRun) {
  const struct {
    const char* input;  // null: no input file
    std::string logged;
    std::string printed;
  } cases[] = {
      {nullptr, "FILE I/O ERROR             : Isotherm() : empty or nonexistant input file",
       "Couldn't open file |IsothermIn.txt|\n"},
      {"", "FILE I/O ERROR             : Isotherm() : empty or nonexistant input file", ""},
      {"BeginLinearIsotherm\n",
       "BAD ARGUMENTS              : Isotherm() : Unspecified isotherm type", ""},
      // The type word is compared whole and with its case.
      {"IsothermType linearisotherm\n",
       "BAD ARGUMENTS              : Isotherm() : Unknown isotherm type, valid types are: \n"
       "                           : ********************************** \n"
       "                           :    BET_Isotherm \n",
       ""},
      {"IsothermType LinearIsothermX\n", "Isotherm() : Unknown isotherm type", ""},
      {"IsothermType LinearIsotherm\nBeginLinearIsotherm\nKd 2\nBeginConcentrations\n",
       "FILE I/O ERROR             : Isotherm() : could not initialize Isotherm",
       "The following tokens are missing:\nEndLinearIsotherm\nEndConcentrations\n"},
      {"IsothermType LinearIsotherm\nBeginLinearIsotherm\nKd 2\nEndLinearIsotherm\n"
       "BeginConcentrations\nc1 1.0\nc2 one\nEndConcentrations\n",
       "COULDN'T PARSE INPUT       : Isotherm() : concentration row 1 (|c2 one|) has no number",
       ""},
      // A value is a number, and a concentration one that can be measured.
      {"IsothermType LinearIsotherm\nBeginLinearIsotherm\nKd 0.5\nKd none\nEndLinearIsotherm\n"
       "BeginConcentrations\nc1 1.0\nEndConcentrations\n",
       "Isotherm() : Kd: |none| is not a number (in BeginLinearIsotherm of IsothermIn.txt)", ""},
      {"IsothermType BET_Isotherm\nBeginBET_Isotherm\nSw 0\nEndBET_Isotherm\n"
       "BeginConcentrations\nc1 1.0\nEndConcentrations\n",
       "Isotherm() : Sw: |0| must be greater than 0", ""},
      {"IsothermType LinearIsotherm\nBeginLinearIsotherm\nKd 2\nEndLinearIsotherm\n"
       "BeginConcentrations\nc1 1.0\nc2 -0.5\nEndConcentrations\n",
       "Isotherm() : concentration row 1 (|c2 -0.5|): concentration |-0.5| must be at least 0", ""},
      {"IsothermType LinearIsotherm\nBeginLinearIsotherm\nKd 2\nEndLinearIsotherm\n"
       "BeginConcentrations\nc1 nan\nEndConcentrations\n",
       "Isotherm() : concentration row 0 (|c1 nan|): concentration |nan| is not a finite number",
       ""},
  };
  for (const auto& k : cases) {
    std::remove((dir / "IsothermIn.txt").c_str());
    const int rc = (k.input == nullptr) ? Run([] { Isotherm(0); }) : RunIsotherm(k.input);
    EXPECT_EQ(rc, 1) << (k.input ? k.input : "(none)");
    EXPECT_TRUE(Logged(k.logged)) << Read("VorErrors0.txt");
    EXPECT_NE(Read("child.out").find(k.printed), std::string::npos) << Read("child.out");
    EXPECT_FALSE(Exists("IsothermOut.txt"));
  }
}

TEST_F(IsothermModelTest, AnOutputFileThatCannotBeCreatedEndsTheRun) {
  mkdir((dir / "IsothermOut.txt").c_str(), 0755);
  EXPECT_EQ(RunIsotherm("IsothermType LinearIsotherm\nBeginLinearIsotherm\nKd 2\n"
                        "EndLinearIsotherm\nBeginConcentrations\nc 1\nEndConcentrations\n"),
            1);
  EXPECT_TRUE(Logged("Isotherm(): couldn't open |IsothermOut.txt|")) << Read("VorErrors0.txt");
}

TEST_F(IsothermModelTest, LineBufferGrowsAndIsReleased) {
  const std::string longLine(3000, 'x');
  Write("a.txt", "ab\n" + longLine + "\n#c\n");
  ASSERT_EQ(Run([] {
              if (ISO_GetFileSize("a.txt") != 3007) _exit(3);
              std::vector<char> text = ISO_ReadText("a.txt");
              char* line = nullptr;
              const char* next = ISO_GetLine(ISO_GetLine(text.data(), &line), &line);
              if (std::string(line).size() != 3000 || *next != '\0') _exit(4);
              // The end of the text gives an empty line and stays put.
              if (ISO_GetLine(next, &line) != next || line[0] != '\0') _exit(5);
              if (ISO_GetFileSize(nullptr) != 0) _exit(6);
            }),
            kBodyDone);
}

}  // namespace
