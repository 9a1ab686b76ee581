// Building blocks of the shuffled complex evolution and of the balanced
// exploration-exploitation search that a whole run does not pin down.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/RandomNumbers.h"
#include "population/BEERS.h"
#include "population/SCEUA.h"

namespace {

TEST(SCESubComplex, PositionsAreDistinctAscendingAndFavourTheBest) {
  ResetRandomSeed(11);
  std::map<int, int> hits;
  // At 30000 draws the standard error of a frequency near 1/2 is about 0.003, so the tolerance of
  // 0.015 below is roughly five times that.
  const int draws = 30000;
  for (int i = 0; i < draws; i++) {
    const std::vector<int> p = SCESubComplexPositions(3, 2);
    ASSERT_EQ(p.size(), 2u);
    // Strict order also proves that the two positions differ; with the two range checks they lie
    // in 0 to 2.
    ASSERT_LT(p[0], p[1]);
    ASSERT_GE(p[0], 0);
    ASSERT_LE(p[1], 2);
  }
  // A single position follows 2 (NPG - k) / (NPG (NPG + 1)).
  for (int i = 0; i < draws; i++) hits[SCESubComplexPositions(3, 1)[0]]++;
  // With NPG 3 the formula gives 6/12, 4/12 and 2/12 for k = 0, 1 and 2.
  EXPECT_NEAR(hits[0] / double(draws), 1.0 / 2.0, 0.015);
  EXPECT_NEAR(hits[1] / double(draws), 1.0 / 3.0, 0.015);
  EXPECT_NEAR(hits[2] / double(draws), 1.0 / 6.0, 0.015);
}

TEST(SCESubComplex, WholeComplexTakesNoRandomNumber) {
  ResetRandomSeed(5);
  const double before = UniformRandom();
  // The same seed again: had the call below drawn a number, the next UniformRandom would return
  // the second of the sequence instead of the first.
  ResetRandomSeed(5);
  EXPECT_EQ(SCESubComplexPositions(4, 4), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(UniformRandom(), before);
}

TEST(SCERemoveLastComplex, DropsOnePointOfEveryGroupOfRanks) {
  // NGS 3, NPG 4: 1-based positions 3, 6, 9 and 12 leave.
  std::vector<std::vector<double>> x;
  std::vector<double> f;
  for (int i = 0; i < 12; i++) {
    x.push_back({double(i)});
    // Each value is ten times its point, so the loop at the end shows whether points and values
    // were removed together.
    f.push_back(double(i) * 10.0);
  }
  SCERemoveLastComplex(3, 4, &x, &f);
  ASSERT_EQ(x.size(), 8u);
  const std::vector<double> kept = {0, 1, 3, 4, 6, 7, 9, 10};
  for (size_t i = 0; i < kept.size(); i++) {
    EXPECT_EQ(x[i][0], kept[i]);
    EXPECT_EQ(f[i], kept[i] * 10.0);
  }
}

std::unique_ptr<ARCHIVE_STRUCT> Node(double f, std::vector<double> x) {
  auto n = std::make_unique<ARCHIVE_STRUCT>();
  n->F = {f};
  n->X = std::move(x);
  // The size is read from n->X, since x has been moved from by now.
  n->nX = static_cast<int>(n->X.size());
  n->nF = 1;
  return n;
}

TEST(BEERSArchive, ProbabilitiesRanksAndNearestPoint) {
  BEERSArchive list;
  list.push_back(Node(2.0, {0.0}));
  list.push_back(Node(4.0, {1.0}));
  list.push_back(Node(8.0, {2.0}));
  // The expected values are 2.0 divided by each F: 2/2, 2/4 and 2/8.
  BEERS::AssignModelProbs(&list, 2.0);
  EXPECT_DOUBLE_EQ(list[0]->P, 1.0);
  EXPECT_DOUBLE_EQ(list[1]->P, 0.5);
  EXPECT_DOUBLE_EQ(list[2]->P, 0.25);

  // Evaluated in the order 5, 3, 3: ranks 2, 0 and 1.
  BEERSArchive ranked;
  const double fs[] = {5.0, 3.0, 3.0};
  for (double f : fs) {
    ranked.push_back(Node(f, {0.0}));
    // The node must already be in the list. The second 3 ranks behind the first one, and each 3
    // pushes the 5 back by one.
    BEERS::AdjustRanks(ranked.back().get(), &ranked);
  }
  EXPECT_EQ(ranked[0]->Z, 2.0);
  EXPECT_EQ(ranked[1]->Z, 0.0);
  EXPECT_EQ(ranked[2]->Z, 1.0);
  // With 0.0 the results follow the ranks as 1 / (1 + Z): 1/3 for rank 2, 1/2 for rank 1.
  BEERS::AssignModelProbs(&ranked, 0.0);
  EXPECT_DOUBLE_EQ(ranked[0]->P, 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(ranked[2]->P, 0.5);

  BEERS beers(nullptr);
  beers.SetBounds({0.0}, {4.0});
  double w = 0.0;
  double t = 0.0;
  auto cand = Node(0.0, {1.75});
  // With one sample taken both results are 1, whatever the distance; the same candidate is tried
  // again with three.
  beers.SetSamplesTaken(1);
  beers.CalcProbabilities(*cand, list, 1.0, &w, &t);
  EXPECT_EQ(w, 1.0);
  EXPECT_EQ(t, 1.0);
  beers.SetSamplesTaken(3);
  beers.CalcProbabilities(*cand, list, 1.0, &w, &t);
  // The point at 2 is nearest, a quarter of a unit (range 4) away.
  EXPECT_DOUBLE_EQ(w, 0.25);
  EXPECT_DOUBLE_EQ(t, 0.25 / 4.0);
}

}  // namespace
