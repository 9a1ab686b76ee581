/*
 * Checks two objective functions against sums worked out by hand: WSSE adds the squares of the
 * weighted residuals, SAWE their absolute values. Observations are parsed from input text,
 * computed values are set directly instead of coming from a model run, and the objectives read
 * both through a shared group. Constructing a WSSE sets the process-wide Box-Cox globals, so the
 * most recent construction decides how earlier objects calculate too, and the fixture resets these
 * globals after each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "InputFolderTest.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/ProgramType.h"
#include "model/BoxCox.h"
#include "model/ObservationGroup.h"
#include "model/SAWE.h"
#include "model/WSSE.h"

namespace {

namespace fs = std::filesystem;

// Builds observation groups from a scratch vorIn.txt and restores the
// process-wide Box-Cox settings after each test.
class ObjectiveTest : public vortest::InputFolderTest {
 protected:
  void TearDown() override {
    gBoxCoxFlag = false;
    gBoxCoxParam = 1.0;
    InputFolderTest::TearDown();
  }

  // A line gives name, measured value, weight, file, keyword, line and column. The temporary
  // stream closes at the end of its statement, so the text is complete on disk before InitDataLine
  // gets the file name.
  std::unique_ptr<ObservationGroup> MakeGroup(const std::string& lines) {
    std::ofstream(dir / "vorIn.txt") << "BeginObservations\n" << lines << "EndObservations\n";
    InitDataLine("vorIn.txt");
    return std::make_unique<ObservationGroup>();
  }
  std::string Setup(WSSE& wsse) {
    return vortest::WrittenBy([&](FILE* file) { wsse.WriteSetupToFile(file); });
  }
};

TEST_F(ObjectiveTest, WeightMultipliesTheResidualBeforeSquaring) {
  auto group = MakeGroup("o1 10 0.5 out.dat; K 0 2\n");
  group->GetObsPtr(0)->SetComputedVal(8.0);
  WSSE wsse(group.get(), false, 1.0);
  SAWE sawe(group.get());
  EXPECT_STREQ(wsse.GetObjFuncStr(), "WSSE");
  EXPECT_STREQ(sawe.GetObjFuncStr(), "SAWE");
  EXPECT_EQ(wsse.GetObsGroupPtr(), group.get());
  // The weighted residual is 0.5 * (10 - 8) = 1, so both sums are 1. Applying the weight after
  // squaring would give 0.5 * 4 = 2 and show up here.
  EXPECT_DOUBLE_EQ(wsse.CalcObjFunc(), 1.0);
  EXPECT_DOUBLE_EQ(sawe.CalcObjFunc(), 1.0);
  EXPECT_DOUBLE_EQ(wsse.CalcUntransformedObjFunc(), 1.0);
  EXPECT_EQ(Setup(wsse), "");
  EXPECT_EQ(wsse.GetConstraintPtr("x"), nullptr);
  EXPECT_EQ(wsse.GetResponseVarGroup(), nullptr);
}

TEST_F(ObjectiveTest, SumsOverAllObservationsWithSignedResiduals) {
  auto group = MakeGroup(
      "o1 10 0.5 out.dat; K 0 2\n"
      "o2 1 2 out.dat; K 0 2\n"
      "o3 5 1 out.dat; K 0 2 ' ' yes\n");
  group->GetObsPtr(0)->SetComputedVal(8.0);  // weighted residual 1
  group->GetObsPtr(1)->SetComputedVal(4.0);  // weighted residual -6
  group->GetObsPtr(2)->SetComputedVal(5.5);  // residual -0.5
  WSSE wsse(group.get(), false, 1.0);
  SAWE sawe(group.get());
  EXPECT_DOUBLE_EQ(wsse.CalcObjFunc(), 1.0 + 36.0 + 0.25);
  EXPECT_DOUBLE_EQ(sawe.CalcObjFunc(), 1.0 + 6.0 + 0.5);
  EXPECT_DOUBLE_EQ(group->GetObsPtr(1)->CalcResidual(false, false), -3.0);
  EXPECT_DOUBLE_EQ(group->GetObsPtr(1)->CalcResidual(false, true), -6.0);
}

TEST_F(ObjectiveTest, BoxCoxTransformsTheWeightedValues) {
  auto group = MakeGroup("o1 10 0.5 out.dat; K 0 2\n");
  Observation* obs = group->GetObsPtr(0);
  obs->SetComputedVal(8.0);

  WSSE lambdaOne(group.get(), true, 1.0);
  EXPECT_TRUE(gBoxCoxFlag);
  EXPECT_DOUBLE_EQ(lambdaOne.CalcObjFunc(), 1.0);  // ((5 - 1) - (4 - 1))^2
  // Asking for the transform brings the weight with it even when the second argument is false: 0.5
  // * 10 - 1 = 4, where the unweighted 10 would give 9.
  EXPECT_DOUBLE_EQ(obs->GetMeasuredVal(true, false), 4.0);
  EXPECT_DOUBLE_EQ(obs->GetComputedVal(true, true), 3.0);  // transformed wins
  EXPECT_DOUBLE_EQ(lambdaOne.CalcUntransformedObjFunc(), 1.0);
  EXPECT_EQ(Setup(lambdaOne),
            "WSSE calibration using a Transform-Both-Sides approach.\n"
            "Box-Cox Parameter (b) : 1.000000\n"
            "Box-Cox Formula : h(y,b) = (y^b - 1) / b\n");

  WSSE lambdaZero(group.get(), true, 0.0);
  double expected = std::pow(std::log(5.0) - std::log(4.0), 2.0);
  EXPECT_DOUBLE_EQ(lambdaZero.CalcObjFunc(), expected);
  EXPECT_EQ(Setup(lambdaZero),
            "WSSE calibration using a Transform-Both-Sides approach.\n"
            "Box-Cox Parameter (b) : 0.000000\n"
            "Box-Cox Formula : h(y,b) = log(y)\n");

  WSSE lambdaHalf(group.get(), true, 0.5);
  double h5 = (std::sqrt(5.0) - 1.0) / 0.5;
  double h4 = (std::sqrt(4.0) - 1.0) / 0.5;
  EXPECT_DOUBLE_EQ(lambdaHalf.CalcObjFunc(), (h5 - h4) * (h5 - h4));
  EXPECT_EQ(TakeErrors().find("Box-Cox"), std::string::npos);

  // A later construction with the option off switches it off process-wide.
  WSSE off(group.get(), false, 1.0);
  EXPECT_FALSE(gBoxCoxFlag);
  // lambdaHalf was built with the transform on, yet now returns the plain (5 - 4)^2 = 1, because
  // it follows the globals at calculation time.
  EXPECT_DOUBLE_EQ(lambdaHalf.CalcObjFunc(), 1.0);
}

TEST_F(ObjectiveTest, NonPositiveValueIsLoggedAndEntersUntransformed) {
  auto group = MakeGroup("o1 10 0.5 out.dat; K 0 2\n");
  group->GetObsPtr(0)->SetComputedVal(0.0);
  WSSE wsse(group.get(), true, 0.0);
  // The weighted computed value is 0.5 * 0 = 0, which has no logarithm, so it enters the residual
  // as 0 while the measured side is still log(5).
  EXPECT_DOUBLE_EQ(wsse.CalcObjFunc(), std::pow(std::log(5.0) - 0.0, 2.0));
  std::string report = TakeErrors();
  EXPECT_NE(report.find("BAD ARGUMENTS"), std::string::npos) << report;
  EXPECT_NE(report.find("Couldn't perform Box-Cox transformation, data is non-positive!"),
            std::string::npos)
      << report;
}

TEST_F(ObjectiveTest, UnWeightJacobianFollowsTheBoxCoxSetting) {
  // The Jacobian entry is divided by w^b: 6 / 2 = 3 with the transform off, 6 / 2^0 = 6 for the
  // logarithm, where a constant factor only shifts the value, and 6 / 2^2 = 1.5 for b = 2.
  gBoxCoxFlag = false;
  EXPECT_DOUBLE_EQ(UnWeightJacobian(6.0, 2.0), 3.0);
  gBoxCoxFlag = true;
  gBoxCoxParam = 0.0;
  EXPECT_DOUBLE_EQ(UnWeightJacobian(6.0, 2.0), 6.0);
  gBoxCoxParam = 2.0;
  EXPECT_DOUBLE_EQ(UnWeightJacobian(6.0, 2.0), 1.5);
}

TEST_F(ObjectiveTest, MultiObjectiveFormGivesOneSumPerGroup) {
  auto group = MakeGroup(
      "a1 1 1 out.dat; K 0 2 ' ' no A\n"
      "b1 2 1 out.dat; K 0 2 ' ' no B\n"
      "a2 3 2 out.dat; K 0 2 ' ' no A\n");
  group->GetObsPtr(0)->SetComputedVal(0.0);  // 1
  group->GetObsPtr(1)->SetComputedVal(5.0);  // 9
  group->GetObsPtr(2)->SetComputedVal(1.0);  // 16
  WSSE wsse(group.get(), false, 1.0);
  SAWE sawe(group.get());
  // A null array asks only for the number of groups; SAWE answers -1 instead of a count.
  EXPECT_EQ(wsse.CalcMultiObjFunc(nullptr, -1), 2);
  EXPECT_EQ(sawe.CalcMultiObjFunc(nullptr, -1), -1);
  double values[2] = {-1.0, -1.0};
  EXPECT_EQ(wsse.CalcMultiObjFunc(values, 2), 2);
  // Group A collects a1 and a2, which are not adjacent in the input: (1 - 0)^2 + (2 * (3 - 1))^2 =
  // 17. B has (2 - 5)^2 = 9.
  EXPECT_DOUBLE_EQ(values[0], 17.0);
  EXPECT_DOUBLE_EQ(values[1], 9.0);

  // After every member of B is excluded the count stays, and B sums to 0.
  group->ExcludeObs("b1");
  EXPECT_EQ(wsse.CalcMultiObjFunc(values, 2), 2);
  EXPECT_DOUBLE_EQ(values[0], 17.0);
  EXPECT_DOUBLE_EQ(values[1], 0.0);
}

TEST_F(ObjectiveTest, EmptyGroupGivesZero) {
  // The only observation has weight 0 and does not count as a member, so both sums run over
  // nothing and there is no group to report.
  auto group = MakeGroup("a 1 0 out.dat; K 0 2\n");
  TakeErrors();
  WSSE wsse(group.get(), false, 1.0);
  SAWE sawe(group.get());
  EXPECT_DOUBLE_EQ(wsse.CalcObjFunc(), 0.0);
  EXPECT_DOUBLE_EQ(sawe.CalcObjFunc(), 0.0);
  EXPECT_EQ(wsse.CalcMultiObjFunc(nullptr, -1), 0);
}

}  // namespace
