// The objective that the user's model prints behind a tag.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "IsolatedRun.h"
#include "core/Exception.h"
#include "model/UserObjFunc.h"

namespace {

using vortest::IsolatedRun;
using vortest::kBodyDone;

// Checks how UserObjFunc takes the objective value from the text that a model printed. Each case
// writes out.txt and calls Evaluate, which computes the value in a child run and hands it back
// through value.txt. Fatal cases end the child inside that run, so they are judged by status 1 and
// the text in child.out. Logged model errors leave the value intact and are read from
// VorErrors0.txt.
class UserObjFuncTest : public IsolatedRun {
 protected:
  // Evaluates the objective on out.txt in a child; the value goes to value.txt.
  int Evaluate() const {
    return Run([] {
      UserObjFunc obj("out.txt");
      EXPECT_STREQ(obj.GetObjFuncStr(), "USER");
      // This objective has no observations behind it, so the multi-objective call must cope with a
      // null array and a count of -1, and the group pointer is null.
      EXPECT_EQ(obj.CalcMultiObjFunc(nullptr, -1), -1);
      EXPECT_EQ(obj.GetObsGroupPtr(), nullptr);
      double value = obj.CalcObjFunc();
      FILE* f = std::fopen("value.txt", "w");
      std::fprintf(f, "%.6f", value);
      std::fclose(f);
      ReportErrors();
    });
  }
};

TEST_F(UserObjFuncTest, LastTagDecides) {
  // Blank lines before the number and text after it are passed over. The word abc does no harm in
  // the last case because a later tag supplies 2.
  const struct {
    const char* output;
    const char* value;
  } cases[] = {
      {"header\nVOR_ObjFuncVal 3.0\nmore\nVOR_ObjFuncVal 2.5\n", "2.500000"},
      {"VOR_ObjFuncVal\n\n   12.5 trailing", "12.500000"},
      {"x VOR_ObjFuncVal= 7", "7.000000"},               // the tag's own word is skipped
      {"VOR_ObjFuncVal 4\nVOR_ObjFuncVal", "4.000000"},  // an empty last tag keeps 4
      {"VOR_ObjFuncVal abc\nVOR_ObjFuncVal 2", "2.000000"},
  };
  for (const auto& c : cases) {
    Write("out.txt", c.output);
    // Stops at the first failed run, since value.txt could still hold the number of the case
    // before.
    ASSERT_EQ(Evaluate(), kBodyDone) << c.output;
    EXPECT_EQ(Read("value.txt"), c.value) << c.output;
  }
}

TEST_F(UserObjFuncTest, MissingTagValueOrFileIsFatal) {
  // An empty tag is fatal only when no earlier tag gave a value. A word after the last tag is
  // fatal even though an earlier tag gave 2.
  const struct {
    const char* output;  // nullptr: no file at all
    const char* message;
  } cases[] = {
      {"no tag here\n", "Couldn't locate VOR_ObjFuncVal tag-string in model output"},
      {"result VOR_ObjFuncVal", "Couldn't locate objective function value for model output"},
      // A word would read as a perfect 0.
      {"VOR_ObjFuncVal 2\nVOR_ObjFuncVal flow",
       "The objective value |flow| after VOR_ObjFuncVal in |out.txt| is not a number"},
      {nullptr, "UserObjFunc::FileToString(): couldn't open |out.txt|"},
  };
  for (const auto& c : cases) {
    // Clears the output of the previous case, so that the nullptr entry really finds no file.
    std::remove((dir / "out.txt").c_str());
    if (c.output != nullptr) Write("out.txt", c.output);
    EXPECT_EQ(Evaluate(), 1);
    EXPECT_NE(Read("child.out").find(c.message), std::string::npos) << Read("child.out");
  }
}

TEST_F(UserObjFuncTest, ModelErrorCodeIsLoggedButKeepsTheValue) {
  // The code no_errors counts as success and adds nothing to the error count.
  Write("out.txt", "VOR_ModelErrCode no_errors\nVOR_ObjFuncVal 1.5\n");
  ASSERT_EQ(Evaluate(), kBodyDone);
  EXPECT_NE(Read("VorErrors0.txt").find("A total of 0 errors"), std::string::npos);

  // The rest of the tag's line goes into the log, but the following line "end" does not.
  Write("out.txt", "VOR_ObjFuncVal 1.5\nVOR_ModelErrCode solver diverged\nend\n");
  ASSERT_EQ(Evaluate(), kBodyDone);
  EXPECT_EQ(Read("value.txt"), "1.500000");
  const std::string errors = Read("VorErrors0.txt");
  EXPECT_NE(errors.find("A total of 1 errors"), std::string::npos) << errors;
  EXPECT_NE(errors.find("MODEL EXECUTION"), std::string::npos) << errors;
  EXPECT_NE(errors.find(": VOR_ModelErrCode solver diverged \n"), std::string::npos) << errors;
}

}  // namespace
