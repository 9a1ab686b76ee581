// Plane geometry: segment crossings (vertical ones included), point in
// polygon, distances, circle shrinking and the evaluation of input vertices.
#include <gtest/gtest.h>

#include "core/Exception.h"
#include "parameters/Geometry.h"

namespace {

// One table row for SegIntersect. The order of s1 and s2 matters, because the result tells whose
// end point was hit: 1 when an end of s2 lies inside s1, 2 when an end of s1 lies inside s2. 3 is
// a crossing inside both, -1 a shared end point and 0 no crossing.
struct CrossCase {
  const char* what;
  SEGMENT_2D_STRUCT s1;
  SEGMENT_2D_STRUCT s2;
  int result;
  double x;  // expected point when the result is not 0
  double y;
};

// The rows run through each result code, then repeat crossings with vertical segments, whose slope
// is infinite. In the near-vertical row x grows by 1e-7 over a height of 10, so at y = 3 it has
// grown by 0.3 of that, giving 5.00000003. In the last row the lines meet at (2, 0), inside s1 but
// below s2, which starts at y = 1, so the result is 0.
TEST(SegIntersectTest, ResultsAndPoints) {
  const CrossCase cases[] = {
      {"proper crossing", {0, 0, 2, 2}, {0, 2, 2, 0}, 3, 1, 1},
      {"shared end point", {0, 0, 2, 2}, {2, 2, 4, 0}, -1, 2, 2},
      {"shared start point", {0, 0, 2, 2}, {0, 0, -1, 3}, -1, 0, 0},
      {"end of s2 inside s1", {0, 0, 2, 2}, {1, 1, 3, 0}, 1, 1, 1},
      {"end of s1 inside s2", {1, 1, 3, 0}, {0, 0, 2, 2}, 2, 1, 1},
      {"vertical crossed by diagonal", {5, 0, 5, 10}, {0, 0, 10, 10}, 3, 5, 5},
      {"diagonal crossed by vertical", {0, 0, 10, 10}, {5, 0, 5, 10}, 3, 5, 5},
      {"vertical and horizontal", {1, -1, 1, 1}, {0, 0, 2, 0}, 3, 1, 0},
      {"near-vertical crossing", {5, 0, 5.0000001, 10}, {0, 3, 10, 3}, 3, 5.00000003, 3},
      {"vertical touching a horizontal's end", {1, -1, 1, 1}, {1, 0, 3, 0}, 1, 1, 0},
      {"crossing beyond both ends", {0, 0, 1, 1}, {3, 0, 2, 1}, 0, 0, 0},
      {"vertical, crossing beyond its end", {2, 0, 2, 1}, {0, 3, 4, 3}, 0, 0, 0},
      {"lines cross inside s1 only", {0, 0, 4, 0}, {2, 1, 2, 3}, 0, 0, 0},
  };
  for (const CrossCase& c : cases) {
    // Starts at a point no row expects, so a positive or -1 result that leaves the point unwritten
    // fails the comparison below.
    POINT_2D_STRUCT p{-99, -99};
    EXPECT_EQ(SegIntersect(&c.s1, &c.s2, &p), c.result) << c.what;
    if (c.result != 0) {
      EXPECT_NEAR(p.x, c.x, 1e-9) << c.what;
      EXPECT_NEAR(p.y, c.y, 1e-9) << c.what;
    }
  }
}

TEST(SegIntersectTest, DegenerateSegmentsNeverCross) {
  POINT_2D_STRUCT p;
  // Both extents are 5e-7, under the tolerance, so this counts as a point. It lies practically on
  // the segment across, so the 0 comes from its size and not from a miss.
  const SEGMENT_2D_STRUCT dot{1, 1, 1 + 5e-7, 1 - 5e-7};
  const SEGMENT_2D_STRUCT across{0, 0, 2, 2};
  EXPECT_EQ(SegIntersect(&dot, &across, &p), 0);
  EXPECT_EQ(SegIntersect(&across, &dot, &p), 0);
  // Differing only in y by more than the tolerance is a real (vertical) segment.
  const SEGMENT_2D_STRUCT shortVertical{1, 0, 1, 3e-6};
  // Runs through the middle of the 3e-6 high vertical, well clear of both its ends, so the result
  // is 3 and not an end point code.
  const SEGMENT_2D_STRUCT horizontal{0, 1.5e-6, 2, 1.5e-6};
  EXPECT_EQ(SegIntersect(&shortVertical, &horizontal, &p), 3);
}

// Parallel and collinear segments both return 0, so the return value cannot tell them apart; only
// the logged error does. Collinear ones have no single crossing point to report, even where they
// overlap.
TEST(SegIntersectTest, OnlyCollinearSegmentsWarn) {
  POINT_2D_STRUCT p;
  struct {
    const char* what;
    SEGMENT_2D_STRUCT s1, s2;
    bool warns;
  } cases[] = {
      {"distinct parallel verticals", {2, 0, 2, 2}, {3, 1, 3, 3}, false},
      {"distinct parallel diagonals", {0, 0, 2, 2}, {0, 1, 2, 3}, false},
      {"collinear overlapping diagonals", {0, 0, 2, 2}, {1, 1, 3, 3}, true},
      {"collinear overlapping verticals", {0, 0, 0, 2}, {0, 1, 0, 3}, true},
  };
  for (const auto& c : cases) {
    // The counter is global and is not reset here, so each row checks how much it grew rather than
    // its total.
    const int before = gNumErrors;
    EXPECT_EQ(SegIntersect(&c.s1, &c.s2, &p), 0) << c.what;
    EXPECT_EQ(gNumErrors - before, c.warns ? 1 : 0) << c.what;
    if (c.warns) {
      EXPECT_EQ(GetErrorCode(), ERR_PRM_MISMATCH) << c.what;
    }
  }
}

TEST(PointInPolyTest, CrossingNumberRule) {
  const POINT_2D_STRUCT square[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  EXPECT_TRUE(PointInPoly(square, 4, 0.5, 0.5));
  EXPECT_FALSE(PointInPoly(square, 4, 1.5, 0.5));
  EXPECT_TRUE(PointInPoly(square, 4, 0.5, 0.0));   // bottom edge counts inside
  EXPECT_FALSE(PointInPoly(square, 4, 0.5, 1.0));  // top edge counts outside
  // With no vertices there is no edge to cross, so any point is outside.
  EXPECT_FALSE(PointInPoly(square, 0, 0.5, 0.5));
  // An L shape whose notch is x > 1, y > 1. The point (1.5, 1.5) is within the bounding box but in
  // the notch, so a box test alone would get it wrong. The first vertex is not repeated at the
  // end; the closing edge is implied.
  const POINT_2D_STRUCT ell[] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  EXPECT_TRUE(PointInPoly(ell, 6, 0.5, 1.5));
  EXPECT_FALSE(PointInPoly(ell, 6, 1.5, 1.5));
}

// DistToLine takes the point first, then ends A and B, and measures to the segment rather than to
// the endless line. For (-4, 4) the nearest place is A at (-1, 0), so the distance is the
// hypotenuse of 3 and 4, which is 5.
TEST(DistanceTest, SegmentAndPolygon) {
  EXPECT_DOUBLE_EQ(DistToLine(0, 1, -1, 0, 1, 0), 1.0);
  EXPECT_DOUBLE_EQ(DistToLine(3, 0, -1, 0, 1, 0), 2.0);   // nearer end point
  EXPECT_DOUBLE_EQ(DistToLine(-4, 4, -1, 0, 1, 0), 5.0);  // beyond A
  EXPECT_DOUBLE_EQ(DistToLine(3, 4, 0, 0, 0, 0), 5.0);    // a point segment
  EXPECT_NEAR(DistToLine(2, 1, 0, 0, 0, 5), 2.0, 1e-12);  // vertical segment
  const SEGMENT_2D_STRUCT axis{-1, 0, 1, 0};
  EXPECT_DOUBLE_EQ(DistToSegment(POINT_2D_STRUCT{0, 1}, &axis), 1.0);

  // Distances to a polygon are unsigned: a point inside also gets a positive distance to the
  // nearest edge. The point (-3, 8) is nearest the corner (0, 4), again a 3-4-5 triangle.
  const POINT_2D_STRUCT square[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  EXPECT_NEAR(DistToPoly(square, 4, 1, 2), 1.0, 1e-12);   // inside, nearest the left edge
  EXPECT_NEAR(DistToPoly(square, 4, 2, 5), 1.0, 1e-12);   // above the top edge
  EXPECT_NEAR(DistToPoly(square, 4, -3, 8), 5.0, 1e-12);  // nearest a corner
}

// A cut circle gets the distance from its centre to the segment, less 1e-6, so that it no longer
// touches it. A segment wholly inside leaves the radius alone because it never reaches the rim.
// Through the centre that distance is 0, and the radius is held at 1e-6 instead of going negative.
TEST(CircSegIntersectTest, ShrinksOnlyWhenTheRimIsCut) {
  const CIRCLE_2D_STRUCT unit{0, 0, 1};
  struct {
    const char* what;
    SEGMENT_2D_STRUCT s;
    bool shrink;
    double radius;
  } cases[] = {
      {"chord", {-2, 0.5, 2, 0.5}, true, 0.5 - 1e-6},
      {"inside", {-0.5, 0, 0.5, 0}, false, 1.0},
      {"clear", {-2, 3, 2, 3}, false, 1.0},
      {"degenerate", {0.5, 0.5, 0.5, 0.5}, false, 1.0},
      {"through the centre", {0, 0, 3, 0}, true, 1e-6},
      {"vertical chord", {0.25, -5, 0.25, 5}, true, 0.25 - 1e-6},
  };
  for (const auto& c : cases) {
    // The radius is written even when nothing shrinks; the -1 would show up if it were not.
    double r = -1;
    EXPECT_EQ(CircSegIntersect(&unit, &c.s, &r), c.shrink) << c.what;
    EXPECT_NEAR(r, c.radius, 1e-12) << c.what;
  }
}

TEST(ConvertAugTest, ConstantsWithoutParameters) {
  // Value initialisation zeroes the members not set below, so no parameter is attached and the
  // constants are used as they stand.
  AUG_VERT_LIST_STRUCT a{};
  a.x = 1.5;
  a.y = -2.0;
  a.z = 7.0;
  VertexList v{0, 0, 0, nullptr};
  ConvertAugVertex(&a, &v);
  EXPECT_DOUBLE_EQ(v.x, 1.5);
  EXPECT_DOUBLE_EQ(v.y, -2.0);
  EXPECT_DOUBLE_EQ(v.z, 7.0);

  AUG_CIRCLE_STRUCT c{};
  c.x = 1;
  c.y = 2;
  c.z = 3;
  c.r = 4;
  CIRCLE_2D_STRUCT out{0, 0, 0};
  // The 2D circle holds only x, y and r, so the height comes back through its own argument.
  double z = 0;
  ConvertAugCircle(&c, &out, &z);
  EXPECT_DOUBLE_EQ(out.x, 1);
  EXPECT_DOUBLE_EQ(out.y, 2);
  EXPECT_DOUBLE_EQ(out.r, 4);
  EXPECT_DOUBLE_EQ(z, 3);
}

TEST(CmpTest, ArithmeticAndCounts) {
  const long ctors = GetCtorCount();
  const long dtors = GetDtorCount();
  {
    // The inner block ends the lives of these values and of the temporaries before the counters
    // are read again.
    const cmp a(3, 4);
    const cmp q = a / cmp(0, 1);  // (3 + 4i) / i = 4 - 3i
    EXPECT_DOUBLE_EQ(q.Real(), 4);
    EXPECT_DOUBLE_EQ(q.Imag(), -3);
    EXPECT_DOUBLE_EQ(a.Mod(), 5);
    // Step by step: (3 + 4i) - (1 + i) = 2 + 3i, doubled is 4 + 6i, plus i is 4 + 7i.
    EXPECT_DOUBLE_EQ(((a - cmp(1, 1)) * 2.0 + cmp(0, 1)).Imag(), 7);
  }
  // Without this check the equality below would also hold if nothing were counted at all.
  EXPECT_GT(GetCtorCount(), ctors);
  EXPECT_EQ(GetCtorCount() - ctors, GetDtorCount() - dtors);
}

}  // namespace
