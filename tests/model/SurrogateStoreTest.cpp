// The surrogate evaluation store and the radial-basis interpolator.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "GroupRun.h"
#include "core/Exception.h"
#include "model/Interpolator.h"
#include "model/SurrogateDbase.h"
#include "parameters/ParameterGroup.h"

namespace {

using vortest::GroupRun;
using vortest::kBodyDone;

// Checks how a SurrogateDbase keeps a bounded set of model evaluations and answers questions from
// them, and how an Interpolator fits a basis of points. The store tests move a two-parameter group
// with set and then call Insert, which takes the coordinates from the group and the value, model
// number, run time and replacement policy from its arguments. Questions are asked per model, and a
// model without entries has its own answers. The interpolator test needs no group: it calls
// SetBasis, Interpolate and Evaluate in that order.
const char* kTwoParams =
    "BeginParams\nx 0 -100 100 none none none\ny 0 -100 100 none none none\nEndParams\n";

class SurrogateStoreTest : public GroupRun {
 protected:
  // Runs body with a two-parameter group; set() moves it to (x, y).
  int WithGroup(const std::function<void(ParameterGroup&,
                                         const std::function<void(double, double)>&)>& body) {
    return RunWithInput(kTwoParams, [&body] {
      ParameterGroup group;
      // Captures group by reference, so an Insert of the same group after set stores the new
      // point.
      auto set = [&group](double x, double y) {
        const double v[] = {x, y};
        group.WriteParams(v);
      };
      body(group, set);
    });
  }
};

TEST_F(SurrogateStoreTest, FullStoreIsCyclicAndWarnsOnce) {
  EXPECT_EQ(WithGroup([](ParameterGroup& group, const auto& set) {
              SurrogateDbase store(3, 2, 1);
              for (int i = 0; i < 4; i++) {
                set(i, 0);
                store.Insert(&group, 10.0 + i, 0, 0.25, 0);
                // The warning appears with the third insertion, which fills the last of the 3
                // slots. The fourth overwrites a slot without a second warning.
                EXPECT_EQ(gNumErrors, (i >= 2) ? 1 : 0) << i;
              }
              EXPECT_EQ(gNumErrors, 1);
              // Insertion 3, counted from 0, wraps round to slot 0 and replaces value 10 with 13.
              // The number stored stays at 3.
              EXPECT_EQ(store.GetEntry(0).params[0], 3.0);
              EXPECT_EQ(store.GetEntry(0).value, 13.0);
              EXPECT_EQ(store.GetEntry(0).insertion, 3);
              // A run time below 1 is stored as 1.
              EXPECT_EQ(store.GetEntry(1).runTime, 1.0);
              EXPECT_EQ(store.GetNumStoredEvals(0), 3);
              ReportErrors();
            }),
            kBodyDone);
  EXPECT_NE(Errors().find("ARRAY OUT OF BOUNDS        : SurrogateDbase::Insert() --> database not "
                          "large enough to store all model evaluations"),
            std::string::npos);
}

TEST_F(SurrogateStoreTest, PoliciesOfAFullStore) {
  // Model 0 fills slots 0 and 2, model 1 slot 1; a fourth set of model 0
  // replaces its oldest (policy 1) or its worst (policy 2).
  for (int policy : {1, 2, 7}) {
    EXPECT_EQ(WithGroup([policy](ParameterGroup& group, const auto& set) {
                // A new store for each policy, with 3 slots for 2 models, so the fourth insertion
                // has to replace something.
                SurrogateDbase store(3, 2, 2);
                set(1, 1);
                store.Insert(&group, 5.0, 0, 1.0, policy);
                set(2, 2);
                store.Insert(&group, 1.0, 1, 1.0, policy);
                set(3, 3);
                store.Insert(&group, 9.0, 0, 1.0, policy);
                set(4, 4);
                store.Insert(&group, 2.0, 0, 1.0, policy);
                // Model 0 holds 5 in slot 0 and 9 in slot 2. The larger value is the worse one, so
                // policy 2 takes slot 2. Policies 1 and 7 both end in slot 0.
                const int replaced = (policy == 2) ? 2 : 0;
                EXPECT_EQ(store.GetEntry(replaced).params[0], 4.0) << policy;
                // Model 1 keeps its slot, since a set of model 0 replaces one of its own model.
                EXPECT_EQ(store.GetEntry(1).model, 1) << policy;
              }),
              kBodyDone);
  }
}

TEST_F(SurrogateStoreTest, DuplicatesBestAndNeighbours) {
  EXPECT_EQ(WithGroup([](ParameterGroup& group, const auto& set) {
              // Room for 3 models while only 0 and 1 get entries, so model 2 shows the answers for
              // a model without data.
              SurrogateDbase store(10, 2, 3);
              EXPECT_EQ(store.GetBestEntry(), nullptr);
              // The same set twice for one model is stored once, for two
              // models twice.
              set(1, 2);
              store.Insert(&group, 4.0, 0, 2.0, 0);
              store.Insert(&group, 4.0, 0, 2.0, 0);
              store.Insert(&group, 3.0, 1, 6.0, 0);
              EXPECT_EQ(store.GetNumStored(), 2);
              set(5, 5);
              store.Insert(&group, 1.0, 0, 4.0, 0);

              // Without a model number the search covers the whole store: among 4, 3 and 1 the
              // smallest value wins, and the result is its parameters. With a number the result is
              // the entry itself.
              EXPECT_EQ(store.GetBestEntry()[0], 5.0);
              EXPECT_EQ(store.GetBestEntry(1)->value, 3.0);
              EXPECT_EQ(store.GetBestEntry(2), nullptr);
              const double near[] = {1.5, 2.0};
              // The query lies 0.5 from (1, 2) and about 4.6 from (5, 5). The result is the
              // neighbour's stored value, not the distance.
              EXPECT_EQ(store.GetNearestNeighbor(0, near), 4.0);
              EXPECT_EQ(store.GetNearestNeighbor(2, near), 0.0);
              EXPECT_EQ(store.InvDistWSSE(2, near), 0.0);
              // Model 0's mean run time is 3, model 1's 6.
              EXPECT_DOUBLE_EQ(store.GetRelativeRunTime(0), 0.5);
              // Means are divided by the largest one, 6, which gives 3 / 6 for model 0. The
              // rejected duplicate must not count: run times 2, 2 and 4 would average 8 / 3.
              EXPECT_DOUBLE_EQ(store.GetRelativeRunTime(1), 1.0);
              EXPECT_EQ(store.GetRelativeRunTime(2), 0.0);

              std::vector<POINT_ND_STRUCT> points(2);
              ASSERT_EQ(store.LoadBasis(0, points.data()), 2);
              EXPECT_EQ(points[1].dimension, 2);
              EXPECT_EQ(points[1].value, 1.0);
              // The second point of model 0 sits in slot 2, behind model 1's entry. Its
              // coordinates are the store's own array and not a copy, so the points must not be
              // used after the store is gone.
              EXPECT_EQ(points[1].coordinates, store.GetEntry(2).params);
            }),
            kBodyDone);
}

TEST_F(SurrogateStoreTest, InverseDistanceEstimate) {
  EXPECT_EQ(WithGroup([](ParameterGroup& group, const auto& set) {
              SurrogateDbase store(10, 2, 1);
              // Distances 1, 2 and 100 from the origin: the third is below a
              // tenth of the summed inverse distances and is dropped.
              set(1, 0);
              store.Insert(&group, 10.0, 0, 1.0, 0);
              set(0, 2);
              store.Insert(&group, 40.0, 0, 1.0, 0);
              set(100, 0);
              store.Insert(&group, 1000.0, 0, 1.0, 0);
              const double origin[] = {0.0, 0.0};
              // The inverse distances 1, 0.5 and 0.01 sum to 1.51, and 0.01 is below 0.151. The
              // remaining two give 30 / 1.5 = 20.
              EXPECT_DOUBLE_EQ(store.InvDistWSSE(0, origin), (10.0 * 1 + 40.0 * 0.5) / 1.5);
              // A stored point is its own estimate.
              const double onPoint[] = {0.0, 2.0 + 1e-11};
              // An offset of 1e-11 still counts as a hit and returns the stored value exactly.
              EXPECT_EQ(store.InvDistWSSE(0, onPoint), 40.0);
            }),
            kBodyDone);
}

TEST(Interpolator, TwoPointsAndASingularBasis) {
  double x0[] = {0.0};
  double x1[] = {1.0};
  POINT_ND_STRUCT basis[] = {{1, 1.0, x0}, {1, 3.0, x1}};
  Interpolator rbf(4);
  rbf.SetBasis(basis, 2);
  EXPECT_EQ(rbf.GetMean(), 2.0);
  testing::internal::CaptureStdout();
  rbf.Interpolate(true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Inverting matrix\nComputing coefficients\n");
  // The coefficients fit the deviations from the mean 2, which are -1 and 1, with the distance as
  // basis function: at x0 only the second term counts, 1 * c1 = -1, and at x1 only the first, 1 *
  // c0 = 1.
  EXPECT_DOUBLE_EQ(rbf.GetCoeff(0), 1.0);
  EXPECT_DOUBLE_EQ(rbf.GetCoeff(1), -1.0);
  double at[] = {0.25};
  POINT_ND_STRUCT point = {1, 0.0, at};
  // Distances 0.25 and 0.75 give 2 + 0.25 - 0.75 = 1.5, which Evaluate also writes into the point.
  EXPECT_DOUBLE_EQ(rbf.Evaluate(&point), 1.5);
  EXPECT_DOUBLE_EQ(point.value, 1.5);
  at[0] = 2.0;
  // Outside the basis the same sum applies: 2 + 2 - 1 = 3.
  EXPECT_DOUBLE_EQ(rbf.Evaluate(&point), 3.0);

  // Equal coordinates: the coefficients keep their values (SetBasis reset
  // them to 0).
  double same[] = {1.0};
  // Both points lie at 1, so the distances between them are 0 and the matrix has no inverse.
  POINT_ND_STRUCT singular[] = {{1, 1.0, x1}, {1, 3.0, same}};
  rbf.SetBasis(singular, 2);
  testing::internal::CaptureStdout();
  rbf.Interpolate(false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "unable to interpolate.\n");
  EXPECT_EQ(rbf.GetCoeff(0), 0.0);
  // Clears the global error record, since this test uses no fixture and the record would otherwise
  // stay in the process.
  InitErrors();
}

}  // namespace
