// The population searches against an in-process model: a stop before the
// first generation, and the generation count of a run that never converges.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FakeRunObjects.h"
#include "GroupRun.h"
#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/ProgramType.h"
#include "core/Registry.h"
#include "parameters/ParameterGroup.h"
#include "population/BinaryGA.h"
#include "population/GeneticAlgorithm.h"
#include "population/ParticleSwarm.h"

namespace {

using vortest::kBodyDone;

// The sphere at the group's values; the largest double once the stop file
// exists, as the file-based model answers then.
class SphereModel : public vortest::StubModel {
 public:
  // The group takes its parameters from the input text, so a model has to be built inside a
  // RunWithInput body. The base class gets a plain pointer; m_Group stays the owner.
  SphereModel() : m_Group(new ParameterGroup()) {
    m_pParams = m_Group.get();
    m_ObjFuncId = OBJ_FUNC_USER;
    m_ObjFuncStr = "USER";
    m_ModelStr = "sphere()";
    RegisterModelPtr(this);
  }
  int GetCounter() override { return m_Count; }
  double Execute() override {
    // A stopped call returns before m_Count is raised, so the count covers computed objectives
    // only.
    if (IsQuit()) return m_Obj = DBL_MAX;
    std::vector<double> x(static_cast<size_t>(m_Group->GetNumParams()));
    m_Group->ReadParams(x.data());
    m_Obj = 0.0;
    // The minimum lies at 1 in every coordinate: the start (0.5, -1) gives 0.25 + 4 = 4.25.
    for (double v : x) m_Obj += (v - 1.0) * (v - 1.0);
    m_Count++;
    return m_Obj;
  }
  // The batch form goes through the single one, so batched evaluations are counted too and also
  // obey the stop file.
  void Execute(double* values, int count) override {
    for (int i = 0; i < count; i++) values[i] = Execute();
  }
  int m_Count = 0;

 private:
  std::unique_ptr<ParameterGroup> m_Group;
};

const char* const kParams =
    "RandomSeed 3\nBeginParams\nx 0.5 -2 3 none none none\ny -1 -2 3 none none none\n"
    "EndParams\n";

// Runs one search in a RunWithInput body and hands the evaluation count back through count.txt,
// because the model is deleted before the body ends.
class PopulationSearchRun : public vortest::GroupRun {
 protected:
  int RunSearch(int programType, const std::string& section, bool stopFirst) {
    return RunWithInput(std::string(kParams) + section, [&]() {
      SetProgramType(programType);
      // Created before the model and the search exist, so that the very first Execute already
      // finds the stop file.
      if (stopFirst) std::fclose(std::fopen("VorQuit.txt", "w"));
      // On the heap: a fatal exit deletes the registered model and algorithm.
      SphereModel* model = new SphereModel();
      AlgorithmABC* search = nullptr;
      // programType must be one of these three. Another type needs its own line here, or search is
      // still null when Optimize is called.
      if (programType == PROG_PSO) search = new ParticleSwarm(model);
      if (programType == PROG_GA) search = new GeneticAlgorithm(model);
      if (programType == PROG_BGA) search = new BinaryGA(model);
      search->Optimize();
      FILE* f = std::fopen("count.txt", "w");
      std::fprintf(f, "%d\n", model->m_Count);
      std::fclose(f);
      delete search;
      delete model;
      ReportErrors();
    });
  }
  // Call it only after RunSearch returned kBodyDone: std::stoi throws when the text holds no
  // number.
  int Count() const { return std::stoi(Read("count.txt")); }
};

TEST_F(PopulationSearchRun, StopBeforeTheFirstGenerationReportsTheStartingValues) {
  struct Case {
    int type;
    const char* section;
  } cases[] = {
      {PROG_GA, "BeginGeneticAlg\nPopulationSize 6\nNumGenerations 3\nEndGeneticAlg\n"},
      {PROG_BGA, "BeginGeneticAlg\nPopulationSize 6\nNumGenerations 3\nEndGeneticAlg\n"},
      {PROG_PSO, "BeginParticleSwarm\nSwarmSize 6\nNumGenerations 3\nEndParticleSwarm\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // A failed ASSERT leaves the whole test, so the count and the report are read only for a run
    // that reached its end.
    ASSERT_EQ(RunSearch(c.type, c.section, true), kBodyDone) << Errors();
    // Zero because each Execute met the stop file and returned before counting.
    EXPECT_EQ(Count(), 0);
    const std::string report = Read("VorOutput0.txt");
    char x[64], y[64];
    std::snprintf(x, sizeof(x), "%-18s : %E\n", "x", 0.5);
    std::snprintf(y, sizeof(y), "%-18s : %E\n", "y", -1.0);
    // The parameter lines are looked for from this heading on, so the same text earlier in the
    // report cannot satisfy the checks.
    const size_t optimal = report.find("Optimal Parameter Set");
    ASSERT_NE(optimal, std::string::npos) << report;
    EXPECT_NE(report.find(x, optimal), std::string::npos) << report;
    EXPECT_NE(report.find(y, optimal), std::string::npos) << report;
    // This is DBL_MAX in %E form, the value the stopped model answers with.
    EXPECT_NE(report.find("Objective Function : 1.797693E+308"), std::string::npos);
    EXPECT_NE(report.find("No model evaluation was made"), std::string::npos);
  }
}

// Without convergence: generations 0 to G evaluated, G in the metrics.
TEST_F(PopulationSearchRun, UnconvergedRunsEvaluateEveryGeneration) {
  // ConvergenceVal -1 keeps the run from converging, so it has to use up all 10 generations.
  ASSERT_EQ(RunSearch(PROG_GA,
                      "BeginGeneticAlg\nPopulationSize 6\nNumGenerations 10\n"
                      "ConvergenceVal -1\nEndGeneticAlg\n",
                      false),
            kBodyDone)
      << Errors();
  // Generations 0 to 10 make 11 rounds of 6 members, 66 evaluations; one more comes on top, 67 in
  // all.
  EXPECT_EQ(Count(), 11 * 6 + 1);
  EXPECT_NE(Read("VorOutput0.txt").find("Actual Generations      : 10\n"), std::string::npos);
  EXPECT_NE(Read("VorOutput0.txt").find("Algorithm failed to converge"), std::string::npos);

  // The swarm starts with a new model whose count is 0, and count.txt is rewritten, so nothing of
  // the first run enters this count.
  ASSERT_EQ(RunSearch(PROG_PSO,
                      "BeginParticleSwarm\nSwarmSize 6\nNumGenerations 10\n"
                      "ConvergenceVal -1\nEndParticleSwarm\n",
                      false),
            kBodyDone)
      << Errors();
  EXPECT_EQ(Count(), 11 * 6 + 1);
  EXPECT_NE(Read("VorOutput0.txt").find("Actual Generations      : 10\n"), std::string::npos);
}

// A move that would take a coordinate across a bound is shortened as a whole, so that the
// coordinate stops halfway between where it was and that bound, and the others keep their
// direction. The pulls are switched off, so the velocity carries the particle alone.
TEST_F(PopulationSearchRun, SwarmMoveStopsHalfwayToABoundItWouldCross) {
  // In the first case 2 + 4 would pass 3. Halfway is 2.5, a step of 0.5 or 1/8 of the move, so the
  // other coordinate moves 1/8 of 1.0, which is 0.125. In the second, -1 - 3 would pass -2; the
  // step is -0.5, or 1/6, and 1.5 becomes 0.25.
  struct Case {
    const char* name;
    std::vector<double> x, v;            // before the move, in [-2, 3] x [-2, 3]
    std::vector<double> xAfter, vAfter;  // after it
    int upper, lower;                    // violations counted
  } cases[] = {
      {"over the upper bound", {2.0, 0.0}, {4.0, 1.0}, {2.5, 0.125}, {0.5, 0.125}, 1, 0},
      {"under the lower bound", {-1.0, 0.0}, {-3.0, 1.5}, {-1.5, 0.25}, {-0.5, 0.25}, 0, 1},
      {"within the bounds", {0.0, 1.0}, {1.0, -1.0}, {1.0, 0.0}, {1.0, -1.0}, 0, 0},
  };
  ASSERT_EQ(RunWithInput(kParams,
                         [&] {
                           ParameterGroup group;
                           SwarmCoefficients k;
                           // With inertia 1 and both coefficients 0 the new velocity equals the
                           // old one, so the expected numbers do not depend on random draws.
                           k.inertia = 1.0;
                           k.c1 = 0.0;
                           k.c2 = 0.0;
                           for (const Case& c : cases) {
                             SCOPED_TRACE(c.name);
                             ParticleStruct p = NewSwarmParticle(2, 0);
                             p.x = c.x;
                             p.v = c.v;
                             p.b = c.x;
                             // Both counters start at zero for each case, so a violation in one
                             // case cannot show up in the next.
                             int upper = 0;
                             int lower = 0;
                             MoveSwarmParticle(p, 1, c.x, &group, k, upper, lower);
                             for (size_t j = 0; j < 2; j++) {
                               // EXPECT_DOUBLE_EQ leaves room for rounding, which the second case
                               // needs: its factor 1/6 has no exact binary form.
                               EXPECT_DOUBLE_EQ(p.x[j], c.xAfter[j]) << "coordinate " << j;
                               EXPECT_DOUBLE_EQ(p.v[j], c.vAfter[j]) << "coordinate " << j;
                             }
                             EXPECT_EQ(upper, c.upper);
                             EXPECT_EQ(lower, c.lower);
                           }
                         }),
            kBodyDone)
      << Errors();
}

}  // namespace
