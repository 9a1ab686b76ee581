// Shape parameters read through the parameter group: untangling, joining,
// circle shrinking, their value texts in model input files, and input errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "GroupRun.h"
#include "core/Exception.h"
#include "parameters/FilePair.h"
#include "parameters/GeomParam.h"
#include "parameters/ParameterGroup.h"

namespace {

using vortest::GroupRun;
using vortest::kBodyDone;
using vortest::Note;

// A body runs in a process of its own, so its results come back as files: notes.txt for repair
// results, model.in for the filled template, params.txt for parameter values, and the error
// report. The tests check the return status before reading them, as a run that ends early may
// leave files unwritten.
class GeomParamTest : public GroupRun {
 protected:
  // Runs the repair `repairs` times, then substitutes into model.tpl and
  // writes the error report; notes the repair results.
  int RepairAndSubstitute(const std::string& input, int repairs = 1) {
    return RunWithInput(input, [repairs]() {
      ParameterGroup g;
      // Repeating the repair on the same group shows whether a second pass leaves the first result
      // stable or adds vertices again.
      for (int i = 0; i < repairs; i++) Note(g.FixGeometry() ? "repaired" : "failed");
      FilePair pair("model.tpl", "model.in");
      g.SubIntoFile(pair.GetPipe());
      FILE* f = fopen("params.txt", "w");
      g.Write(f, 6);
      fclose(f);
      // Comes last so that messages logged during substitution and writing are in the count as
      // well.
      ReportErrors();
    });
  }
  // Stays -1 when the report has no summary line, so a check for 0 errors also proves that a
  // report was written.
  int NumErrors() const {
    int n = -1;
    const std::string e = Errors();
    const size_t at = e.find("A total of ");
    if (at != std::string::npos) sscanf(e.c_str() + at, "A total of %d", &n);
    return n;
  }
};

// The vertices must end with a line feed, or EndShape would not start a line of its own.
std::string Shape(const char* name, const char* kind, const char* vertices) {
  return std::string("BeginShape\n") + name + " " + kind + "\n" + vertices + "EndShape\n";
}

// Parameters xa..xd and ya..yd with equal bounds, for the four vertices of a square.
const char* kSquareParams =
    "BeginParams\n"
    "xa 0 -5 5\nya 0 -5 5\n"
    "xb 1 -5 5\nyb 1 -5 5\n"
    "xc 1 -5 5\nyc 0 -5 5\n"
    "xd 0 -5 5\nyd 1 -5 5\n"
    "EndParams\n";

// Result 3 of SegIntersect is the one taken as a crossing; the point it delivers is not used.
bool Crosses(double ax, double ay, double bx, double by, double cx, double cy, double dx,
             double dy) {
  const SEGMENT_2D_STRUCT s1{ax, ay, bx, by};
  const SEGMENT_2D_STRUCT s2{cx, cy, dx, dy};
  POINT_2D_STRUCT p;
  return SegIntersect(&s1, &s2, &p) == 3;
}

TEST_F(GeomParamTest, TangledSquareIsUntangledAndWrittenBack) {
  Write("model.tpl", "SQ\n");
  // In the order a, b, c, d the edges (0,0)-(1,1) and (1,0)-(0,1) are the diagonals and cross at
  // (0.5, 0.5). With the first vertex fixed, 2 of the 6 orders of the others give a plain square.
  const std::string input = std::string(kSquareParams) + "BeginGeomParams\n" +
                            Shape("SQ", "poly3", "xa ya 1\nxb yb 2\nxc yc 3\nxd yd 4\n") +
                            "EndGeomParams\n";
  ASSERT_EQ(RepairAndSubstitute(input), kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "repaired\n");
  EXPECT_EQ(NumErrors(), 0) << Errors();

  double x[4], y[4], z[4];
  const std::string text = Read("model.in");
  ASSERT_EQ(sscanf(text.c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &x[0], &y[0],
                   &z[0], &x[1], &y[1], &z[1], &x[2], &y[2], &z[2], &x[3], &y[3], &z[3]),
            12)
      << text;
  EXPECT_EQ(x[0], 0.0);  // the first vertex never moves
  EXPECT_EQ(y[0], 0.0);
  for (int i = 0; i < 4; i++) EXPECT_EQ(z[i], i + 1.0);  // z stays with its position
  // Either simple order is a valid result, so the test checks properties, not exact text. A
  // quadrilateral has two pairs of edges without a common vertex, and both must be free of
  // crossings.
  EXPECT_FALSE(Crosses(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]));
  EXPECT_FALSE(Crosses(x[1], y[1], x[2], y[2], x[3], y[3], x[0], y[0]));
  // The decision variables hold the shuffled figure.
  char expect[200];
  // Parameters stay bound to vertex positions while the coordinates move between them: xb and yb
  // now hold whatever point ended up second.
  snprintf(expect, sizeof(expect), "xb                 : %E\nyb                 : %E\n", x[1],
           y[1]);
  EXPECT_NE(Read("params.txt").find(expect), std::string::npos) << Read("params.txt");
}

TEST_F(GeomParamTest, ConstantCoordinateWarnsAtEveryRepairAndConstantsNeverMove) {
  // The bar marks where the text of FIX begins, so the search below cannot match vertices of SQ.
  Write("model.tpl", "SQ|FIX\n");
  const std::string input = std::string(kSquareParams) + "BeginGeomParams\n" +
                            Shape("SQ", "poly3", "xa 0 1\nxb yb 2\nxc yc 3\nxd yd 4\n") +
                            Shape("FIX", "poly2", "10 10 0\n11 11 0\n11 10 0\n10 11 0\n") +
                            "EndGeomParams\n";
  ASSERT_EQ(RepairAndSubstitute(input, 2), kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "repaired\nrepaired\n");
  // Two repairs, two messages: the constant 0 in the first vertex of SQ is reported again at the
  // second repair, and the all-constant outline FIX adds none.
  EXPECT_EQ(NumErrors(), 2) << Errors();
  EXPECT_NE(Errors().find("Can't back-propagate reordering"), std::string::npos);
  // The all-constant outline stays tangled as given.
  EXPECT_NE(Read("model.in")
                .find("|10.000000  10.000000\n11.000000  11.000000\n11.000000  10.000000\n"
                      "10.000000  11.000000\n"),
            std::string::npos)
      << Read("model.in");
}

TEST_F(GeomParamTest, CrossingOutlinesBecomeVerticesOfBoth) {
  Write("model.tpl", "P1\n--\nP2\n");
  const std::string input = "BeginParams\nk 1 0 2\nEndParams\nBeginGeomParams\n" +
                            Shape("P1", "poly2", "0 2 0\n2 0 0\n4 2 0\n2 4 0\n") +
                            Shape("P2", "poly2", "2 2 0\n4 0 0\n6 2 0\n4 4 0\n") +
                            "EndGeomParams\n";
  ASSERT_EQ(RepairAndSubstitute(input, 2), kBodyDone);
  // Edge (2,0)-(4,2) of P1 meets edge (2,2)-(4,0) of P2 at (3,1), and by symmetry the upper pair
  // meets at (3,3). Each point is inserted between the ends of the edge it lies on, in both
  // outlines. Six vertices each after two repairs show that shared points are not inserted twice.
  EXPECT_EQ(Read("model.in"),
            "0.000000  2.000000\n2.000000  0.000000\n3.000000  1.000000\n4.000000  2.000000\n"
            "3.000000  3.000000\n2.000000  4.000000\n--\n"
            "2.000000  2.000000\n3.000000  1.000000\n4.000000  0.000000\n6.000000  2.000000\n"
            "4.000000  4.000000\n3.000000  3.000000\n");
  EXPECT_EQ(NumErrors(), 0) << Errors();
}

TEST_F(GeomParamTest, OverlappingRectanglesWithVerticalEdgesAreJoined) {
  Write("model.tpl", "R1\n--\nR2\n");
  const std::string input = "BeginParams\nk 1 0 2\nEndParams\nBeginGeomParams\n" +
                            Shape("R1", "poly2", "0 0 0\n2 0 0\n2 2 0\n0 2 0\n") +
                            Shape("R2", "poly2", "1 1 0\n3 1 0\n3 3 0\n1 3 0\n") +
                            "EndGeomParams\n";
  ASSERT_EQ(RepairAndSubstitute(input), kBodyDone);
  // The right edge of R1, x = 2, meets the bottom of R2, y = 1, at (2,1); the top of R1 meets the
  // left edge of R2 at (1,2). Vertical edges have no finite slope, so solving by slope and
  // intercept alone would not find these points.
  EXPECT_EQ(Read("model.in"),
            "0.000000  0.000000\n2.000000  0.000000\n2.000000  1.000000\n2.000000  2.000000\n"
            "1.000000  2.000000\n0.000000  2.000000\n--\n"
            "1.000000  1.000000\n2.000000  1.000000\n3.000000  1.000000\n3.000000  3.000000\n"
            "1.000000  3.000000\n1.000000  2.000000\n");
  // Parallel vertical edges of the two outlines raise no warning.
  EXPECT_EQ(NumErrors(), 0) << Errors();
}

TEST_F(GeomParamTest, PolylineCrossingPolygonInterpolatesZ) {
  Write("model.tpl", "LN\n--\nPG\n");
  const std::string input = "BeginParams\nk 1 0 2\nEndParams\nBeginGeomParams\n" +
                            Shape("LN", "line3", "0 1 0\n4 1 8\n") +
                            Shape("PG", "poly3", "1 0 10\n3 0 10\n3 2 20\n1 2 20\n") +
                            "EndGeomParams\n";
  ASSERT_EQ(RepairAndSubstitute(input), kBodyDone);
  // Each shape interpolates z along its own edge, so one point has two values: at x = 1 the line
  // gives 8 * 1/4 = 2, the polygon side 10 + 10 * 1/2 = 15. The left crossing lies on the closing
  // edge of the polygon and therefore follows its last vertex.
  EXPECT_EQ(Read("model.in"),
            "0.000000  1.000000  0.000000\n1.000000  1.000000  2.000000\n"
            "3.000000  1.000000  6.000000\n4.000000  1.000000  8.000000\n--\n"
            "1.000000  0.000000  10.000000\n3.000000  0.000000  10.000000\n"
            "3.000000  1.000000  15.000000\n3.000000  2.000000  20.000000\n"
            "1.000000  2.000000  20.000000\n1.000000  1.000000  15.000000\n");
}

TEST_F(GeomParamTest, CirclesShrinkClearOfLaterShapes) {
  Write("model.tpl", "CA\nCB\nCC\nBOX\n");
  const std::string input =
      "BeginParams\nrad 2 0 5\nEndParams\nBeginGeomParams\n" + Shape("CA", "circ4", "0 0 7 rad\n") +
      // Written with two lines: the last counts.
      Shape("CB", "circ4", "9 9 9 9\n3 0 1 2\n") + Shape("CC", "circ4", "20 0 0 2\n") +
      Shape("BOX", "poly2", "21 -5 0\n25 -5 0\n25 5 0\n21 5 0\n") + "EndGeomParams\n";
  ASSERT_EQ(RepairAndSubstitute(input, 2), kBodyDone);
  // The centres of CA and CB are 3 apart and CB keeps its radius 2, so CA shrinks from 2 to 1 -
  // 1e-6. CC has its centre 1 from the left side of BOX and ends at the same value. The earlier
  // shape of a pair gives way, and the margin keeps the two from touching.
  EXPECT_EQ(Read("model.in"),
            "0.000000  0.000000  7.000000  0.999999\n"
            "3.000000  0.000000  1.000000  2.000000\n"
            "20.000000  0.000000  0.000000  0.999999\n"
            "21.000000  -5.000000\n25.000000  -5.000000\n25.000000  5.000000\n"
            "21.000000  5.000000\n");
  // The radius parameter shrank too; the constant radius of CC started from 2
  // again at the second repair and shrank to the same value.
  char expect[100];
  snprintf(expect, sizeof(expect), "rad                : %E\n", 1.0 - 1e-6);
  EXPECT_EQ(Read("params.txt"), expect);
}

TEST_F(GeomParamTest, ValueTextSkipsCoincidentVerticesAndGrowsWithItsNumbers) {
  Write("model.tpl", "<PL>\n");
  const std::string input =
      "BeginParams\nk 1 0 2\nEndParams\nBeginGeomParams\n" +
      Shape("PL", "poly2", "-1 -1 0\n-1 -1 0\n1e300 0 0\n1e300 0.0000005 0\n0 3 0\n") +
      "EndGeomParams\n";
  ASSERT_EQ(RepairAndSubstitute(input), kBodyDone);
  char big[400];
  snprintf(big, sizeof(big), "%.6lf  %.6lf", 1e300, 0.0);
  // Five vertices become three: the repeated (-1,-1) goes, and so does the one only 5e-7 away from
  // its neighbour. 1e300 alone takes 308 characters in this format, so the text cannot be held in
  // a small fixed buffer.
  EXPECT_EQ(Read("model.in"),
            std::string("<-1.000000  -1.000000\n") + big + "\n0.000000  3.000000>\n");
}

TEST_F(GeomParamTest, UntanglingGivesUpAfterItsPassesAndTheRunGoesOn) {
  // Twelve points on a circle in star order: random shuffles essentially
  // never find one of the two simple orderings.
  std::string params = "BeginParams\n";
  std::string vertices;
  // Each step advances five places, or 150 degrees, so the edges are long chords that cross each
  // other. With the first vertex fixed there are 11! = 39916800 orders.
  const int order[12] = {0, 5, 10, 3, 8, 1, 6, 11, 4, 9, 2, 7};
  for (int i = 0; i < 12; i++) {
    const double a = order[i] * std::acos(-1.0) / 6.0;
    char line[200];
    snprintf(line, sizeof(line), "vx%c %.9f -2 2\nvy%c %.9f -2 2\n", 'a' + i, cos(a), 'a' + i,
             sin(a));
    params += line;
    snprintf(line, sizeof(line), "vx%c vy%c 0\n", 'a' + i, 'a' + i);
    vertices += line;
  }
  params += "EndParams\n";
  Write("model.tpl", "STAR\n");
  ASSERT_EQ(RepairAndSubstitute(params + "BeginGeomParams\n" +
                                Shape("STAR", "poly3", vertices.c_str()) + "EndGeomParams\n"),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "failed\n");
  EXPECT_NE(Errors().find("geometry reorder failed |STAR|"), std::string::npos) << Errors();
  // A failed repair does not stop the substitution: the shape name has still been replaced.
  EXPECT_NE(Read("model.in"), "STAR\n");
}

TEST_F(GeomParamTest, InputErrorsEndTheRunWithTheirMessages) {
  // A vertex line needs the fields its type reads, three for poly3 and four for circ4. A shape
  // without a name is identified in the message by its number, starting at 1.
  struct Case {
    const char* section;
    const char* message;
  } cases[] = {
      {"BeginShape\nS line2\n0 0 0\nEndShape\n", "line2 geometry type not supported"},
      {"BeginShape\nS square\n0 0 0\nEndShape\n", "unknown geomtry type |square|"},
      {"BeginShape\nS poly2\n0 0 0\nEndShape\nBeginShape\nT poly2\n0 0 0\n",
       "Mismatch between number of BeginShape and EndShape tags"},
      {"BeginShape\nS\n0 0 0\nEndShape\n", "InitGeomParams() : Unexpected end of input"},
      {"BeginShape\nS poly3\n0 0\nEndShape\n", "InitGeomParams() : Unexpected end of input"},
      {"BeginShape\nC circ4\n0 0 1\nEndShape\n", "InitGeomParams() : Unexpected end of input"},
      {"BeginShape\nC circ4\nEndShape\n", "InitGeomParams(): shape |C| has no vertices"},
      {"BeginShape\nS poly3\nEndShape\n", "InitGeomParams(): shape |S| has no vertices"},
      {"BeginShape\nEndShape\n", "InitGeomParams(): shape 1 has no name and type line"},
      {"BeginShape S poly3\n0 0 0\nEndShape\n",
       "InitGeomParams(): BeginShape must stand alone on its line |BeginShape S poly3|"},
  };
  for (const Case& c : cases) {
    const std::string input = std::string("BeginParams\nk 1 0 2\nEndParams\nBeginGeomParams\n") +
                              c.section + "EndGeomParams\n";
    // The group is only constructed, never repaired, so status 1 shows that reading the input ends
    // the run.
    EXPECT_EQ(RunWithInput(input, []() { ParameterGroup g; }), 1) << c.section;
    EXPECT_NE(Errors().find(c.message), std::string::npos) << c.section << Errors();
  }
}

TEST_F(GeomParamTest, DetailBlocksInModeFive) {
  const std::string input = "BeginParams\nk 1 0 2\nEndParams\nBeginGeomParams\n" +
                            Shape("L", "line3", "k 2 3\n") + Shape("Q", "poly2", "4 5 6\n") +
                            Shape("C", "circ4", "1 2 3 k\n") + "EndGeomParams\n";
  ASSERT_EQ(RunWithInput(input,
                         []() {
                           ParameterGroup g;
                           FILE* f = fopen("detail.txt", "w");
                           g.Write(f, 5);
                           // Written after mode 5, so the end of the file belongs to this call:
                           // text from a shape would follow the parameter value and change the
                           // last 14 characters.
                           g.Write(f, 1);
                           fclose(f);
                         }),
            kBodyDone);
  const std::string d = Read("detail.txt");
  // The coordinate k is resolved to its value 1, and the 6 given as z for the poly2 shape is not
  // shown.
  EXPECT_NE(d.find("Name = L\nx-coord = 1.000000\ny-coord = 2.000000\nz-value = 3.000000\n"
                   "Name = Q\nx-coord = 4.000000\ny-coord = 5.000000\n"
                   "Name = C\nx-ctr  = 1.000000\ny-ctr  = 2.000000\nz-val  = 3.000000\n"
                   "radius = 1.000000\n"),
            std::string::npos)
      << d;
  // Mode 1 writes the parameter value only; shapes write nothing.
  EXPECT_EQ(d.substr(d.size() - 14), "1.000000E+00  ");
}

}  // namespace
