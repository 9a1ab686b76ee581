// Value texts in templates: the one-pass substitution, the template and name
// checks at start-up and the extraction of a value from a model input file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "GroupRun.h"
#include "parameters/FilePair.h"
#include "parameters/ParameterGroup.h"

namespace {

using vortest::GroupRun;
using vortest::kBodyDone;
using vortest::Note;
using Subs = std::vector<std::pair<std::string, std::string>>;

TEST(SubstituteNamesTest, WrittenValueTextsAreNotScannedAgain) {
  // "E" would otherwise be replaced inside the exponent of X's value.
  EXPECT_EQ(SubstituteNames("x=X e=E\n", {{"X", "1.000000E+00"}, {"E", "2.000000E+00"}}),
            "x=1.000000E+00 e=2.000000E+00\n");
  // A value text that holds a later name stays as written.
  EXPECT_EQ(SubstituteNames("A B", {{"A", "B"}, {"B", "7"}}), "B 7");
}

// Names are matched as plain text without regard to word boundaries, and an empty value simply
// deletes the name.
TEST(SubstituteNamesTest, PlainTextReplacementOfEveryOccurrence) {
  const Subs subs = {{"K1", "5"}, {"rate", ""}};
  // K10 becomes 5 followed by the untouched 0, and K1max becomes 5max. This is why names that
  // contain one another have to be caught at start-up by CheckMnemonics.
  EXPECT_EQ(SubstituteNames("K1 K10 K1max rate;rate", subs), "5 50 5max ;");
  EXPECT_EQ(SubstituteNames("", subs), "");
  EXPECT_EQ(SubstituteNames("no names here", subs), "no names here");
  // Where two names start at one place, the earlier one in the list wins.
  EXPECT_EQ(SubstituteNames("K10", {{"K1", "a"}, {"K10", "b"}}), "a0");
  EXPECT_EQ(SubstituteNames("K10", {{"K10", "b"}, {"K1", "a"}}), "b");
}

class SubstitutionTest : public GroupRun {};

// Two passes over the same pipe must both start from the template. If the working text kept the
// first pass's values, the names would be gone and the second file would repeat the first.
TEST_F(SubstitutionTest, SubIntoFileWritesEveryValueOnceAndResetsThePipe) {
  Write("model.tpl", "X E\nn=N x=X\n");
  // N comes from the integer section, so its text is a plain 3 rather than the exponent form used
  // for X and E.
  const std::string input =
      "BeginParams\nX 1 0 10\nE 2 0 10\nEndParams\nBeginIntegerParams\nN 3 0 9\nEndIntegerParams\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ParameterGroup g;
                           FilePair pair("model.tpl", "model.in");
                           g.SubIntoFile(pair.GetPipe());
                           rename("model.in", "first.in");
                           g.GetParamPtr(0)->SetEstVal(4.5);
                           // The middle of 0 to 9 is 4.5, which the integer parameter shows as 5
                           // in the second file.
                           g.ExcludeParam("N");  // excluded: still substituted, at mid-range
                           g.SubIntoFile(pair.GetPipe());
                           // The noted text must be the template again, names included. Note adds
                           // a line feed of its own, hence the two at the end of the expected
                           // text.
                           Note(pair.GetPipe()->GetWorkingText());
                         }),
            kBodyDone);
  EXPECT_EQ(Read("first.in"), "1.000000E+00 2.000000E+00\nn=3 x=1.000000E+00\n");
  EXPECT_EQ(Read("model.in"), "4.500000E+00 2.000000E+00\nn=5 x=4.500000E+00\n");
  EXPECT_EQ(Read("notes.txt"), "X E\nn=N x=X\n\n");
}

// A name is dropped from the search once a template holds it. A and B are found in a.tpl and turn
// into 0.00 there. B therefore stays as text in b.in, where only C is still being looked for. Z is
// in neither file and is the one to be reported.
TEST_F(SubstitutionTest, CheckTemplateFilesWritesZerosIntoTheFirstTemplateOnly) {
  Write("a.tpl", "A B\n");
  Write("b.tpl", "B C\n");
  const std::string input = "BeginParams\nA 1 0 2\nB 1 0 2\nC 1 0 2\nZ 1 0 2\nEndParams\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ParameterGroup g;
                           FilePair list("a.tpl", "a.in");
                           list.InsertPair(new FilePair("b.tpl", "b.in"));
                           // An unfound name is recorded as an error but does not stop the run,
                           // which still returns kBodyDone.
                           g.CheckTemplateFiles(&list);
                           Note(list.GetPipe()->GetWorkingText());
                           ReportErrors();
                         }),
            kBodyDone);
  EXPECT_EQ(Read("a.in"), "0.00 0.00\n");
  EXPECT_EQ(Read("b.in"), "B 0.00\n");
  EXPECT_EQ(Read("notes.txt"), "A B\n\n");  // working copy reset to the template
  const std::string errors = Errors();
  EXPECT_NE(errors.find("Parameter |Z| not found in any template file"), std::string::npos);
  EXPECT_EQ(errors.find("Parameter |A|"), std::string::npos);
}

// The check has a direction: K lies inside K1 but not the other way round, so that pair gives one
// message. The run ends only after all pairs are compared, which is what lets the second case
// count 2 errors.
TEST_F(SubstitutionTest, CheckMnemonicsReportsEveryOverlapThenEndsTheRun) {
  EXPECT_EQ(RunWithInput("BeginParams\nK 1 0 2\nK1 1 0 2\nEndParams\n",
                         []() {
                           ParameterGroup g;
                           g.CheckMnemonics();
                         }),
            1);
  EXPECT_NE(Errors().find("|K| is a substring of |K1|"), std::string::npos);
  EXPECT_EQ(Errors().find("|K1| is a substring of |K|"), std::string::npos);

  // Equal names each report the other.
  EXPECT_EQ(RunWithInput("BeginParams\nP 1 0 2\nP 1 0 2\nEndParams\n",
                         []() {
                           ParameterGroup g;
                           g.CheckMnemonics();
                         }),
            1);
  EXPECT_NE(Errors().find("A total of 2 errors"), std::string::npos) << Errors();

  // Neither alpha nor beta contains the other, so CheckMnemonics returns and the body runs to its
  // end.
  EXPECT_EQ(RunWithInput("BeginParams\nalpha 1 0 2\nbeta 1 0 2\nEndParams\n",
                         []() {
                           ParameterGroup g;
                           g.CheckMnemonics();
                         }),
            kBodyDone);
}

// The value is located by comparing the template with the file written from it: where the two
// first differ, a name in one stands against a number in the other.
TEST_F(SubstitutionTest, ExtractParameterWalksPastNeighbouringNames) {
  // A, B and C share one line, so reaching B or C means stepping over the names and numbers before
  // it. D sits on a later line, and its text 4.5D+01 is expected to come back as 4.5.
  Write("t.tpl", "title line\nX = A B C\nY = D\n");
  Write("m.in", "title line\nX = 1.0 2.0 3.0\nY = 4.5D+01\n");
  ASSERT_EQ(Run([]() {
              const char* names[] = {"A", "B", "C", "D"};
              char line[400];
              for (const char* wanted : {"A", "B", "C", "D"}) {
                // The start value -1 occurs nowhere in the file, so a call that stores nothing
                // would show up in the note.
                double v = -1;
                // The list of all names lets the search recognise a neighbour such as A at the
                // point of difference and move on to the name that is wanted.
                bool ok = ExtractParameter(wanted, "t.tpl", "m.in", false, &v, names, 4);
                snprintf(line, sizeof(line), "%s %d %g", wanted, ok, v);
                Note(line);
              }
              double v = -1;
              // Without a list only a name that leads the difference is found.
              snprintf(line, sizeof(line), "%d %d",
                       ExtractParameter("A", "t.tpl", "m.in", false, &v, nullptr, 0),
                       ExtractParameter("C", "t.tpl", "m.in", false, &v, nullptr, 0));
              Note(line);
              // Unopenable files and a file equal to its template give no value.
              snprintf(line, sizeof(line), "%d %d",
                       ExtractParameter("A", "none.tpl", "m.in", false, &v, names, 4),
                       ExtractParameter("A", "t.tpl", "t.tpl", false, &v, names, 4));
              Note(line);
            }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "A 1 1\nB 1 2\nC 1 3\nD 1 4.5\n1 0\n0 0\n");
}

// The longest line is "cdef" with its line feed, 5 characters, and the last line has no line feed
// at all. Reading 'a' afterwards shows that the position is back at the start, so a caller can
// read the file straight away.
TEST(GetMaxLineSizeTest, CountsTheLineFeedAndRewinds) {
  FILE* f = std::tmpfile();
  std::fputs("ab\ncdef\ng", f);
  EXPECT_EQ(GetMaxLineSize(f), 5);
  EXPECT_EQ(std::fgetc(f), 'a');
  std::fclose(f);
}

}  // namespace
