/*
 * Exercises the process-wide registry of the current model, algorithm and statistics object, and
 * the free functions that work through it. Each body is a lambda that Run executes in a child
 * process, and its status is compared with kBodyDone. The fakes register themselves on
 * construction and take themselves out on deletion, so the order of new and delete drives most
 * cases. Statistics objects are registered and unregistered by hand. What the child notes in a
 * file is read back by the parent afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "FakeRunObjects.h"
#include "IsolatedRun.h"
#include "core/Registry.h"
#include "core/ResidualWriterABC.h"

namespace {

using vortest::FakeAlgorithm;
using vortest::FakeModel;

// Registry state is process-wide; every test that registers something runs in
// a child so the other tests start from an empty registry.
class RegistryTest : public vortest::IsolatedRun {};

TEST_F(RegistryTest, WithoutModelTheModelCallsFallBack) {
  EXPECT_EQ(Run([] {
              ASSERT_EQ(GetRegisteredModelPtr(), nullptr);
              EXPECT_TRUE(std::isinf(RunModel()));
              EXPECT_GT(RunModel(), 0);
              EXPECT_EQ(GetNumDigitsOfPrecision(), 6);
              // These two calls return nothing to compare; the case only asks that they come back
              // without a registered model.
              SaveModel(0);
              WriteIterationResiduals();
            }),
            vortest::kBodyDone);
}

TEST_F(RegistryTest, RegisteredModelServesTheModelCalls) {
  EXPECT_EQ(Run([] {
              FakeModel* model = new FakeModel();
              // No explicit registration is needed: constructing the fake is enough, and deleting
              // it below brings back the infinite fallback.
              EXPECT_EQ(GetRegisteredModelPtr(), model);
              EXPECT_EQ(RunModel(), 3.5);
              EXPECT_EQ(model->m_Count, 1);
              EXPECT_EQ(GetNumDigitsOfPrecision(), 12);
              SaveModel(3);
              EXPECT_EQ(model->m_SavedRank, 3);
              delete model;
              EXPECT_EQ(GetRegisteredModelPtr(), nullptr);
              EXPECT_TRUE(std::isinf(RunModel()));
            }),
            vortest::kBodyDone);
}

TEST_F(RegistryTest, DeletingAnObjectClearsOnlyItsOwnRegistration) {
  EXPECT_EQ(Run([] {
              FakeModel* older = new FakeModel("older");
              FakeModel* newer = new FakeModel("newer");
              // The newer model has already replaced this one in the registry, so its deletion
              // must leave the newer registration alone.
              delete older;
              EXPECT_EQ(GetRegisteredModelPtr(), newer);
              FakeAlgorithm* alg = new FakeAlgorithm();
              EXPECT_EQ(GetRegisteredAlgPtr(), alg);
              delete alg;
              EXPECT_EQ(GetRegisteredAlgPtr(), nullptr);
              delete newer;
              EXPECT_EQ(GetRegisteredModelPtr(), nullptr);
            }),
            vortest::kBodyDone);
}

TEST_F(RegistryTest, StatsRegistrationIsClearedByItsOwner) {
  EXPECT_EQ(Run([] {
              struct Writer : ResidualWriterABC {
                void WriteResiduals(int, char*) override {}
              } a, b;
              ResidualWriterABC* stats = &a;
              ResidualWriterABC* other = &b;
              RegisterStatsPtr(stats);
              // This writer was never registered, so asking to remove it must not disturb the one
              // that is.
              UnregisterStatsPtr(other);
              EXPECT_EQ(GetRegisteredStatsPtr(), stats);
              UnregisterStatsPtr(stats);
              EXPECT_EQ(GetRegisteredStatsPtr(), nullptr);
            }),
            vortest::kBodyDone);
}

// A statistics object that notes every residual write it is asked for.
struct NotingWriter : ResidualWriterABC {
  void WriteResiduals(int step, char* prefix) override {
    // The bars show where the prefix begins and ends, so an empty prefix or stray blanks would be
    // visible in the file.
    vortest::Note(std::to_string(step) + " |" + prefix + "|", "written.txt");
  }
};

TEST_F(RegistryTest, ResidualFilesNeedModelAlgorithmAndStatsObject) {
  EXPECT_EQ(Run([] {
              NotingWriter writer;
              FakeModel* model = new FakeModel();
              FakeAlgorithm* alg = new FakeAlgorithm();
              // Model and algorithm exist but no statistics object does, so nothing may appear in
              // the file ahead of the marker line noted next.
              WriteIterationResiduals();
              vortest::Note("stats registered", "written.txt");
              RegisterStatsPtr(&writer);
              SetIterationResidualsPrefix("_GML", 0);
              // A null prefix keeps the stored text and appends the trial number, turning _GML
              // into _GML_T001.
              SetIterationResidualsPrefix(nullptr, 1);
              WriteIterationResiduals();
              delete alg;
              WriteIterationResiduals();
              // A fresh algorithm is put in place first, so that the model is the only thing
              // missing in the last call.
              new FakeAlgorithm();
              delete model;
              WriteIterationResiduals();
              // The writer is a local of this body, so it is taken out of the registry before it
              // goes out of scope.
              UnregisterStatsPtr(&writer);
            }),
            vortest::kBodyDone);
  // One write: the algorithm's iteration and the prefix with its trial suffix.
  EXPECT_EQ(Read("written.txt"), "stats registered\n7 |_GML_T001|\n");
}

TEST_F(RegistryTest, TrialSuffixesAreAppendedAndANewModelEmptiesThePrefix) {
  EXPECT_EQ(Run([] {
              SetIterationResidualsPrefix("_GML", 0);
              SetIterationResidualsPrefix(nullptr, 1);
              SetIterationResidualsPrefix(nullptr, 2);
              EXPECT_STREQ(GetIterationResidualsPrefix(), "_GML_T001_T002");
              new FakeModel();
              EXPECT_STREQ(GetIterationResidualsPrefix(), "");
            }),
            vortest::kBodyDone);
}

TEST_F(RegistryTest, PrefixHoldsAtMost999Characters) {
  EXPECT_EQ(Run([] {
              std::string longPrefix(1500, 'p');
              SetIterationResidualsPrefix(longPrefix.c_str(), 0);
              EXPECT_EQ(std::string(GetIterationResidualsPrefix()), std::string(999, 'p'));
              // The 999 characters kept from the 1500 leave no room, so the suffix for trial 4
              // must not lengthen the text.
              SetIterationResidualsPrefix(nullptr, 4);
              EXPECT_EQ(std::string(GetIterationResidualsPrefix()).size(), 999u);
            }),
            vortest::kBodyDone);
}

TEST_F(RegistryTest, ThresholdAndTrialStartAtInfinityAndZeroAndKeepTheLastValue) {
  EXPECT_EQ(Run([] {
              EXPECT_TRUE(std::isinf(GetObjFuncThreshold()));
              EXPECT_GT(GetObjFuncThreshold(), 0);
              EXPECT_EQ(GetTrialNumber(), 0);
              SetObjFuncThreshold(2.5);
              SetTrialNumber(7);
              // Setting the number twice shows that the later value replaces the earlier one: 8,
              // not 7 or a sum.
              SetTrialNumber(8);
              EXPECT_EQ(GetObjFuncThreshold(), 2.5);
              EXPECT_EQ(GetTrialNumber(), 8);
            }),
            vortest::kBodyDone);
}

}  // namespace
