// The point helpers of the multi-start driver: distances to the visited
// points and the choice of a start point among the candidates.
#include <gtest/gtest.h>

#include <cfloat>

#include "localsearch/LevenbergAlgorithm.h"

namespace {

TEST(LevenbergPoints, MinDistIsTheNearestVisitedPoint) {
  double a[2] = {0.0, 0.0};
  double b[2] = {3.0, 4.0};
  double c[2] = {1.0, 1.0};
  PARAMETER_LIST_STRUCT nb = {{0, 0.0, b}, nullptr};
  PARAMETER_LIST_STRUCT na = {{0, 0.0, a}, &nb};
  double p[2] = {3.0, 3.0};
  POINT_ND_STRUCT pt = {0, 0.0, p};
  EXPECT_DOUBLE_EQ(MinPointDist(&pt, &na, 2), 1.0);
  EXPECT_DOUBLE_EQ(MinPointDist(&pt, nullptr, 2), DBL_MAX);

  POINT_ND_STRUCT to = {0, 0.0, c};
  CopyPoint(&pt, &to, 2);
  EXPECT_EQ(c[0], 3.0);
  EXPECT_EQ(c[1], 3.0);
}

// Replays the driver's selection over a row of candidate distances.
int Chosen(const double* dist, int n) {
  int chosen = -1;
  double best = 0.0;
  for (int i = 0; i < n; i++) {
    if (TakeCandidate(i, dist[i], best)) {
      chosen = i;
      best = dist[i];
    }
  }
  return chosen;
}

TEST(LevenbergPoints, StartPointIsAlwaysChosen) {
  struct Case {
    double dist[4];
    int expected;
  } cases[] = {
      {{0.0, 0.0, 0.0, 0.0}, 0},  // every candidate on a visited point
      {{0.0, 2.0, 1.0, 2.0}, 1},  // the earlier of equally far ones
      {{1.0, 0.5, 3.0, 0.0}, 2},  // the farthest
  };
  for (const Case& c : cases) EXPECT_EQ(Chosen(c.dist, 4), c.expected);
}

}  // namespace
