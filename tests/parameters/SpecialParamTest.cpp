// Special parameters: reading the section, enabling and configuring them
// through the group, their value texts in model input files and input errors.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "GroupRun.h"
#include "model/FilePair.h"
#include "parameters/ParameterGroup.h"
#include "parameters/SpecialParam.h"

namespace {

using vortest::GroupRun;
using vortest::kBodyDone;
using vortest::Note;

const char* kParams = "BeginParams\nx 1 0 2\nEndParams\n";

class SpecialParamTest : public GroupRun {};

TEST_F(SpecialParamTest, BestCostFollowsTheSearchOnceEnabled) {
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
                           double values[2] = {-1, -1};
                           // Not enabled yet: the initial values stay.
                           g.ConfigureSpecialParams(7.0, values);
                           g.SubIntoFile(pair.GetPipe());
                           rename("model.in", "first.in");
                           g.EnableSpecialParams();
                           g.GetSpecialConstraints(values);
                           g.ConfigureSpecialParams(12.5, values);
                           g.SubIntoFile(pair.GetPipe());
                           char line[100];
                           snprintf(line, sizeof(line), "%g %g", values[0], values[1]);
                           Note(line);
                           // Special parameters are no task arguments and are not written.
                           FILE* f = fopen("args.txt", "w");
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

TEST_F(SpecialParamTest, WithoutTheSectionTheOperationsDoNothing) {
  ASSERT_EQ(RunWithInput(kParams,
                         []() {
                           ParameterGroup g;
                           g.InitSpecialParams("vorIn.txt");
                           g.EnableSpecialParams();
                           g.ConfigureSpecialParams(1.0, nullptr);
                           g.GetSpecialConstraints(nullptr);
                           Note(std::to_string(g.GetNumSpecialParams()));
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "0\n");
}

TEST_F(SpecialParamTest, WriteModes) {
  SpecialParam sp("BC", "BestCost", "none", "c1", 2.5);
  EXPECT_EQ(vortest::WrittenBy([&](FILE* f) {
              for (int mode : {1, 2, 5, 6, 3}) sp.Write(f, mode);
            }),
            "2.500000E+00  2.500000  Name  = BC  Type  = BestCost  Limit = none  "
            "Constraint = c1  Est Value = 2.500000E+00\n"
            "BC                 : 2.500000E+00\nBC            ");
}

TEST_F(SpecialParamTest, InputErrorsEndTheRun) {
  struct Case {
    const char* lines;
    const char* message;
  } cases[] = {
      {"BC 1 BestCost none\n", "InitSpecialParams() : Unexpected end of input"},
      {"BC\n", "InitSpecialParams() : Unexpected end of input"},
      {"BC 1 BestConstraint upper c1\n",
       "Special parameter |BC|: BestConstraint is not available in this build"},
  };
  for (const Case& c : cases) {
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
  EXPECT_EQ(RunWithInput(std::string(kParams) + "BeginSpecialParams\nBC 1 BestCost none none\n",
                         []() {
                           ParameterGroup g;
                           g.InitSpecialParams("vorIn.txt");
                         }),
            1);
  EXPECT_NE(Errors().find("Missing token EndSpecialParams"), std::string::npos) << Errors();
}

}  // namespace
