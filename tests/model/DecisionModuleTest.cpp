// Ranks behind the decision module's selection weights.
#include <gtest/gtest.h>

#include <cmath>

#include "model/DecisionModule.h"

namespace {

TEST(DecisionModuleRank, LowestValueGetsTheLargestWeight) {
  // Best AICc values 3, 1 and 3 give the weights 1, 3 and 1.
  const double best[] = {3.0, 1.0, 3.0};
  const int expected[] = {1, 3, 1};
  for (int i = 0; i < 3; i++) EXPECT_EQ(DecisionModule::GetRank(i, best, 3, 0), expected[i]);
  // Minus infinity (an exact fit) ranks lowest of all.
  const double exact[] = {2.0, -INFINITY};
  EXPECT_EQ(DecisionModule::GetRank(1, exact, 2, 0), 2);
  // Order 1 counts smaller values; no values or another order gives 1.
  EXPECT_EQ(DecisionModule::GetRank(0, best, 3, 1), 2);
  EXPECT_EQ(DecisionModule::GetRank(0, best, 0, 0), 1);
  EXPECT_EQ(DecisionModule::GetRank(1, best, 3, 5), 1);
  const int counts[] = {4, 9, 4};
  EXPECT_EQ(DecisionModule::GetRank(0, counts, 3, 0), 2);
  EXPECT_EQ(DecisionModule::GetRank(1, counts, 3, 1), 3);
}

}  // namespace
