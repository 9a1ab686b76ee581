// The exact hypervolume against hand computations and an independent cell
// count, and the Pareto archive: filing, the four selection weights, the
// roulette pick and the bounded step, on fronts small enough to work by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <vector>

#include "core/RandomNumbers.h"
#include "dds/Hypervolume.h"
#include "dds/ParetoArchive.h"

namespace {

using Points = std::vector<std::vector<double>>;

double Volume(const Points& points, const std::vector<double>& ref) {
  std::vector<const double*> rows;
  for (const auto& p : points) rows.push_back(p.data());
  Hypervolume hv;
  return hv.HV(static_cast<int>(rows.size()), static_cast<int>(ref.size()), ref.data(),
               rows.data());
}

// Measure of the union of the boxes [p, ref], by summing the grid cells
// (spanned by every coordinate value) whose lower corner some point weakly
// dominates.
double CellCount(const Points& points, const std::vector<double>& ref) {
  const size_t d = ref.size();
  std::vector<std::vector<double>> axes(d);
  for (size_t k = 0; k < d; k++) {
    std::set<double> values{ref[k]};
    for (const auto& p : points) values.insert(p[k]);
    axes[k].assign(values.begin(), values.end());
  }
  double total = 0.0;
  std::vector<size_t> index(d, 0);
  for (;;) {
    bool inside = true;
    double cell = 1.0;
    for (size_t k = 0; k < d && inside; k++) {
      if (index[k] + 1 >= axes[k].size()) inside = false;
      if (inside) cell *= axes[k][index[k] + 1] - axes[k][index[k]];
    }
    if (inside) {
      for (const auto& p : points) {
        bool dominated = true;
        for (size_t k = 0; k < d && dominated; k++) dominated = (p[k] <= axes[k][index[k]]);
        if (dominated) {
          total += cell;
          break;
        }
      }
    }
    size_t k = 0;
    while (k < d && ++index[k] >= axes[k].size()) index[k++] = 0;
    if (k == d) break;
  }
  return total;
}

TEST(HypervolumeTest, SmallSetsMatchTheHandComputation) {
  struct Case {
    const char* name;
    Points points;
    std::vector<double> ref;
    double expected;
  };
  const Case cases[] = {
      {"empty set", {}, {4, 4}, 0.0},
      {"one point, three objectives", {{1, 2, 3}}, {4, 4, 4}, 3.0 * 2.0 * 1.0},
      {"one objective", {{3}, {1}, {2}}, {5}, 4.0},
      {"staircase of three", {{1, 3}, {2, 2}, {3, 1}}, {4, 4}, 6.0},
      {"dominated and duplicated points change nothing",
       {{2, 2}, {1, 3}, {3, 3}, {2, 2}, {3, 1}, {3.5, 3.5}},
       {4, 4},
       6.0},
      // A point on the reference point's boundary reaches into no volume.
      {"point not below the reference", {{1, 3}, {2, 2}, {3, 1}, {0, 4}}, {4, 4}, 6.0},
      {"negative objectives", {{-3, -1}, {-2, -2}, {-1, -3}}, {0, 0}, 6.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(Volume(c.points, c.ref), c.expected) << c.name;
  }
}

TEST(HypervolumeTest, ThreeAndFourObjectivesMatchAnIndependentCellCount) {
  // Small integer coordinates give many ties, which exercise the split step
  // and the equal sweep values.
  unsigned state = 12345u;
  auto next = [&state](int range) {
    state = state * 1103515245u + 12345u;
    return static_cast<double>((state >> 16) % static_cast<unsigned>(range));
  };
  for (int d : {3, 4}) {
    for (int n : {2, 7, 16, 30}) {
      Points points;
      for (int i = 0; i < n; i++) {
        std::vector<double> p;
        for (int k = 0; k < d; k++) p.push_back(next(8) + 0.25 * next(4));
        points.push_back(p);
      }
      const std::vector<double> ref(static_cast<size_t>(d), 10.0);
      const Points before = points;
      EXPECT_NEAR(Volume(points, ref), CellCount(points, ref), 1e-9)
          << d << " objectives, " << n << " points";
      EXPECT_EQ(points, before);
    }
  }
}

TEST(HypervolumeTest, MedianIsTheUpperOne) {
  EXPECT_EQ(Hypervolume::getMedian({7}), 7);
  EXPECT_EQ(Hypervolume::getMedian({9, 4}), 4);
  EXPECT_EQ(Hypervolume::getMedian({5, 1, 3}), 3);
  EXPECT_EQ(Hypervolume::getMedian({4, 1, 3, 2}), 3);
  bool bits[3];
  Hypervolume::ulong_to_bool_vec(5, bits, 3);
  EXPECT_EQ(Hypervolume::bool_vec_to_ulong(bits, 3), 5u);
}

class Archive : public ParetoArchive {
 public:
  explicit Archive(int nF) { m_NumObj = nF; }
  int File(std::vector<double> F) { return UpdateArchive({0.0}, std::move(F)); }
  std::vector<std::vector<double>> List(const ARCHIVE_STRUCT* list) const {
    std::vector<std::vector<double>> out;
    for (; list != nullptr; list = list->pNext) out.push_back(list->F);
    return out;
  }
  std::vector<double> Weights() {
    std::vector<double> z;
    for (const ARCHIVE_STRUCT* a = m_pNonDom; a != nullptr; a = a->pNext) z.push_back(a->Z);
    return z;
  }
};

TEST(ParetoArchiveTest, FilingKeepsTheArchiveNonDominated) {
  Archive a(2);
  EXPECT_EQ(a.File({2, 2}), 0);
  EXPECT_EQ(a.m_pNonDom->Z, kUnweighted);
  EXPECT_EQ(a.File({1, 3}), 0);
  EXPECT_EQ(a.File({3, 1}), 0);
  // Dominated by a member: the archive is unchanged.
  EXPECT_EQ(a.File({2, 2.5}), 1);
  EXPECT_EQ(a.List(a.m_pNonDom), (Points{{3, 1}, {1, 3}, {2, 2}}));
  EXPECT_EQ(a.List(a.m_pDom), (Points{{2, 2.5}}));
  // A duplicate replaces its member.
  EXPECT_EQ(a.File({1, 3}), 0);
  EXPECT_EQ(a.m_NumNonDom, 3);
  EXPECT_EQ(a.m_NumDom, 2);
  EXPECT_EQ(a.List(a.m_pNonDom), (Points{{1, 3}, {3, 1}, {2, 2}}));
  // Weakly dominating several members moves each, in the order met.
  EXPECT_EQ(a.File({1, 1}), 0);
  EXPECT_EQ(a.List(a.m_pNonDom), (Points{{1, 1}}));
  EXPECT_EQ(a.List(a.m_pDom), (Points{{2, 2}, {3, 1}, {1, 3}, {1, 3}, {2, 2.5}}));
  EXPECT_EQ(a.m_NumNonDom + a.m_NumDom, 6);
  ARCHIVE_STRUCT x{{1, 2}, {}, 0, 0, 0, 2, nullptr};
  ARCHIVE_STRUCT y{{1, 3}, {}, 0, 0, 0, 2, nullptr};
  ARCHIVE_STRUCT z{{0, 4}, {}, 0, 0, 0, 2, nullptr};
  EXPECT_EQ(a.dominion_status(&x, &y), 1);
  EXPECT_EQ(a.dominion_status(&y, &x), 2);
  EXPECT_EQ(a.dominion_status(&x, &z), 0);
}

TEST(ParetoArchiveTest, CrowdingDistance) {
  struct Case {
    const char* name;
    Points front;
    std::vector<double> weights;  // in archive order (last filed first)
  };
  const Case cases[] = {
      {"one member", {{1, 1}}, {0}},
      {"two members", {{0, 1}, {1, 0}}, {0, 0}},
      // The middle gains 1 per objective and both ends copy its running value.
      {"three members", {{0, 2}, {1, 1}, {2, 0}}, {2, 2, 2}},
      // All equal in the second objective: it adds nothing (not a NaN).
      {"an objective without range", {{0, 5, 1}, {1, 5, 0.5}, {2, 5, 0}}, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    Archive a(static_cast<int>(c.front[0].size()));
    for (const auto& f : c.front) a.File(f);
    a.m_SelectMetric = SELECT_CROWDING;
    a.Calc_Z(a.m_pNonDom);
    EXPECT_EQ(a.Weights(), c.weights) << c.name;
  }
}

TEST(ParetoArchiveTest, ExactContributionOnFrontsOfEitherSign) {
  // (1, 2) alone covers [1, 3] x [2, 5]: 6; (3, 1) alone [3, 5] x [1, 2]: 2.
  // The extremes of each objective take the largest contribution.
  for (double shift : {0.0, -10.0}) {
    Archive a(2);
    for (const auto& f : Points{{0, 5}, {1, 2}, {3, 1}, {5, 0}})
      a.File({f[0] + shift, f[1] + shift});
    a.Calc_Z(a.m_pNonDom);
    const std::vector<double> z = a.Weights();
    ASSERT_EQ(z.size(), 4u);
    // Archive order: (5, 0), (3, 1), (1, 2), (0, 5).
    EXPECT_NEAR(z[0], 6.0, 1e-9) << shift;
    EXPECT_NEAR(z[1], 2.0, 1e-3) << shift;
    EXPECT_NEAR(z[2], 6.0, 1e-9) << shift;
    EXPECT_NEAR(z[3], 6.0, 1e-9) << shift;
  }
  // A single member at the origin still has a volume to contribute.
  Archive one(2);
  one.File({0, 0});
  one.Calc_Z(one.m_pNonDom);
  EXPECT_GT(one.m_pNonDom->Z, 0.0);
}

TEST(ParetoArchiveTest, RandomAndEstimatedContribution) {
  Archive a(2);
  for (const auto& f : Points{{0, 1}, {0.5, 0.5}, {1, 0}}) a.File(f);
  a.m_SelectMetric = SELECT_RANDOM;
  a.Calc_Z(a.m_pNonDom);
  EXPECT_EQ(a.Weights(), (std::vector<double>{1, 1, 1}));

  // Only the middle member dominates samples (a quarter of them, alone);
  // the ends, which dominate none, take half of its weight.
  ResetRandomSeed(4242);
  a.m_SelectMetric = SELECT_EST_HV;
  a.Calc_Z(a.m_pNonDom);
  const std::vector<double> z = a.Weights();
  EXPECT_GT(z[1], 0.1);
  EXPECT_LT(z[1], 0.4);
  EXPECT_EQ(z[0], z[1] * 0.5);
  EXPECT_EQ(z[2], z[1] * 0.5);
}

TEST(ParetoArchiveTest, RouletteAndBoundedStep) {
  ARCHIVE_STRUCT third{{}, {}, 0, 0, 0, 0, nullptr};
  ARCHIVE_STRUCT second{{}, {}, 0, 0, 0, 0, &third};
  ARCHIVE_STRUCT head{{}, {}, 0, 0, 0, 0, &second};
  EXPECT_EQ(ParetoArchive::PickByWeight(&head, 0.7), &head);
  head.Z = 1;
  second.Z = 1;
  EXPECT_EQ(ParetoArchive::PickByWeight(&head, 0.5), &head);
  EXPECT_EQ(ParetoArchive::PickByWeight(&head, 0.51), &second);
  third.Z = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(ParetoArchive::PickByWeight(&head, 0.9), &head);

  struct Step {
    double value, g, u, expected;
  };
  // Bounds [0, 1], r = 0.5: the move is g / 2.
  const Step steps[] = {
      {0.9, 0.8, 0.4, 0.7},  {0.9, 0.8, 0.6, 1.0},  {0.9, 3.2, 0.4, 1.0}, {0.1, -0.8, 0.4, 0.3},
      {0.1, -0.8, 0.6, 0.0}, {0.1, -3.2, 0.4, 0.0}, {0.5, 0.4, 0.9, 0.7},
  };
  for (const Step& s : steps) {
    EXPECT_NEAR(ParetoArchive::BoundedStep(s.value, 0.0, 1.0, 0.5, s.g, s.u), s.expected, 1e-12)
        << s.value << " " << s.g << " " << s.u;
  }
}

}  // namespace
