// Whole runs with tied, shape and special parameters: the value texts the
// last evaluation leaves in the model input file, the repair of shapes before
// every evaluation, and the fatal input errors of the three sections.
//
// The model evaluation program evaluates two listed sets; the first set's
// values differ, so every text checked comes from the second evaluation.
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::Lines;
using vortest::RunFixture;
using vortest::RunResult;

std::string Sci(double value) {
  char text[100];
  std::snprintf(text, sizeof(text), "%.6E", value);
  return text;
}

class TiedShapeE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    // The model keeps a copy of what it was given, behind one observed line.
    WriteScript("model.sh",
                "{ echo 'OBSLINE 5'; cat model.in; } > model.out\ncat model.in >> seen.txt\n");
  }

  // A model evaluation input of the given parameters, extra sections and
  // listed sets; the template is written separately.
  void WriteInput(const std::string& params, const std::string& sections,
                  const std::vector<std::string>& sets) const {
    std::string list = "BeginInitParams\n";
    for (const auto& s : sets) list += s + "\n";
    Write("vorIn.txt",
          "ProgramType modelevaluation\nObjectiveFunction wsse\nModelExecutable ./model.sh\n"
          "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n"
          "BeginParams\n" +
              params + "EndParams\n" + sections +
              "BeginObservations\nobs 5 1 model.out ; OBSLINE 0 2 ' ' no A\nEndObservations\n" +
              list + "EndInitParams\n");
  }
};

const char* kTiedParams =
    "alpha 1 -10 10 none none none\n"
    "beta 1 -10 10 none none none\n"
    "gamma 1 -10 10 none none none\n"
    "delta 1 -10 10 none none none\n";

TEST_F(TiedShapeE2E, TiedAndSpecialValueTextsFollowTheLastEvaluation) {
  // The second set: alpha 2, beta 3, gamma 5, delta 7.
  const struct {
    const char* line;
    std::string text;
  } cases[] = {
      {"TLINA 1 alpha linear 2.0 1.0", "5.000000E+00"},
      {"TLINB 2 alpha beta linear 1 2 3 4", "2.200000E+01"},  // 6 + 3*2 + 2*3 + 4
      {"TEXPTEN 1 alpha exp 10 2 0.5 1", "2.100000E+01"},
      {"TEXPNAT 1 alpha exp exp 2 0.5 1", Sci(1.0 + 2.0 * std::exp(1.0))},
      {"TLOG 1 alpha log 10 2 50 0 0.5", "4.500000E+00"},  // 0.5 + 2 log10(100)
      {"TLNAT 1 alpha log ln 1 1 0 0", Sci(std::log(2.0))},
      {"TDIST 4 alpha beta gamma delta dist", "5.000000E+00"},
      {"TRAT 2 alpha beta ratio 1 1 1 1", "7.500000E-01"},
      // (xyz + y) / 2
      {"TCRAT 3 alpha beta gamma ratio 1 0 0 0 0 1 0 0 0 0 0 0 0 0 0 2", "1.650000E+01"},
      {"TCONST 0 3.5", "3.500000E+00"},
      {"TWSUM 3 alpha beta gamma wsum 0.5 0.25 0.25", "3.000000E+00"},
      {"TFIXED 1 alpha linear 2.0 1.0 F10.3", "     5.000"},
      {"TOFTIED 1 TLINA linear 1 -1", "4.000000E+00"},
  };
  std::string tied = "BeginTiedParams\n";
  std::string tpl = "alpha beta gamma delta\n";
  for (const auto& c : cases) {
    tied += std::string(c.line) + "\n";
    const std::string name = std::string(c.line).substr(0, std::string(c.line).find(' '));
    tpl += "v=" + name + "\n";
  }
  tied += "EndTiedParams\n";
  tpl += "v=SPBEST\n";
  Write("model.tpl", tpl);
  WriteInput(kTiedParams,
             tied + "BeginSpecialParams\nSPBEST 99.5 BestCost none none\nEndSpecialParams\n",
             {"1 1 1 1", "2 3 5 7"});
  const RunResult r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err << Read("VorErrors0.txt");

  const std::vector<std::string> lines = Lines(Read("model.in"));
  const size_t n = sizeof(cases) / sizeof(cases[0]);
  ASSERT_EQ(lines.size(), n + 2) << Read("model.in");
  EXPECT_EQ(lines[0], "2.000000E+00 3.000000E+00 5.000000E+00 7.000000E+00");
  for (size_t i = 0; i < n; i++) EXPECT_EQ(lines[i + 1], "v=" + cases[i].text) << cases[i].line;
  // The best cost is not followed by this program: the initial value stays.
  EXPECT_EQ(lines[n + 1], "v=9.950000E+01");
  // The model saw exactly this file.
  EXPECT_EQ(Read("model.out"), "OBSLINE 5\n" + Read("model.in"));
}

bool Crosses(double ax, double ay, double bx, double by, double cx, double cy, double dx,
             double dy) {
  auto side = [](double px, double py, double qx, double qy, double rx, double ry) {
    return (qx - px) * (ry - py) - (qy - py) * (rx - px);
  };
  const double d1 = side(cx, cy, dx, dy, ax, ay), d2 = side(cx, cy, dx, dy, bx, by);
  const double d3 = side(ax, ay, bx, by, cx, cy), d4 = side(ax, ay, bx, by, dx, dy);
  return d1 * d2 < 0 && d3 * d4 < 0;
}

std::string Shape(const char* name, const char* kind, const char* vertices) {
  return std::string("BeginShape\n") + name + " " + kind + "\n" + vertices + "EndShape\n";
}

TEST_F(TiedShapeE2E, ShapesAreRepairedBeforeEveryEvaluationAndWrittenAsVertexText) {
  // Shapes lie far apart, so that only the intended pairs meet.
  Write("model.tpl", "xa ya xb yb xc yc xd yd rad\n[SQ]\n[P1]\n[P2]\n[LN]\n[CIR]\n[BOX]\n[CON]\n");
  const std::string geom =
      "BeginGeomParams\n" +
      // Tangled in both sets: a-b-c-d crosses itself, whatever the square's size.
      Shape("SQ", "poly3", "xa ya 1\nxb yb 2\nxc yc 3\nxd yd 4\n") +
      // Two outlines that cross: each gains the two crossing points.
      Shape("P1", "poly2", "100 2 0\n102 0 0\n104 2 0\n102 4 0\n") +
      Shape("P2", "poly2", "102 2 0\n104 0 0\n106 2 0\n104 4 0\n") +
      Shape("LN", "line3", "0 50 0\n4 50 8\n") +
      // The circle shrinks clear of the box that follows it.
      Shape("CIR", "circ4", "200 200 7 rad\n") +
      Shape("BOX", "poly2", "201 190 0\n210 190 0\n210 210 0\n201 210 0\n") +
      Shape("CON", "circ4", "300 300 1.5 2.5\n") + "EndGeomParams\n";
  WriteInput(
      "xa 0 -5 5 none none none\nya 0 -5 5 none none none\n"
      "xb 1 -5 5 none none none\nyb 1 -5 5 none none none\n"
      "xc 1 -5 5 none none none\nyc 0 -5 5 none none none\n"
      "xd 0 -5 5 none none none\nyd 1 -5 5 none none none\n"
      "rad 2 0 5 none none none\n",
      geom, {"0 0 1 1 1 0 0 1 3", "0 0 2 2 2 0 0 2 2"});
  const RunResult r = RunSerial();
  ASSERT_EQ(r.status, 0) << r.out << r.err << Read("VorErrors0.txt");

  // Every evaluation saw a repaired square; the second evaluation's file is the last one.
  const std::string text = Read("model.in");
  const std::string seen = Read("seen.txt");
  ASSERT_EQ(seen.size(), 2 * text.size()) << seen;
  EXPECT_EQ(seen.substr(text.size()), text);
  for (int e = 0; e < 2; e++) {
    SCOPED_TRACE("evaluation " + std::to_string(e + 1));
    const std::string copy = seen.substr(e * text.size(), text.size());
    const std::vector<std::string> lines = Lines(copy);
    ASSERT_EQ(lines.size(), 25u) << copy;
    // The decision variables hold the repaired square.
    double p[9];
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "%lf %lf %lf %lf %lf %lf %lf %lf %lf", &p[0], &p[1],
                          &p[2], &p[3], &p[4], &p[5], &p[6], &p[7], &p[8]),
              9)
        << lines[0];
    EXPECT_EQ(lines[1], "[0.000000  0.000000  1.000000");  // the first vertex never moves
    double x[4], y[4], z[4];
    for (int i = 0; i < 4; i++) {
      const char* l = lines[1 + i].c_str() + (i == 0 ? 1 : 0);
      ASSERT_EQ(std::sscanf(l, "%lf %lf %lf", &x[i], &y[i], &z[i]), 3) << lines[1 + i];
      EXPECT_EQ(z[i], i + 1.0) << "z stays with its position";
      EXPECT_DOUBLE_EQ(x[i], p[2 * i]) << i;
      EXPECT_DOUBLE_EQ(y[i], p[2 * i + 1]) << i;
    }
    EXPECT_EQ(lines[4].back(), ']');
    EXPECT_FALSE(Crosses(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3])) << copy;
    EXPECT_FALSE(Crosses(x[1], y[1], x[2], y[2], x[3], y[3], x[0], y[0])) << copy;
    // Still this set's corners, in some order.
    double sum = 0.0;
    for (int i = 0; i < 4; i++) sum += x[i] + y[i];
    EXPECT_DOUBLE_EQ(sum, 4.0 * (e + 1));
    // The shrunk radius went back into its parameter, from each set's start.
    EXPECT_NEAR(p[8], 1.0 - 1e-6, 1e-9) << lines[0];
  }

  const std::string rest = text.substr(text.find("]\n") + 2);
  EXPECT_EQ(rest,
            "[100.000000  2.000000\n102.000000  0.000000\n103.000000  1.000000\n"
            "104.000000  2.000000\n103.000000  3.000000\n102.000000  4.000000]\n"
            "[102.000000  2.000000\n103.000000  1.000000\n104.000000  0.000000\n"
            "106.000000  2.000000\n104.000000  4.000000\n103.000000  3.000000]\n"
            "[0.000000  50.000000  0.000000\n4.000000  50.000000  8.000000]\n"
            "[200.000000  200.000000  7.000000  0.999999]\n"
            "[201.000000  190.000000\n210.000000  190.000000\n210.000000  210.000000\n"
            "201.000000  210.000000]\n"
            "[300.000000  300.000000  1.500000  2.500000]\n");
}

TEST_F(TiedShapeE2E, FatalInputErrorsEndTheRunWithTheirTexts) {
  const std::string params = "alpha 1 -10 10 none none none\nbeta 1 -10 10 none none none\n";
  const struct {
    std::string sections;
    std::string message;
  } cases[] = {
      {"BeginTiedParams\nT 1 omega linear 1 0\nEndTiedParams\n",
       "InitTiedParams(): unknown parameter |omega|"},
      {"BeginTiedParams\nT 3 alpha beta alpha linear 1 0\nEndTiedParams\n",
       "InitTiedParams(): invalid # of params (3) for type (linear)"},
      {"BeginTiedParams\nT 1 alpha square 1 0\nEndTiedParams\n",
       "InitTiedParams(): unknown relationship type |square|"},
      {"BeginTiedParams\nT -1 alpha linear 1 0\nEndTiedParams\n",
       "InitTiedParams(): negative # of params (-1) for |T|"},
      {"BeginTiedParams\nT 1 alpha linear 2.0\nEndTiedParams\n",
       "TiedParamLin1() : Unexpected end of input"},
      {"BeginTiedParams\nT 1 alpha linear 1 0\n", "Missing token EndTiedParams"},
      {"BeginGeomParams\nBeginShape\nS line2\n0 0 0\nEndShape\nEndGeomParams\n",
       "line2 geometry type not supported"},
      {"BeginGeomParams\nBeginShape\nS square\n0 0 0\nEndShape\nEndGeomParams\n",
       "unknown geomtry type |square|"},
      {"BeginGeomParams\nBeginShape\nS poly2\n0 0 0\nEndShape\nBeginShape\nEndGeomParams\n",
       "Mismatch between number of BeginShape and EndShape tags"},
      {"BeginGeomParams\nBeginShape\nC circ4\nEndShape\nEndGeomParams\n",
       "InitGeomParams(): shape |C| has no vertices"},
      {"BeginGeomParams\nBeginShape\nC circ4\n0 0 1\nEndShape\nEndGeomParams\n",
       "InitGeomParams() : Unexpected end of input"},
      {"BeginSpecialParams\nSP 1 BestCost none\nEndSpecialParams\n",
       "InitSpecialParams() : Unexpected end of input"},
  };
  Write("model.tpl", "alpha beta T S C SP\n");
  for (const auto& c : cases) {
    WriteInput(params, c.sections, {"1 1"});
    std::remove(Path("VorErrors0.txt").c_str());
    std::remove(Path("model.out").c_str());
    const RunResult r = RunSerial();
    EXPECT_EQ(r.status, 1) << c.sections << r.out;
    EXPECT_NE(Read("VorErrors0.txt").find(c.message), std::string::npos)
        << c.sections << Read("VorErrors0.txt");
    // The model never ran.
    EXPECT_FALSE(Exists("model.out")) << c.sections;
  }
}

}  // namespace
