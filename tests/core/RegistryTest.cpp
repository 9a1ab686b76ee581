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
              if (GetRegisteredModelPtr() != nullptr) std::exit(1);
              bool ok = std::isinf(RunModel()) && RunModel() > 0;
              ok = ok && (GetNumDigitsOfPrecision() == 6);
              SaveModel(0);
              WriteIterationResiduals();
              std::exit(ok ? vortest::kBodyDone : 1);
            }),
            vortest::kBodyDone);
}

TEST_F(RegistryTest, RegisteredModelServesTheModelCalls) {
  EXPECT_EQ(Run([] {
              FakeModel* model = new FakeModel();
              bool ok = (GetRegisteredModelPtr() == model);
              ok = ok && (RunModel() == 3.5) && (model->m_Count == 1);
              ok = ok && (GetNumDigitsOfPrecision() == 12);
              SaveModel(3);
              ok = ok && (model->m_SavedRank == 3);
              delete model;
              ok = ok && (GetRegisteredModelPtr() == nullptr) && std::isinf(RunModel());
              std::exit(ok ? vortest::kBodyDone : 1);
            }),
            vortest::kBodyDone);
}

TEST_F(RegistryTest, DeletingAnObjectClearsOnlyItsOwnRegistration) {
  EXPECT_EQ(Run([] {
              FakeModel* older = new FakeModel("older");
              FakeModel* newer = new FakeModel("newer");
              delete older;
              bool ok = (GetRegisteredModelPtr() == newer);
              FakeAlgorithm* alg = new FakeAlgorithm();
              ok = ok && (GetRegisteredAlgPtr() == alg);
              delete alg;
              ok = ok && (GetRegisteredAlgPtr() == nullptr);
              delete newer;
              ok = ok && (GetRegisteredModelPtr() == nullptr);
              std::exit(ok ? vortest::kBodyDone : 1);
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
              UnregisterStatsPtr(other);
              bool ok = (GetRegisteredStatsPtr() == stats);
              UnregisterStatsPtr(stats);
              ok = ok && (GetRegisteredStatsPtr() == nullptr);
              std::exit(ok ? vortest::kBodyDone : 1);
            }),
            vortest::kBodyDone);
}

TEST_F(RegistryTest, ResidualFilesNeedAStatsObject) {
  // A model and an algorithm alone do not write residual files.
  EXPECT_EQ(Run([] {
              new FakeModel();
              new FakeAlgorithm();
              WriteIterationResiduals();
            }),
            vortest::kBodyDone);
}

TEST_F(RegistryTest, TrialSuffixesAreAppendedAndANewModelEmptiesThePrefix) {
  EXPECT_EQ(Run([] {
              SetIterationResidualsPrefix("_GML", 0);
              SetIterationResidualsPrefix(nullptr, 1);
              SetIterationResidualsPrefix(nullptr, 2);
              bool ok = (std::string(GetIterationResidualsPrefix()) == "_GML_T001_T002");
              new FakeModel();
              ok = ok && (std::string(GetIterationResidualsPrefix()).empty());
              std::exit(ok ? vortest::kBodyDone : 1);
            }),
            vortest::kBodyDone);
}

TEST_F(RegistryTest, PrefixHoldsAtMost999Characters) {
  EXPECT_EQ(Run([] {
              std::string longPrefix(1500, 'p');
              SetIterationResidualsPrefix(longPrefix.c_str(), 0);
              bool ok = (std::string(GetIterationResidualsPrefix()) == std::string(999, 'p'));
              SetIterationResidualsPrefix(nullptr, 4);
              ok = ok && (std::string(GetIterationResidualsPrefix()).size() == 999);
              std::exit(ok ? vortest::kBodyDone : 1);
            }),
            vortest::kBodyDone);
}

TEST_F(RegistryTest, ThresholdAndTrialStartAtInfinityAndZeroAndKeepTheLastValue) {
  EXPECT_EQ(Run([] {
              bool ok = std::isinf(GetObjFuncThreshold()) && (GetObjFuncThreshold() > 0) &&
                        (GetTrialNumber() == 0);
              SetObjFuncThreshold(2.5);
              SetTrialNumber(7);
              SetTrialNumber(8);
              ok = ok && (GetObjFuncThreshold() == 2.5) && (GetTrialNumber() == 8);
              std::exit(ok ? vortest::kBodyDone : 1);
            }),
            vortest::kBodyDone);
}

}  // namespace
