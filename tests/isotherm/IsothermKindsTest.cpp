// Every isotherm kind against its formula written out here independently:
// q at several concentrations after reading the kind's section, and dq/dc
// against a central difference of that formula.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "isotherm/BET_Isotherm.h"
#include "isotherm/DualLangmuirIsotherm.h"
#include "isotherm/FreundlichIsotherm.h"
#include "isotherm/FreundlichPartitionIsotherm.h"
#include "isotherm/LangmuirFreundlichIsotherm.h"
#include "isotherm/LangmuirIsotherm.h"
#include "isotherm/LangmuirPartitionIsotherm.h"
#include "isotherm/LinearIsotherm.h"
#include "isotherm/McCammonIsotherm.h"
#include "isotherm/OrearIsotherm.h"
#include "isotherm/PolanyiIsotherm.h"
#include "isotherm/PolanyiPartitionIsotherm.h"
#include "isotherm/TothIsotherm.h"

namespace {

// The input text of one kind with the given section body and three rows.
std::string Text(const std::string& type, const std::string& body) {
  return "IsothermType " + type + "\nBegin" + type + "\n" + body + "End" + type +
         "\nBeginConcentrations\nc1 0.5\nc2 1.5\nc3 4.0\nEndConcentrations\n";
}

struct KindCase {
  std::function<std::unique_ptr<IsothermABC>()> make;
  std::string type;
  std::string body;
  std::function<double(double)> q;  // the formula, independently written
};

double Polanyi(double c, double Sw, double Q0, double a, double b) {
  return Q0 * std::exp(-a * std::log(10.0) * std::pow(std::log(Sw / c) / std::log(10.0), b));
}

std::vector<KindCase> Cases() {
  return {
      {[] { return std::make_unique<LinearIsotherm>(); }, "LinearIsotherm", "Kd 0.75\n",
       [](double c) { return 0.75 * c; }},
      {[] { return std::make_unique<LangmuirIsotherm>(); }, "LangmuirIsotherm", "Q0 3.0\nb 0.4\n",
       [](double c) { return 3.0 / (1.0 + 1.0 / (0.4 * c)); }},
      {[] { return std::make_unique<DualLangmuirIsotherm>(); }, "DualLangmuirIsotherm",
       "Q01 2.0\nb1 0.5\nQ02 1.5\nb2 3.0\n",
       [](double c) { return 2.0 / (1.0 + 2.0 / c) + 1.5 / (1.0 + 1.0 / (3.0 * c)); }},
      // The value after "(1/n)" is the exponent itself.
      {[] { return std::make_unique<FreundlichIsotherm>(); }, "FreundlichIsotherm",
       "Kf 1.7\n(1/n) 0.6\n", [](double c) { return 1.7 * std::exp(0.6 * std::log(c)); }},
      {[] { return std::make_unique<PolanyiPartitionIsotherm>(); }, "Polanyi-PartitionIsotherm",
       "Sw 10\nKp 0.2\nQ0 5\na 0.3\nb 1.8\n",
       [](double c) { return Polanyi(c, 10.0, 5.0, 0.3, 1.8) + 0.2 * c; }},
      {[] { return std::make_unique<LangmuirPartitionIsotherm>(); }, "Langmuir-PartitionIsotherm",
       "Kp 0.1\nQ0 4\nb 0.8\n", [](double c) { return 4.0 / (1.0 + 1.0 / (0.8 * c)) + 0.1 * c; }},
      {[] { return std::make_unique<BET_Isotherm>(); }, "BET_Isotherm", "Sw 20\nQ0 2\nb 5\n",
       [](double c) {
         const double x = c / 20.0;
         return 2.0 * 5.0 * x / ((1.0 - x) * (1.0 + 4.0 * x));
       }},
      {[] { return std::make_unique<TothIsotherm>(); }, "TothIsotherm", "Q0 2\nb 0.7\nn 0.8\n",
       [](double c) { return 2.0 * 0.7 * c * std::pow(1.0 + std::pow(0.7 * c, 0.8), -1.25); }},
      {[] { return std::make_unique<LangmuirFreundlichIsotherm>(); }, "Langmuir-FreundlichIsotherm",
       "Q0 3\nb 0.9\n(1/n) 0.7\n", [](double c) { return 3.0 / (1.0 + std::pow(0.9 * c, -0.7)); }},
      {[] { return std::make_unique<PolanyiIsotherm>(); }, "PolanyiIsotherm",
       "Sw 12\nQ0 6\na 0.4\nb 1.5\n", [](double c) { return Polanyi(c, 12.0, 6.0, 0.4, 1.5); }},
      {[] { return std::make_unique<FreundlichPartitionIsotherm>(); },
       "Freundlich-PartitionIsotherm", "Kp 0.3\nKf 1.2\n(1/n) 0.5\n",
       [](double c) { return 1.2 * std::sqrt(c) + 0.3 * c; }},
      {[] { return std::make_unique<OrearIsotherm>(); }, "OrearIsotherm", "a 0.5\nb 0.2\n",
       [](double c) { return (0.5 * c * c - 0.2) / c; }},
      // A < 0 keeps the discriminant positive; the root with the minus sign,
      // rewritten as 2 gamma / (-beta + sqrt(disc)).
      {[] { return std::make_unique<McCammonIsotherm>(); }, "McCammonIsotherm",
       "A -0.1\nB 0.5\nC 0.05\n_E_ 0.3\n",
       [](double c) {
         const double beta = 0.5 * c - 0.2;
         const double gamma = 0.05 * c * c + 0.3 * c + 1.3534;
         return 2.0 * gamma / (-beta + std::sqrt(beta * beta + 0.4 * gamma));
       }},
  };
}

TEST(IsothermKindsTest, EveryKindMatchesItsFormula) {
  for (const KindCase& k : Cases()) {
    std::unique_ptr<IsothermABC> iso = k.make();
    std::string text = Text(k.type, k.body);
    ASSERT_TRUE(iso->Initialize(text.data())) << k.type;
    EXPECT_STREQ(iso->TypeWord(), k.type.c_str());
    int n = 0;
    const double* c = iso->GetPtrToC(&n);
    ASSERT_EQ(n, 3) << k.type;
    EXPECT_EQ(c[2], 4.0) << k.type;
    for (double x : {0.5, 1.5, 4.0, 7.25}) {
      const double want = k.q(x);
      EXPECT_NEAR(iso->q(x), want, 1e-12 * std::fabs(want)) << k.type << " q at " << x;
      const double h = 1e-5 * x;
      const double slope = (k.q(x + h) - k.q(x - h)) / (2.0 * h);
      EXPECT_NEAR(iso->dqdc(x), slope, 1e-6 * std::fabs(slope) + 1e-9)
          << k.type << " dqdc at " << x;
    }
  }
}

TEST(IsothermKindsTest, PolanyiKindsGiveQ0AtTheSolubility) {
  std::string text = Text("PolanyiIsotherm", "Sw 12\nQ0 6\na 0.4\nb 1.5\n");
  PolanyiIsotherm polanyi;
  ASSERT_TRUE(polanyi.Initialize(text.data()));
  EXPECT_DOUBLE_EQ(polanyi.q(12.0), 6.0);
  text = Text("Polanyi-PartitionIsotherm", "Sw 10\nKp 0.2\nQ0 5\na 0.3\nb 1.8\n");
  PolanyiPartitionIsotherm partition;
  ASSERT_TRUE(partition.Initialize(text.data()));
  EXPECT_DOUBLE_EQ(partition.q(10.0), 5.0 + 0.2 * 10.0);
}

// The quadratic's cases: a linear root when A is 0, the largest double when
// that root's denominator is 0 or the discriminant is negative.
TEST(IsothermKindsTest, McCammonDegenerateCases) {
  const double D = -0.2;
  const double F = 1.3534;
  struct {
    std::string body;
    double c;
    double q;     // NAN: compare with the formula below
    double dqdc;  // likewise
  } cases[] = {
      // A = 0: q = -gamma / beta, beta = B c + D.
      {"A 0\nB 0.5\nC 0.05\n_E_ 0.3\n", 2.0, NAN, NAN},
      // A = 0 and B c + D = 0 at c = 0.4.
      {"A 0\nB 0.5\nC 0.05\n_E_ 0.3\n", 0.4, DBL_MAX, DBL_MAX},
      // A > 0 with beta^2 < 4 A gamma.
      {"A 1\nB 0.5\nC 0.05\n_E_ 0.3\n", 1.0, DBL_MAX, DBL_MAX},
  };
  for (const auto& k : cases) {
    McCammonIsotherm iso;
    std::string text = Text("McCammonIsotherm", k.body);
    ASSERT_TRUE(iso.Initialize(text.data()));
    double q = k.q;
    double dq = k.dqdc;
    if (std::isnan(q)) {
      const double beta = 0.5 * k.c + D;
      const double gamma = 0.05 * k.c * k.c + 0.3 * k.c + F;
      q = -gamma / beta;
      dq = (0.5 * gamma - beta * (0.1 * k.c + 0.3)) / (beta * beta);
    }
    EXPECT_DOUBLE_EQ(iso.q(k.c), q) << k.body << k.c;
    EXPECT_DOUBLE_EQ(iso.dqdc(k.c), dq) << k.body << k.c;
  }

  // With A > 0 both roots are positive here; the one with the minus sign is taken.
  McCammonIsotherm iso;
  std::string text = Text("McCammonIsotherm", "A 0.01\nB -0.5\nC 0\n_E_ 0\n");
  ASSERT_TRUE(iso.Initialize(text.data()));
  const double beta = -0.5 * 1.0 + D;
  const double disc = beta * beta - 4.0 * 0.01 * F;
  EXPECT_DOUBLE_EQ(iso.q(1.0), (-beta - std::sqrt(disc)) / 0.02);
  EXPECT_GT((-beta + std::sqrt(disc)) / 0.02, 0.0);
}

}  // namespace
