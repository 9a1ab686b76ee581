// The four solver models on a linear isotherm, whose solved concentrations
// are known in closed form, and their blocks, settings and failures.
#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "IsolatedRun.h"
#include "isotherm/BuiltInModels.h"

namespace {

using vortest::IsolatedRun;
using vortest::kBodyDone;

// Has to equal the "Kd 2" written out in Linear(): the inputs carry the text while the expected
// values are computed from this constant, so changing one without the other makes the closed forms
// disagree with the run.
constexpr double kKd = 2.0;

// The rows go in unchanged and EndConcentrations follows directly, so the last row must bring its
// own line end; without it the marker would join that row and the section would have no end.
std::string Linear(const std::string& rows) {
  return "IsothermType LinearIsotherm\nBeginLinearIsotherm\nKd 2\nEndLinearIsotherm\n"
         "BeginConcentrations\n" +
         rows + "EndConcentrations\n";
}

// Two samples measured at 1 and 2, with constants (A, B, D) = (3, 1, 2) and (5, 2, 4).
std::string KinniburghInput(const std::string& method, const std::string& extra = "") {
  // The method name builds both markers, so "Kinniburgh" gives BeginKinniburghMethod and
  // EndKinniburghMethod, with extra as whole setting lines between them. The closing line end lets
  // callers append lines such as KinniburghLossTerm after the sections. Two constants lines match
  // the two samples, because unequal counts end the run.
  return Linear("s1 1.0\ns2 2.0\n") + "Begin" + method + "Method\n" + extra + "End" + method +
         "Method\nBeginExperimentalConstants\n3 1 2\n5 2 4\nEndExperimentalConstants\n";
}

// Two measured points (C, qo, wC, wq).
std::string WeightsInput(const std::string& method, const std::string& extra = "") {
  // The second row has wq = 2 and wC = 1, so its squared weight ratio is 4 while the first row's
  // is 1; swapped or ignored weights would therefore shift the second solution.
  return Linear("s1 1.0 2.5 1 1\ns2 2.0 3.0 1 2\n") + "Begin" + method + "Method\n" + extra +
         "End" + method + "Method\n";
}

class IsothermSolverTest : public IsolatedRun {
 protected:
  int RunModel(const std::string& input, const std::function<void()>& entry) {
    // Cases share one folder, so an output left by the case before is removed; otherwise a run
    // that wrote nothing could pass on the old table.
    std::remove((dir / "IsothermOut.txt").c_str());
    Write("IsothermIn.txt", input);
    return Run(entry);
  }
  bool Logged(const std::string& text) const {
    return Read("VorErrors0.txt").find(text) != std::string::npos;
  }
  // The concentrations and sorbed amounts of the output's table.
  void Table(std::vector<double>* c, std::vector<double>* q) const {
    const std::string out = Read("IsothermOut.txt");
    // 17 is the length of the heading's tail, "Concentration  q" with its line end, so reading
    // starts at the first row.
    std::istringstream rows(out.substr(out.find("Concentration  q\n") + 17));
    int i;
    double ci, qi;
    // Ends at the first text that is not an integer followed by two numbers, so other text after
    // the rows is not taken as data. Values are appended, so callers pass empty vectors.
    while (rows >> i >> ci >> qi) {
      c->push_back(ci);
      q->push_back(qi);
    }
  }
};

// With q = Kd x the equations are linear in x and can be solved by hand. Both Kinniburgh samples
// have B/D = 0.5, giving 3 / 2 = 1.5 and 5 / 2 = 2.5; a loss term of 0.5 lowers them to 1.2 and 2.
// McCammon and Orear reach the same two solutions here, 6 / 5 = 1.2 and 26 / 17, although their
// formulas are written differently.
TEST_F(IsothermSolverTest, SolvedConcentrationsMatchTheClosedForm) {
  const struct {
    std::string input;
    std::function<void()> entry;
    double x0, x1;
    std::string block;
  } cases[] = {
      // x + (B/D) Kd x = A.
      {KinniburghInput("Kinniburgh"), [] { Kinniburgh(0); }, 3.0 / (1 + kKd * 0.5),
       5.0 / (1 + kKd * 0.5),
       "\nSolutionMethod Kinniburgh\nMax Bisections 50\n\nExperimental Constants\n"
       "i     A(user-defined)  B(user-defined)  D(user-defined)\n"
       "00  3.000000E+00    1.000000E+00    2.000000E+00\n"
       "01  5.000000E+00    2.000000E+00    4.000000E+00\n"},
      // (1 + X) x + (B/D) Kd x = A.
      {KinniburghInput("AdvancedKinniburgh") + "KinniburghLossTerm 0.5\n",
       [] { AdvancedKinniburgh(); }, 3.0 / (1.5 + kKd * 0.5), 5.0 / (1.5 + kKd * 0.5),
       "\nSolutionMethod AdvancedKinniburgh\nMax Bisections 50\n"
       "Kinniburgh Loss Term 5.000000E-01\n\nExperimental Constants\n"},
      // A loss term of 0 gives the plain mass balance.
      {KinniburghInput("AdvancedKinniburgh") + "KinniburghLossTerm 0\n",
       [] { AdvancedKinniburgh(); }, 3.0 / (1 + kKd * 0.5), 5.0 / (1 + kKd * 0.5),
       "Kinniburgh Loss Term 0.000000E+00\n"},
      // Without a loss term line it is 1.
      {KinniburghInput("AdvancedKinniburgh"), [] { AdvancedKinniburgh(); }, 3.0 / (2 + kKd * 0.5),
       5.0 / (2 + kKd * 0.5), "Kinniburgh Loss Term 1.000000E+00\n"},
      // x = (C + Kd qo r) / (1 + Kd^2 r), r = wq^2 / wC^2.
      {WeightsInput("McCammon"), [] { McCammon(0); }, (1.0 + kKd * 2.5) / (1 + kKd * kKd),
       (2.0 + kKd * 3.0 * 4) / (1 + kKd * kKd * 4),
       "\nSolutionMethod McCammon\nMax Bisections 50\ni   Aqueous Weight  Sorbed Weight\n"
       "00  1.000000E+00   1.000000E+00\n01  1.000000E+00   2.000000E+00\n"},
      // x = C - (Kd C - qo) Kd / (Kd^2 + wC^2 / wq^2).
      {WeightsInput("Orear"), [] { Orear(); }, 1.0 - (kKd * 1.0 - 2.5) * kKd / (kKd * kKd + 1),
       2.0 - (kKd * 2.0 - 3.0) * kKd / (kKd * kKd + 0.25),
       "\nSolutionMethod Orear\nMax Bisections 50\ni   Aqueous Weight  Sorbed Weight\n"},
  };
  for (const auto& k : cases) {
    ASSERT_EQ(RunModel(k.input, k.entry), kBodyDone) << k.input << Read("child.out");
    std::vector<double> c, q;
    Table(&c, &q);
    ASSERT_EQ(c.size(), 2u) << Read("IsothermOut.txt");
    EXPECT_NEAR(c[0], k.x0, 1e-9) << k.input;
    EXPECT_NEAR(c[1], k.x1, 1e-9) << k.input;
    // q is checked against the solved concentration, not the closed form, so the search error
    // drops out and the bound can be far tighter.
    EXPECT_NEAR(q[1], kKd * c[1], 1e-12);
    EXPECT_NE(Read("IsothermOut.txt").find(k.block), std::string::npos) << Read("IsothermOut.txt");
  }
}

// Only the first sample is compared, since some inputs hold a single row. The Orear point has qo =
// 3 = Kd * 1.5, so its residual is zero at the measured C and the solution stays there.
TEST_F(IsothermSolverTest, SearchSettingsAndWeights) {
  const struct {
    std::string input;
    std::function<void()> entry;
    double x0;
    std::string text;
  } cases[] = {
      // No halvings: every sample solves to 0.
      {KinniburghInput("Kinniburgh", "MaxBisections 0\n"), [] { Kinniburgh(0); }, 0.0,
       "Max Bisections 0\n"},
      // A later line overrides an earlier one.
      {KinniburghInput("Kinniburgh", "MaxBisections 0\nMaxBisections 40\n"), [] { Kinniburgh(0); },
       1.5, "Max Bisections 40\n"},
      // wq = 0: the residual is C - x.
      {Linear("s 1.5 9 1 0\n") + "BeginMcCammonMethod\nEndMcCammonMethod\n", [] { McCammon(0); },
       1.5, "SolutionMethod McCammon"},
      // wC = 0: every objective value overflows, mid wins every step and the
      // second pass ends at its midpoint C.
      {Linear("s 1.5 9 0 1\n") + "BeginMcCammonMethod\nEndMcCammonMethod\n", [] { McCammon(0); },
       1.5, "SolutionMethod McCammon"},
      // A point on the isotherm stays where it is.
      {Linear("s 1.5 3 1 1\n") + "BeginOrearMethod\nEndOrearMethod\n", [] { Orear(); }, 1.5,
       "SolutionMethod Orear"},
  };
  for (const auto& k : cases) {
    ASSERT_EQ(RunModel(k.input, k.entry), kBodyDone) << k.input << Read("child.out");
    std::vector<double> c, q;
    Table(&c, &q);
    ASSERT_FALSE(c.empty()) << Read("IsothermOut.txt");
    // Forty halvings cut a range of width 3 to about 3e-12, so the case with 40 steps can still
    // meet this bound.
    EXPECT_NEAR(c[0], k.x0, 1e-9) << k.input;
    EXPECT_NE(Read("IsothermOut.txt").find(k.text), std::string::npos) << Read("IsothermOut.txt");
  }
}

// The cases cover unequal counts, missing markers, a block that belongs to another method, short
// rows, values out of range and an empty file. Log and child output are both searched, because
// details such as the list of missing tokens are expected in the printed text.
TEST_F(IsothermSolverTest, FailuresEndTheRun) {
  const struct {
    std::string input;
    std::function<void()> entry;
    std::string logged;
    std::string printed;
  } cases[] = {
      {Linear("s1 1\ns2 2\ns3 3\ns4 4\n") +
           "BeginKinniburghMethod\nEndKinniburghMethod\nBeginExperimentalConstants\n"
           "1 1 1\n1 1 1\n1 1 1\n1 1 1\n1 1 1\nEndExperimentalConstants\n",
       [] { Kinniburgh(0); },
       "FILE I/O ERROR             : Kinniburgh() : could not initialize solver",
       "# of Aqueous/Sorbed Concentrations != # of Experimental Constants\n"},
      {Linear("s1 1\n") + "BeginKinniburghMethod\nBeginExperimentalConstants\n1 1 1\n"
                          "EndExperimentalConstants\n",
       [] { Kinniburgh(0); }, "Kinniburgh() : could not initialize solver",
       "The following tokens are missing:\nEndKinniburghMethod\n"},
      {KinniburghInput("Kinniburgh") + "x", [] { AdvancedKinniburgh(); },
       "AdvancedKinniburgh() : could not initialize solver",
       "The following tokens are missing:\nBeginAdvancedKinniburghMethod\n"
       "EndAdvancedKinniburghMethod\n"},
      {Linear("s1 1 2 1\n") + "BeginMcCammonMethod\nEndMcCammonMethod\n", [] { McCammon(0); },
       "COULDN'T PARSE INPUT       : McCammon() : concentration row 0 (|s1 1 2 1|) lacks one of",
       ""},
      {Linear("s1 1 2 1 1\n") + "BeginOrearMethod\nEndOrearMethod\n", [] { McCammon(0); },
       "McCammon() : could not initialize solver",
       "The following tokens are missing:\nBeginMcCammonMethod\nEndMcCammonMethod\n"},
      {Linear("s1 1\n") + "BeginKinniburghMethod\nEndKinniburghMethod\n"
                          "BeginExperimentalConstants\n1 1\nEndExperimentalConstants\n",
       [] { Kinniburgh(0); }, "COULDN'T PARSE INPUT       : Kinniburgh() : experimental constants",
       ""},
      // Settings and rows hold what they can mean.
      {KinniburghInput("Kinniburgh", "MaxBisections x\n"), [] { Kinniburgh(0); },
       "Kinniburgh() : MaxBisections: |x| is not a number (in BeginKinniburghMethod of "
       "IsothermIn.txt)",
       ""},
      {KinniburghInput("Kinniburgh", "MaxBisections -1\n"), [] { Kinniburgh(0); },
       "Kinniburgh() : MaxBisections: |-1| must lie between 0 and 2100", ""},
      {KinniburghInput("AdvancedKinniburgh") + "KinniburghLossTerm none\n",
       [] { AdvancedKinniburgh(); },
       "AdvancedKinniburgh() : KinniburghLossTerm: |none| is not a number (in IsothermIn.txt)", ""},
      {Linear("s1 1\n") + "BeginKinniburghMethod\nEndKinniburghMethod\n"
                          "BeginExperimentalConstants\n1 1 0\nEndExperimentalConstants\n",
       [] { Kinniburgh(0); },
       "Kinniburgh() : experimental constants line 0 (|1 1 0|): D |0| must be greater than 0", ""},
      {Linear("s1 1 2 -1 1\n") + "BeginOrearMethod\nEndOrearMethod\n", [] { Orear(); },
       "Orear() : concentration row 0 (|s1 1 2 -1 1|): aqueous weight |-1| must be at least 0", ""},
      {"IsothermType Linear\n", [] { Orear(); },
       "BAD ARGUMENTS              : Orear() : Unknown isotherm type, valid types are:", ""},
      {"", [] { McCammon(1); }, "McCammon() : empty or nonexistant input file", ""},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(RunModel(k.input, k.entry), 1) << k.input;
    EXPECT_TRUE(Logged(k.logged)) << k.input << Read("VorErrors0.txt");
    // An empty printed text is found at position 0, so cases without one pass this check whatever
    // the child wrote.
    EXPECT_NE(Read("child.out").find(k.printed), std::string::npos) << Read("child.out");
  }
}

// All calls share one child body, because what is kept lives in that process's memory and would be
// gone in the next run.
TEST_F(IsothermSolverTest, ReleaseCallsFreeWhatIsKeptOnce) {
  ASSERT_EQ(RunModel(KinniburghInput("Kinniburgh"),
                     [] {
                       // Nothing kept yet: nothing to do.
                       DisklessKinniburgh(nullptr, nullptr);
                       Kinniburgh(1);
                       // Each check has its own exit code, so a failing status tells which of them
                       // went wrong.
                       if (!ISO_DisklessKept("Kinniburgh()")) _exit(3);
                       DisklessKinniburgh(nullptr, nullptr);
                       // The second release finds nothing left and must do nothing; freeing the
                       // same memory twice could crash the child before it reaches kBodyDone.
                       DisklessKinniburgh(nullptr, nullptr);
                       if (ISO_DisklessKept("Kinniburgh()")) _exit(4);
                       Isotherm(1);
                       Isotherm(1);  // replaces the kept isotherm
                       DisklessIsotherm(nullptr, nullptr);
                       // One release is enough after two keeping calls, since the second took the
                       // place of the first.
                       if (ISO_DisklessKept("Isotherm()")) _exit(5);
                     }),
            kBodyDone);
}

}  // namespace
