// Special parameters: reading the section, enabling and configuring them
// through the group, their value texts in model input files and input errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "FakeRunObjects.h"
#include "GroupRun.h"
#include "app/Registration.h"
#include "core/ConstraintABC.h"
#include "core/Registry.h"
#include "model/ObjectiveFunction.h"
#include "parameters/FilePair.h"
#include "parameters/ParameterGroup.h"
#include "parameters/SpecialParam.h"

namespace {

using vortest::GroupRun;
using vortest::kBodyDone;
using vortest::Note;

// The single real parameter x starts at 1 with bounds 0 and 2, so tests that substitute x expect
// 1.000000E+00 wherever the template or a listing shows it.
const char* kParams = "BeginParams\nx 1 0 2\nEndParams\n";

class SpecialParamTest : public GroupRun {};

// The run body leaves its results in files, and the assertions after it read them back. BC has the
// type BestCost and follows the cost once enabled. OT has a type that nothing updates, so it shows
// that enabling alone changes no value.
TEST_F(SpecialParamTest, BestCostFollowsTheSearchOnceEnabled) {
  // The template names the ordinary parameter x next to the two special ones, so one SubIntoFile
  // call has to fill in both kinds.
  Write("model.tpl", "cost=BC other=OT val=x\n");
  const std::string input = std::string(kParams) +
                            "BeginSpecialParams\n"
                            "BC 99.5 BestCost none none\n"
                            "OT 4 SomethingElse upper c1\n"
                            "EndSpecialParams\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ParameterGroup g;
                           g.InitSpecialParams("vorIn.txt");
                           Note(std::to_string(g.GetNumSpecialParams()));
                           FilePair pair("model.tpl", "model.in");
                           // The array starts at -1 so that the zeros GetSpecialConstraints stores
                           // can be told from entries it left alone.
                           double values[2] = {-1, -1};
                           // Not enabled yet: the initial values stay.
                           g.ConfigureSpecialParams(7.0, values);
                           g.SubIntoFile(pair.GetPipe());
                           // The next SubIntoFile writes model.in again, so the first result has
                           // to be moved aside to be compared later.
                           rename("model.in", "first.in");
                           g.EnableSpecialParams();
                           // The constraint values are fetched before ConfigureSpecialParams
                           // because that call takes them as input along with the cost. Neither BC
                           // nor OT is of type BestConstraint, so both entries become 0.
                           g.GetSpecialConstraints(values);
                           // With the parameters enabled, the cost 12.5 replaces BC's initial
                           // 99.5, while OT keeps its 4 although it names an upper limit and a
                           // constraint.
                           g.ConfigureSpecialParams(12.5, values);
                           g.SubIntoFile(pair.GetPipe());
                           char line[100];
                           snprintf(line, sizeof(line), "%g %g", values[0], values[1]);
                           Note(line);
                           // Special parameters are no task arguments and are not written.
                           FILE* f = fopen("args.txt", "w");
                           // Both listings go into one file: first the argument line for x, then
                           // the mode 6 line for x. BC or OT turning up in either would break the
                           // exact comparison below.
                           g.WriteSuperMuseArgs(f);
                           g.Write(f, 6);
                           fclose(f);
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "2\n0 0\n");
  EXPECT_EQ(Read("first.in"), "cost=9.950000E+01 other=4.000000E+00 val=1.000000E+00\n");
  EXPECT_EQ(Read("model.in"), "cost=1.250000E+01 other=4.000000E+00 val=1.000000E+00\n");
  EXPECT_EQ(Read("args.txt"), "x 1.000000E+00  \nx                  : 1.000000E+00\n");
}

// With no BeginSpecialParams section the list stays empty and the run still reaches its end.
TEST_F(SpecialParamTest, WithoutTheSectionTheOperationsDoNothing) {
  ASSERT_EQ(RunWithInput(kParams,
                         []() {
                           ParameterGroup g;
                           g.InitSpecialParams("vorIn.txt");
                           g.EnableSpecialParams();
                           // The null array is usable here because there are no special parameters
                           // whose entries would have to be read or stored.
                           g.ConfigureSpecialParams(1.0, nullptr);
                           g.GetSpecialConstraints(nullptr);
                           Note(std::to_string(g.GetNumSpecialParams()));
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "0\n");
}

// The expected text joins the five outputs in call order: mode 1 gives the value in exponent form,
// mode 2 in fixed form, mode 5 the labelled line, mode 6 name and value, and mode 3 the padded
// name alone. Only modes 5 and 6 end their line.
TEST_F(SpecialParamTest, WriteModes) {
  SpecialParam sp("BC", "BestCost", "none", "c1", 2.5);
  EXPECT_EQ(vortest::WrittenBy([&](FILE* f) {
              for (int mode : {1, 2, 5, 6, 3}) sp.Write(f, mode);
            }),
            "2.500000E+00  2.500000  Name  = BC  Type  = BestCost  Limit = none  "
            "Constraint = c1  Est Value = 2.500000E+00\n"
            "BC                 : 2.500000E+00\nBC            ");
}

// A line needs five fields: name, initial value, type, limit and constraint. The first case lacks
// just the constraint name and the second has the name alone. Both end the run with status 1, so
// the reader does not take the missing fields from the next line.
TEST_F(SpecialParamTest, InputErrorsEndTheRun) {
  struct Case {
    const char* lines;
    const char* message;
  } cases[] = {
      {"BC 1 BestCost none\n", "InitSpecialParams() : Unexpected end of input"},
      {"BC\n", "InitSpecialParams() : Unexpected end of input"},
  };
  for (const Case& c : cases) {
    // The section is closed properly here, so the short line is the one thing that can end the
    // run.
    const std::string input =
        std::string(kParams) + "BeginSpecialParams\n" + c.lines + "EndSpecialParams\n";
    EXPECT_EQ(RunWithInput(input,
                           []() {
                             ParameterGroup g;
                             g.InitSpecialParams("vorIn.txt");
                           }),
              1)
        << c.lines;
    EXPECT_NE(Errors().find(c.message), std::string::npos) << c.lines << Errors();
  }
  // Here the line itself is complete and the closing token is absent, which gives a different
  // message from a short line.
  EXPECT_EQ(RunWithInput(std::string(kParams) + "BeginSpecialParams\nBC 1 BestCost none none\n",
                         []() {
                           ParameterGroup g;
                           g.InitSpecialParams("vorIn.txt");
                         }),
            1);
  EXPECT_NE(Errors().find("Missing token EndSpecialParams"), std::string::npos) << Errors();
}

}  // namespace

namespace {

// A constraint with fixed limits and response, reached through a stub
// model's objective as the registry finds it.
class FixedConstraint : public ConstraintABC {
 public:
  void Destroy() override {}
  double CalcPenalty() override { return 0.0; }
  ConstraintABC* GetNext() override { return nullptr; }
  void AddConstraint(ConstraintABC*) override {}
  void Write(FILE*, int) override {}
  // The limits 5 and 100 are the figures behind the expected column of the test's table, while the
  // response 42 shows up only through GetSpecialConstraints.
  double GetLowerLimit() override { return 5.0; }
  double GetUpperLimit() override { return 100.0; }
  double GetResponseVar() override { return 42.0; }
  const char* GetName() override { return "c1"; }
};

class OneConstraintObjective : public ObjectiveFunction {
 public:
  void Destroy() override {}
  double CalcObjFunc() override { return 0.0; }
  int CalcMultiObjFunc(double*, int) override { return -1; }
  void WriteSetupToFile(FILE*) override {}
  // Any name but c1 gives null, which lets the test use c9 as a constraint that does not exist.
  // The pointer refers to a member, so it is valid only as long as this objective lives.
  ConstraintABC* GetConstraintPtr(const char* name) override {
    return std::string(name) == "c1" ? &m_Constraint : nullptr;
  }
  ResponseVarGroup* GetResponseVarGroup() override { return nullptr; }
  FixedConstraint m_Constraint;
};

// With "upper" the larger of response and limit is kept, so 80 becomes 100 and 120 stays. With
// "lower" it is the smaller, so 7 becomes 5 and 2 stays. Other limit texts take the response as it
// is, even with the unknown c9. An "upper" limit on c9 has nothing to compare with and leaves the
// initial 3.
TEST(SpecialParamConstraint, BestConstraintHoldsTheValueBeyondTheLimit) {
  RegisterBuiltIns();
  OneConstraintObjective objective;
  vortest::StubModel model;
  model.m_pObj = &objective;
  // SpecialParam is handed only a constraint name, so the stub has to be registered before the
  // first SetEstVal for the name to be resolved through the model's objective.
  RegisterModelPtr(&model);
  struct Case {
    const char* limit;
    const char* constraint;
    double response, expected;
  } cases[] = {
      {"upper", "c1", 80, 100}, {"upper", "c1", 120, 120}, {"lower", "c1", 2, 2},
      {"lower", "c1", 7, 5},    {"none", "c1", 7, 7},      {"upper", "c9", 120, 3},
      {"anything", "c9", 8, 8},
  };
  for (const Case& c : cases) {
    SpecialParam sp("S", "BestConstraint", c.limit, c.constraint, 3.0);
    // The same call is made before and after Enable, so the change in the result can come only
    // from enabling.
    sp.SetEstVal(1.0, c.response);
    EXPECT_EQ(sp.GetEstVal(), 3.0) << "disabled";
    sp.Enable();
    sp.SetEstVal(1.0, c.response);
    EXPECT_EQ(sp.GetEstVal(), c.expected) << c.limit << " " << c.constraint << " " << c.response;
  }
  SpecialParamList list;
  list.push_back(std::make_unique<SpecialParam>("A", "BestConstraint", "upper", "c1", 0.0));
  list.push_back(std::make_unique<SpecialParam>("B", "BestConstraint", "upper", "c9", 0.0));
  list.push_back(std::make_unique<SpecialParam>("C", "BestCost", "none", "c1", 0.0));
  double values[3] = {-1, -1, -1};
  // Each entry gets the current response of the constraint its parameter names: 42 for A. B names
  // a constraint that is not found, and C is of type BestCost, so both get 0 although C names c1.
  GetSpecialConstraints(list, values);
  EXPECT_EQ(values[0], 42.0);
  EXPECT_EQ(values[1], 0.0);
  EXPECT_EQ(values[2], 0.0);
  // The model and objective are locals, so the registry must drop its pointer before they go out
  // of scope, or later tests would reach a dead object.
  UnregisterModelPtr(&model);
}

}  // namespace
