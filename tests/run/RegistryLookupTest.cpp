// Look-ups through the registered model and the telescoping correction.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "FakeRunObjects.h"
#include "GroupRun.h"
#include "core/ModelABC.h"
#include "core/Registry.h"
#include "parameters/ParameterGroup.h"
#include "run/RegistryLookup.h"

namespace {

using vortest::GroupRun;
using vortest::kBodyDone;
using vortest::Note;

// A registered model that only holds a group and a telescoping strategy.
class GroupModel : public vortest::StubModel {
 public:
  // The group is borrowed and may be null; a caller that passes one must keep it alive longer than
  // the model.
  GroupModel(ParameterGroup* group, int strategy) {
    m_pParams = group;
    m_Strategy = strategy;
    RegisterModelPtr(this);
  }
};

TEST(RegistryLookupTest, WithoutAModelEverythingIsNone) {
  // A precondition, not a result: a model left registered by another test would make the checks
  // below meaningless.
  ASSERT_EQ(GetRegisteredModelPtr(), nullptr);
  EXPECT_EQ(GetParameterByName("x"), nullptr);
  EXPECT_EQ(GetTiedParameterByName("x"), nullptr);
  EXPECT_EQ(GetConstraintByName("x"), nullptr);
  EXPECT_EQ(GetParameterName(0), nullptr);
  EXPECT_EQ(GetParameterValStr(0, 1.0), nullptr);
  EXPECT_EQ(GetFilePairs(), nullptr);
  // Without a model there is no strategy to ask, so the last argument comes back unchanged.
  EXPECT_DOUBLE_EQ(TelescopicCorrection(0, 10, 9, 0.5, 3.0), 3.0);
}

TEST(RegistryLookupTest, TelescopicCorrectionFollowsTheModelsStrategy) {
  {
    // Each model has its own block, so it is destroyed before the next one registers itself.
    GroupModel none(nullptr, TS_NONE);
    EXPECT_DOUBLE_EQ(TelescopicCorrection(0, 10, 9, 0.5, 3.0), 3.0);
  }
  {
    // 9 stands for a strategy the correction does not know; it then behaves as with TS_NONE.
    GroupModel unknown(nullptr, 9);
    EXPECT_DOUBLE_EQ(TelescopicCorrection(0, 10, 9, 0.5, 3.0), 3.0);
  }
  GroupModel linear(nullptr, TS_LIN);
  // The linear strategy draws 3.0 towards 9, to 6.465, while 7.0 below stays where it is. The
  // tolerance covers rounding in the arithmetic.
  EXPECT_NEAR(TelescopicCorrection(0, 10, 9, 0.5, 3.0), 6.465, 1e-12);
  EXPECT_DOUBLE_EQ(TelescopicCorrection(0, 10, 9, 0.5, 7.0), 7.0);
  EXPECT_EQ(GetFilePairs(), nullptr);           // not a model driver: no file pairs
  EXPECT_EQ(GetParameterByName("x"), nullptr);  // no group
}

// Unlike the tests above, this one needs a real ParameterGroup, and so an input text to build it
// from.
class RegistryGroupTest : public GroupRun {};

TEST_F(RegistryGroupTest, ParameterLookupsAndValueTextLeaveTheEstimate) {
  const std::string input =
      "BeginParams\nx 2 0 10 none none none F6.2\nEndParams\n"
      "BeginIntegerParams\nn 4 0 9\nEndIntegerParams\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ParameterGroup g;
                           GroupModel model(&g, TS_NONE);
                           char line[400];
                           // Real parameters come before integer ones in the index, so x is 0 and
                           // n is 1.
                           EXPECT_EQ(GetParameterByName("n"), g.GetParamPtr(1));
                           EXPECT_EQ(GetParameterByName("y"), nullptr);
                           snprintf(line, sizeof(line), "%s %s", GetParameterName(0),
                                    GetParameterName(1));
                           Note(line);
                           // Each text is copied into a string at once, so the second call cannot
                           // affect the first result.
                           std::string a = GetParameterValStr(0, 7.5);
                           std::string b = GetParameterValStr(1, 6.6);
                           snprintf(line, sizeof(line), "|%s| |%s| %g %g", a.c_str(), b.c_str(),
                                    g.GetParamPtr(0)->GetEstVal(), g.GetParamPtr(1)->GetEstVal());
                           Note(line);
                         }),
            kBodyDone);
  // F6.2 prints 7.5 six characters wide with two decimals, and the integer parameter rounds 6.6 to
  // 7. The estimates stay at 2 and 4, because the value to print is only passed through.
  EXPECT_EQ(Read("notes.txt"), "x n\n|  7.50| |7| 2 4\n");
}

}  // namespace
