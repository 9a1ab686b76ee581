// Constraint kinds, penalty methods and the general constrained objective's
// multi-objective form, checked on the classes themselves.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "InputFolderTest.h"
#include "Text.h"
#include "constrained/AdjustedCost.h"
#include "constrained/ConstraintCommon.h"
#include "constrained/DrawdownConstraint.h"
#include "constrained/GenConstrainedOpt.h"
#include "constrained/ParticleCaptureConstraint.h"
#include "constrained/PumpAndTreat.h"
#include "model/RespVarABC.h"

namespace {

// Stands in for a response variable read from model output: two plain numbers, of which a test
// moves the current one between checks. Destroy frees nothing, as the tests keep these objects on
// the stack.
class FixedRespVar : public RespVarABC {
 public:
  FixedRespVar(const char* name, double initial, double current)
      : m_Name(name), m_Initial(initial), m_Current(current) {}
  void Destroy() override {}
  // The bracketed name is easy to find in a constraint's own output, so the expected text below
  // shows where the constraint lets its variables write themselves.
  void Write(FILE* file, int /*mode*/) override { std::fprintf(file, "[%s]\n", m_Name.c_str()); }
  double GetInitialVal() const override { return m_Initial; }
  double GetCurrentVal() const override { return m_Current; }
  double SetCurrentVal(double value) override { return m_Current = value; }
  const char* GetName() const override { return m_Name.c_str(); }

 private:
  std::string m_Name;
  double m_Initial, m_Current;
};

TEST(ConstraintMath, IntervalViolationAndPenaltyMethods) {
  EXPECT_EQ(IntervalViolation(3.0, 3.0, 5.0), 0.0);  // on a limit
  EXPECT_EQ(IntervalViolation(5.0, 3.0, 5.0), 0.0);
  EXPECT_EQ(IntervalViolation(4.0, 5.0, 3.0), 1.0);  // crossed limits: the upper decides
  EXPECT_EQ(IntervalViolation(1.0, 3.0, 5.0), 2.0);

  // APM adds the penalty, MPM multiplies the cost by 1 + penalty, EPM by exp(penalty). A plain
  // product would turn -5 with penalty 2 into -15, rewarding the violation; the expected 6 is 2 *
  // (1 + 2), the penalty standing in for the lower cost. With no penalty the cost stays -5. The
  // last two rows pin the cap: exp(800) overflows to infinity, yet DBL_MAX must come back.
  struct Case {
    double cost, penalty;
    int method;
    double expected;
  } cases[] = {
      {100, 2, PEN_METH_APM, 102},
      {100, 2, PEN_METH_MPM, 300},
      {100, 2, PEN_METH_EPM, 100 * std::exp(2.0)},
      {-5, 2, PEN_METH_MPM, 6},
      {-5, 0, PEN_METH_EPM, -5},
      {1, 709.782712893384, PEN_METH_EPM, DBL_MAX},
      {1, 800, PEN_METH_EPM, DBL_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(AdjustedCost(c.cost, c.penalty, c.method), c.expected)
        << c.cost << " " << c.penalty << " " << c.method;
  }
}

TEST(ConstraintKinds, DrawdownAndParticleCapture) {
  FixedRespVar head("h", 10, 7);
  // Limits 0 to 2 apply to initial minus current, 10 - 7 = 3; the last argument, 3, multiplies the
  // excess of 1.
  DrawdownConstraint dd("dd", &head, 0, 2, 3);
  EXPECT_DOUBLE_EQ(dd.CalcPenalty(), 3.0);  // drawdown 3 exceeds 2 by 1
  // The response is the current head, not the drawdown of 3 that is held to the limits.
  EXPECT_EQ(dd.GetResponseVar(), 7.0);

  // The corners go round the square once, without repeating the first at the end.
  POINT_2D_STRUCT square[4] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  FixedRespVar x("px", 0, 2), y("py", 0, 2);
  ParticleCaptureConstraint pc("pc", &x, &y, square, 4, 5);
  EXPECT_EQ(pc.CalcPenalty(), 0.0);
  // The constraint holds pointers, so moving x is seen by the next CalcPenalty. From (6,2) the
  // nearest edge is x = 4, and the squared distance 4 times the factor 5 gives 20.
  x.SetCurrentVal(6);
  EXPECT_DOUBLE_EQ(pc.CalcPenalty(), 20.0);  // distance 2: violation 4
  EXPECT_EQ(pc.GetLowerLimit(), 1e-10);
  EXPECT_EQ(pc.GetUpperLimit(), DBL_MAX);
  const std::string block = vortest::WrittenBy([&](FILE* f) { pc.Write(f, 0); });
  EXPECT_EQ(block,
            "******Constraint******\nName       : pc\nType       : Particle Capture\n"
            "Conversion : 5.000000     Violation : 4.000000\nPenalty    : 20.000000\n"
            "------Plume Coords------\n(0.000000,0.000000)\n(4.000000,0.000000)\n"
            "(4.000000,4.000000)\n(0.000000,4.000000)\n[px]\n[py]\n");
  // Mode 2 gives the same violation and penalty as one padded table row, without the plume or the
  // variables.
  EXPECT_EQ(vortest::WrittenBy([&](FILE* f) { pc.Write(f, 2); }),
            "pc            4.000000  20.000000  ");
}

class GcopTest : public vortest::InputFolderTest {};

TEST_F(GcopTest, SeveralCostFunctionsWriteOneLogEach) {
  Write("out.txt", "c1 40\nc2 -3\ng 2.5\n");
  Write("vorIn.txt",
        "BeginResponseVars\nC1 out.txt ; c1 0 2\nC2 out.txt ; c2 0 2\nG out.txt ; g 0 2\n"
        "EndResponseVars\nBeginGCOP\nCostFunction C1\nPenaltyFunction MPM\nCostFunction C2\n"
        "EndGCOP\nBeginConstraints\na general 2 0 1 G\nb General 1 0 5 G\nc general 0 0 5 G\n"
        "EndConstraints\n");
  const int status = vortest::ForkAndWait([] {
    GCOP gcop(nullptr);
    // A null array with -1 only asks for the number of costs. It logs nothing: the files checked
    // below hold just the two rows of the loop.
    EXPECT_EQ(gcop.CalcMultiObjFunc(nullptr, -1), 2);
    double values[2] = {0, 0};
    for (int k = 0; k < 2; k++) EXPECT_EQ(gcop.CalcMultiObjFunc(values, 2), 2);
    // Penalty 2 * 1.5 = 3 for both costs.
    EXPECT_DOUBLE_EQ(values[0], 40 * 4.0);
    // The cost -3 lies below the penalty 3, so the penalty is what gets multiplied by 1 + 3.
    EXPECT_DOUBLE_EQ(values[1], 3 * 4.0);
    // The single-objective form takes the first cost function, C1, and logs to VorGcopOut.txt,
    // which therefore has one row.
    EXPECT_DOUBLE_EQ(gcop.CalcObjFunc(), 160.0);
    EXPECT_NE(gcop.GetConstraintPtr("b"), nullptr);
    // Constraint names are matched by case, although the input may spell the kind "general" or
    // "General".
    EXPECT_EQ(gcop.GetConstraintPtr("B"), nullptr);
    EXPECT_EQ(vortest::WrittenBy([&](FILE* f) { gcop.WriteConstraints(f, 3); }),
              "Name           Violation      Penalty        \n");
    return 0;
  });
  // The logs are compared only once the child process has ended with 0.
  ASSERT_EQ(status, 0);
  const char* header = "True Cost \tPenalty \tAdjusted Cost\n";
  EXPECT_EQ(Read("VorGcopOut_C1.txt"), std::string(header) +
                                           "4.000000E+01\t3.000000E+00\t1.600000E+02\n"
                                           "4.000000E+01\t3.000000E+00\t1.600000E+02\n");
  EXPECT_EQ(Read("VorGcopOut_C2.txt"), std::string(header) +
                                           "-3.000000E+00\t3.000000E+00\t1.200000E+01\n"
                                           "-3.000000E+00\t3.000000E+00\t1.200000E+01\n");
  EXPECT_EQ(Read("VorGcopOut.txt"),
            std::string(header) + "4.000000E+01\t3.000000E+00\t1.600000E+02\n");
}

class PatoTest : public vortest::InputFolderTest {};

TEST_F(PatoTest, DefaultsTablesAndSingleObjective) {
  Write("vorIn.txt",
        "BeginPumpAndTreat\nCostFunction pumprate\nPenaltyFunction apm\nEndPumpAndTreat\n"
        "BeginResponseVars\nEndResponseVars\n");
  const int status = vortest::ForkAndWait([] {
    PATO pato(nullptr);
    // Here the count query answers -1: this objective offers no multi-objective form.
    EXPECT_EQ(pato.CalcMultiObjFunc(nullptr, -1), -1);
    EXPECT_EQ(pato.GetNumLookupRows(), 77);
    const PUMP_LKUP_TABLE_STRUCT& first = pato.GetLookupRow(0);
    EXPECT_DOUBLE_EQ(first.maxRate, 38.1472);
    EXPECT_DOUBLE_EQ(first.maxLift, 42.672);
    EXPECT_EQ(first.cost, 1828);
    // Outside every row: the most expensive; several rows: the cheapest.
    EXPECT_EQ(pato.LookupPumpCost(1e6, 1e6), 66279);
    // A row's maximum rate still belongs to it, so the first row fits at 1828, but another fitting
    // row costs less.
    EXPECT_EQ(pato.LookupPumpCost(38.1472, 10), 1584);
    EXPECT_EQ(vortest::WrittenBy([&](FILE* f) { pato.WriteCost(f, 3); }), "");
    return 0;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
