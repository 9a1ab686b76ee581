// The building blocks of the population searches: quad-tree grids, the
// Latin hypercube strata, binary and real genes, and chromosome copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "IsolatedRun.h"
#include "core/Exception.h"
#include "core/RandomNumbers.h"
#include "population/BinaryGene.h"
#include "population/Chromosome.h"
#include "population/InitialRows.h"
#include "population/LatinHypercube.h"
#include "population/QuadTree.h"
#include "population/RealGene.h"

namespace {

using vortest::kBodyDone;

// Level n splits the range into 2^n equal cells and lists their midpoints. Level 2 of 0 to 8 has
// cells of width 2, hence 1, 3, 5 and 7. Level 3 is empty because only two expansions were made.
TEST(QuadTreeTest, LevelsListTheMidpointsOfAnEvenSplit) {
  QuadTree tree(0.0, 8.0);
  EXPECT_EQ(tree.GetLevel(0), std::vector<double>({4.0}));
  tree.Expand();
  tree.Expand();
  EXPECT_EQ(tree.GetLevel(2), std::vector<double>({1.0, 3.0, 5.0, 7.0}));
  EXPECT_TRUE(tree.GetLevel(3).empty());
}

// At level 1 the trees hold {1, 3} and {2, 6}. The index counts like a number whose first digit
// belongs to the first tree, so index 1 is {3, 2} and index 2 is {1, 6}. Index 4 is one past the
// last of the 2*2 combinations and gives an empty result, which a caller can use to stop.
TEST(QuadTreeTest, CombinationsReadTheIndexWithTheFirstTreeFastest) {
  std::vector<QuadTree> trees(2);
  trees[0].Init(0.0, 4.0);
  trees[1].Init(0.0, 8.0);
  EXPECT_EQ(GetTreeCombo(0, 0, trees), std::vector<double>({2.0, 4.0}));
  EXPECT_TRUE(GetTreeCombo(0, 1, trees).empty());
  for (QuadTree& t : trees) t.Expand();
  const std::vector<std::vector<double>> expected = {{1, 2}, {3, 2}, {1, 6}, {3, 6}};
  for (int i = 0; i < 4; i++) EXPECT_EQ(GetTreeCombo(1, i, trees), expected[i]) << i;
  EXPECT_TRUE(GetTreeCombo(1, 4, trees).empty());
}

TEST(QuadTreeTest, LevelsTooWideForACountGiveNoCombination) {
  // 2^31 combinations at level 1: compared in double, never wrapped.
  std::vector<QuadTree> trees(31);
  for (QuadTree& t : trees) {
    t.Init(0.0, 1.0);
    t.Expand();
  }
  EXPECT_TRUE(GetTreeCombo(1, 0, trees).empty());
  EXPECT_EQ(GetTreeCombo(0, 0, trees).size(), 31u);
  // One tree fewer gives 2^30 combinations, which an int can still count, so index 0 is valid
  // again. At level 0 even 31 trees have a single combination.
  trees.resize(30);
  EXPECT_EQ(GetTreeCombo(1, 0, trees).size(), 30u);
}

// Five strata over 0 to 10 are 2 wide, so dividing a sample by 2 gives its stratum. The samples
// come in no fixed order, and the test relies only on each stratum being hit once per round.
TEST(LatinHypercubeTest, EveryStratumIsHandedOutOnceThenAgainAfterInit) {
  ResetRandomSeed(7);
  LatinHypercube lhs(1, 5);
  for (int round = 0; round < 2; round++) {
    // InitRow makes all strata available again; without it the second round would have none left
    // to hand out.
    lhs.InitRow(0, 0.0, 10.0);
    std::vector<int> hits(5, 0);
    for (int k = 0; k < 5; k++) {
      const double v = lhs.SampleRow(0);
      ASSERT_GE(v, 0.0);
      ASSERT_LE(v, 10.0);
      // A sample of exactly 10 would give index 5, so it is counted in the last stratum.
      hits[std::min(4, static_cast<int>(v / 2.0))]++;
    }
    EXPECT_EQ(hits, std::vector<int>(5, 1)) << "round " << round;
  }
  // A smaller count fills the first strata over the whole range.
  lhs.ReDim(2);
  lhs.InitRow(0, 0.0, 10.0);
  const double a = lhs.SampleRow(0);
  const double b = lhs.SampleRow(0);
  EXPECT_EQ((std::min(a, b) < 5.0) && (std::max(a, b) >= 5.0), true) << a << " " << b;
}

TEST(LatinHypercubeTest, NormalStrataHoldEqualMassAndAWideSpreadIsNearlyEven) {
  ResetRandomSeed(11);
  LatinHypercube lhs(1, 4);
  // A standard deviation of 1e6 makes the normal density almost flat over 0 to 8, so four strata
  // of equal mass are nearly 2 wide each. The 1e-3 tolerance below covers the small remaining
  // difference.
  lhs.InitRow(0, 0.0, 8.0, 1e6);
  std::vector<double> v;
  for (int k = 0; k < 4; k++) v.push_back(lhs.SampleRow(0));
  // Strata are handed out in random order, so the samples are sorted before the k-th one is
  // compared with the k-th stratum.
  std::sort(v.begin(), v.end());
  for (int k = 0; k < 4; k++) {
    EXPECT_GE(v[k], 2.0 * k - 1e-3);
    EXPECT_LE(v[k], 2.0 * (k + 1) + 1e-3);
  }
}

class PopulationFatalTest : public vortest::IsolatedRun {};

// The count given at construction is the capacity. ReDim may go below it, as from 5 to 2 above,
// but asking for 4 out of 3 ends the run.
TEST_F(PopulationFatalTest, RedimensionBeyondTheCapacityEndsTheRun) {
  EXPECT_EQ(Run([] {
              LatinHypercube lhs(1, 3);
              lhs.ReDim(4);
            }),
            1);
  EXPECT_NE(Read("VorErrors0.txt").find("Can't redimension hypercube"), std::string::npos);
}

TEST_F(PopulationFatalTest, BinaryCodingBeyondThirtyBitsEndsTheRun) {
  // A range of 1073741823 is 2^30 - 1 and fills exactly 30 bits. One more needs a 31st bit, so
  // these two runs sit on either side of the limit.
  EXPECT_EQ(Run([] { BinaryEncodedGene g(0.0, 0.0, 1073741823.0, 0.1, 0.1); }), kBodyDone);
  EXPECT_EQ(Run([] { BinaryEncodedGene g(0.0, 0.0, 1073741824.0, 0.1, 0.1); }), 1);
  EXPECT_NE(Read("VorErrors0.txt").find("BinaryEncodedGene(): coding exceeds 32 bits"),
            std::string::npos);
}

// The lower bound 2.7 is cut to the offset 2, and the width 6.5 to the range 6, which needs 3 bits
// and the mask 7. The value 5.9 is coded as 3 and read back as 2 + 3 = 5, so fractions are lost.
TEST(BinaryGeneTest, CodingFollowsTheTruncatedOffsetAndRange) {
  BinaryEncodedGene g(2.7, 2.7, 9.2, 1.0, 1.0);
  EXPECT_EQ(g.GetOffset(), 2);
  EXPECT_EQ(g.GetRange(), 6);
  EXPECT_EQ(g.GetNumBits(), 3);
  EXPECT_EQ(g.GetBitMask(), 7);
  std::unique_ptr<Gene> c(g.CreateGene(5.9));
  EXPECT_EQ(static_cast<BinaryEncodedGene*>(c.get())->GetCodedValue(), 3);
  EXPECT_EQ(c->GetValue(), 5.0);
  EXPECT_EQ(BinaryEncodedGene(0.0, 0.0, 1073741823.0, 0.0, 0.0).GetNumBits(), 30);
}

TEST(BinaryGeneTest, BreedingStaysWithinTheRangeAndLeavesABitlessGeneAlone) {
  ResetRandomSeed(3);
  // Range 5 in 3 bits: a partner coding 7 may cross in, but never beyond 5.
  BinaryEncodedGene partner(0.0, 0.0, 5.0, 1.0, 1.0);
  // SetValue accepts 7 although the range is 5, because it fits in the 3 bits. This gives
  // crossover a partner whose bits can push the child out of range.
  partner.SetValue(7.0);
  ASSERT_EQ(partner.GetCodedValue(), 7);
  // Breeding draws random numbers, so many fresh genes are tried to reach different bit patterns.
  for (int k = 0; k < 200; k++) {
    BinaryEncodedGene g(0.0, 0.0, 5.0, 1.0, 1.0);
    g.Crossover(&partner, 0.0, 0.0, 1);
    g.Mutate();
    ASSERT_GE(g.GetCodedValue(), 0);
    ASSERT_LE(g.GetCodedValue(), 5);
  }
  // Bounds closer than 1: no bits, offset alone; never a division by zero.
  BinaryEncodedGene narrow(3.2, 3.2, 3.9, 1.0, 1.0);
  // The width 0.7 is cut to a range of 0, so there is nothing to cross or flip: Mutate reports 0
  // and the value stays at the offset 3.
  EXPECT_EQ(narrow.GetNumBits(), 0);
  BinaryEncodedGene other(3.2, 3.2, 3.9, 1.0, 1.0);
  for (int k = 0; k < 20; k++) {
    narrow.Crossover(&other, -1.0, -2.0, 1);
    EXPECT_EQ(narrow.Mutate(), 0);
    EXPECT_EQ(narrow.GetValue(), 3.0);
  }
}

// Equal fitness values of 0 offer no ratio to weight the parents by, so the child of 2 and 4 is
// expected at 3.
TEST(RealGeneTest, CrossoverOfZeroFitnessIsTheMeanAndStraysReflectInside) {
  ResetRandomSeed(5);
  RealEncodedGene a(2.0, 0.0, 10.0, 0.0, 1.0);
  RealEncodedGene b(4.0, 0.0, 10.0, 0.0, 1.0);
  a.Crossover(&b, 0.0, 0.0, 3);
  EXPECT_DOUBLE_EQ(a.GetValue(), 3.0);
  // A wide spread sends children out; each lands between parent and bound.
  for (int k = 0; k < 200; k++) {
    RealEncodedGene c(9.0, 0.0, 10.0, 0.0, 1.0);
    RealEncodedGene d(1.0, 0.0, 10.0, 0.0, 1.0);
    c.Crossover(&d, -1e4, -2e4, 1);
    ASSERT_GE(c.GetValue(), 0.0);
    ASSERT_LE(c.GetValue(), 10.0);
  }
}

// The measure is the distance of the median from the best, relative to the median: for 1, 2, 6 it
// is (2-1)/2 = 0.5. With a median of 0 the plain distance 2 is given, and an infinite median gives
// 1. A result that is not a number would fail the comparison, since it equals nothing.
TEST(PopulationConvergenceTest, NeverNotANumber) {
  struct Case {
    std::vector<double> values;
    double best, expected;
  };
  const Case cases[] = {
      {{0.0, 0.0, 0.0}, 0.0, 0.0},    // all at a best of 0 (was 0 / 0)
      {{4.0, 4.0, 4.0}, 4.0, 0.0},    // all at the best
      {{-2.0, 0.0, 5.0}, -2.0, 2.0},  // a median of 0 (was infinite)
      {{1.0, 2.0, 6.0}, 1.0, 0.5},   {{1.0, INFINITY, INFINITY}, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    const double conv = PopulationConvergence(c.values, c.best);
    EXPECT_EQ(conv, c.expected) << c.best;
  }
  EXPECT_EQ(MedianConvergence(0.0, 0.0), 0.0);
}

TEST(ChromosomeTest, CopyNeedsEqualGeneCountsAndMutationsAreCounted) {
  ResetRandomSeed(9);
  Chromosome proto(0.0, 2);
  proto.SetGenePtr(new RealEncodedGene(1.0, 0.0, 2.0, 1.0, 0.5), 0);
  // The two genes differ only in the fourth argument, 1.0 against 0.0. It decides how often a gene
  // mutates, so the first changes on every call and the second on none.
  proto.SetGenePtr(new RealEncodedGene(1.0, 0.0, 2.0, 0.0, 0.5), 1);
  const double values[2] = {0.5, 1.5};
  std::unique_ptr<Chromosome> c(proto.CreateChromo(values));
  c->SetFitness(-3.0);
  Chromosome small(-9.0, 1);
  small.SetGenePtr(new RealEncodedGene(0.1, 0.0, 2.0, 0.0, 0.5), 0);
  // The source has two genes and the target one, so Copy must leave the target whole: neither the
  // fitness nor the first gene may change.
  small.Copy(c.get());
  EXPECT_EQ(small.GetFitness(), -9.0);
  EXPECT_EQ(small.GetGenePtr(0)->GetValue(), 0.1);

  int counts[2] = {0, 0};
  // Mutate adds to the caller's counts, one entry per gene, instead of resetting them. Three calls
  // therefore sum to 3 for the first gene, and the array has to be zeroed beforehand.
  for (int k = 0; k < 3; k++) c->Mutate(counts);
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(counts[1], 0);
}

}  // namespace
