// The DDS and discrete DDS searches driven against an in-process model whose
// objective is a function of the parameter group, so that every evaluation,
// record and trace line of a search can be checked.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FakeRunObjects.h"
#include "GroupRun.h"
#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/ProgramType.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "dds/DDSAlgorithm.h"
#include "dds/DiscreteDDSAlgorithm.h"
#include "parameters/ParameterGroup.h"

namespace {

using vortest::GroupRun;
using vortest::kBodyDone;
using vortest::Lines;
using vortest::Note;

using Objective = std::function<double(const std::vector<double>&)>;

// Evaluates the objective at the group's values, as the file-based model
// would, and keeps every evaluated vector. Once the stop file exists it
// returns the largest double without evaluating.
class FnModel : public vortest::StubModel {
 public:
  explicit FnModel(Objective fn) : m_Fn(std::move(fn)), m_Group(new ParameterGroup()) {
    m_pParams = m_Group.get();
    m_ObjFuncId = OBJ_FUNC_USER;
    m_ObjFuncStr = "USER";
    m_ModelStr = "fn()";
    RegisterModelPtr(this);
  }
  int GetCounter() override { return static_cast<int>(m_Evals.size()); }
  double Execute() override {
    if (IsQuit()) {
      m_Obj = DBL_MAX;
      return m_Obj;
    }
    std::vector<double> x(static_cast<size_t>(m_Group->GetNumParams()));
    m_Group->ReadParams(x.data());
    m_Obj = m_Fn(x);
    m_Evals.push_back(x);
    m_Objs.push_back(m_Obj);
    if (static_cast<int>(m_Evals.size()) == m_QuitAfter) {
      FILE* f = std::fopen("VorQuit.txt", "w");
      if (f != nullptr) std::fclose(f);
    }
    return m_Obj;
  }
  void Execute(double* values, int count) override {
    for (int i = 0; i < count; i++) values[i] = Execute();
  }
  void SaveBest(int) override { m_SaveBestCalls++; }
  void WriteMetrics(FILE* file) override {
    std::fprintf(file, "Model Evaluations       : %d\n", GetCounter());
  }

  std::vector<std::vector<double>> m_Evals;
  std::vector<double> m_Objs;
  int m_SaveBestCalls = 0;
  int m_QuitAfter = -1;

 private:
  Objective m_Fn;
  std::unique_ptr<ParameterGroup> m_Group;
};

double Sphere(const std::vector<double>& x) {
  double s = 0.0;
  for (double v : x) s += v * v;
  return s;
}

std::string Vec(const std::vector<double>& x) {
  std::string s;
  char buf[64];
  for (double v : x) {
    std::snprintf(buf, sizeof(buf), "%.9g ", v);
    s += buf;
  }
  return s;
}

// Lines of the main report's run record (those that begin with a digit).
std::vector<std::string> RecordLines(const std::string& report) {
  std::vector<std::string> out;
  for (const std::string& l : Lines(report)) {
    if (!l.empty() && l[0] >= '0' && l[0] <= '9') out.push_back(l);
  }
  return out;
}

// A table of fixed numbers for MyRand: each uniform u becomes u * 2147483647.
std::string RandomTable(const std::vector<double>& uniforms) {
  std::string s = std::to_string(uniforms.size()) + "\n";
  for (double u : uniforms) s += std::to_string(static_cast<long long>(u * 2147483647.0)) + "\n";
  return s;
}

const char* const kTwoReals =
    "RandomSeed 7\n"
    "BeginParams\n"
    "x 0.5 -2 3 none none none\n"
    "y -1 -2 3 none none none\n"
    "EndParams\n";

// Hands the evaluations ("eval <n> <values> <obj>") and counts to the parent.
void NoteEvaluations(const FnModel& model) {
  for (size_t i = 0; i < model.m_Evals.size(); i++) {
    Note("eval " + std::to_string(i + 1) + " " + Vec(model.m_Evals[i]) +
         std::to_string(model.m_Objs[i]));
  }
  Note("count " + std::to_string(model.m_Evals.size()));
  Note("savebest " + std::to_string(model.m_SaveBestCalls));
}

class DDSRun : public GroupRun {
 protected:
  // Runs one DDS search on the sphere with the given section lines.
  int RunDDS(const std::string& params, const std::string& section,
             const std::function<void(FnModel&, DDSAlgorithm&)>& before = nullptr) {
    return RunWithInput(params + "BeginDDSAlg\n" + section + "EndDDSAlg\n", [&]() {
      // On the heap: a fatal exit deletes the registered model and algorithm.
      FnModel* model = new FnModel(Sphere);
      DDSAlgorithm* dds = new DDSAlgorithm(model);
      if (before) before(*model, *dds);
      dds->Optimize();
      NoteEvaluations(*model);
      delete dds;
      delete model;
      ReportErrors();
    });
  }

  std::vector<std::string> Notes(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& l : Lines(Read("notes.txt"))) {
      if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l.substr(prefix.size()));
    }
    return out;
  }
  int Count() const {
    std::vector<std::string> c = Notes("count ");
    return c.empty() ? -1 : std::stoi(c[0]);
  }
  std::vector<double> Eval(int n) const {
    std::vector<double> v;
    std::istringstream in(Notes("eval " + std::to_string(n) + " ").at(0));
    double d;
    while (in >> d) v.push_back(d);
    v.pop_back();  // the objective
    return v;
  }
};

TEST(DDSHelpers, FallbackIndexStaysInRangeForEveryDraw) {
  struct Case {
    double u;
    int n;
    int index;
  };
  const Case cases[] = {{0.0, 5, 0}, {1e-300, 5, 0}, {0.2, 5, 0}, {0.2000001, 5, 1}, {0.5, 5, 2},
                        {1.0, 5, 4}, {0.0, 1, 0},    {1.0, 1, 0}, {0.999, 3, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(DDSFallbackIndex(c.u, c.n), c.index) << "u=" << c.u << " n=" << c.n;
  }
}

TEST(DDSHelpers, ReflectionAtTheBounds) {
  struct Case {
    double v, lwr, upr, result;
  };
  const Case cases[] = {
      {0.5, 0, 1, 0.5},     // inside: unchanged
      {-0.25, 0, 1, 0.25},  // below: mirrored at the lower bound
      {1.25, 0, 1, 0.75},   // above: mirrored at the upper bound
      {-1.5, 0, 1, 0.0},    // mirror beyond the upper bound: ends on the lower
      {2.5, 0, 1, 1.0},     // mirror below the lower bound: ends on the upper
      {0.0, 0, 1, 0.0},     // on a bound: unchanged
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(DDSReflect(c.v, c.lwr, c.upr), c.result) << "v=" << c.v;
  }
}

TEST_F(DDSRun, IntegerMovesChangeTheIntegerValueAndStayInBounds) {
  // Bounds 0 and 10, r = 0.2: v = x + 2 (2U - 1).
  struct Case {
    double x, u, result;
  };
  const std::vector<Case> cases = {
      {4, 0.55, 5.2},  // v = 4.2, same integer part, moved up by one
      {4, 0.45, 3.8},  // v = 3.8 already changes it
      {4, 0.70, 5.8},  // v = 4.8 -> 5.8
      {4, 0.80, 5.2},  // v = 5.2 stays
      {4, 0.10, 2.4},  // v = 2.4 stays
      {10, 0.80, 9},   // v = 11.2 is past the upper bound: x - 1
      {0, 0.20, 1},    // v = -1.2 is below the lower bound: x + 1
      {0, 0.45, 1},    // v = -0.2 -> -1.2 after the move, then below: x + 1
      {0, 0.60, 1.4},  // v = 0.4 -> 1.4
  };
  std::vector<double> u;
  for (const Case& c : cases) u.push_back(c.u);
  Write("VorRandomNumbers.txt", RandomTable(u));
  ASSERT_EQ(RunWithInput("BeginIntegerParams\nn 4 0 10\nEndIntegerParams\n"
                         "BeginDDSAlg\nPerturbationValue 0.2\nEndDDSAlg\n",
                         [&]() {
                           FnModel model(Sphere);
                           DDSAlgorithm dds(&model);
                           dds.ResetUserSeed(0);
                           ParameterABC* p = model.GetParamGroupPtr()->GetParamPtr(0);
                           for (const Case& c : cases) {
                             char buf[64];
                             std::snprintf(buf, sizeof(buf), "%.9g", dds.PerturbParam(c.x, p));
                             Note(buf);
                           }
                         }),
            kBodyDone);
  std::vector<std::string> got = Lines(Read("notes.txt"));
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); i++) {
    EXPECT_NEAR(std::stod(got[i]), cases[i].result, 1e-6)
        << "x=" << cases[i].x << " u=" << cases[i].u;
  }
}

TEST_F(DDSRun, BudgetSetsInitialSamplesAndTraceLines) {
  struct Case {
    int maxIter;
    int numInit;
  };
  const Case cases[] = {{5, 1}, {6, 5}, {50, 5}, {1000, 5}, {3000, 15}};
  for (const Case& c : cases) {
    SCOPED_TRACE("MaxIterations " + std::to_string(c.maxIter));
    std::remove((dir / "notes.txt").c_str());
    ASSERT_EQ(RunDDS(kTwoReals, "MaxIterations " + std::to_string(c.maxIter) + "\n"), kBodyDone);
    // The budget plus the final run at the best set.
    EXPECT_EQ(Count(), c.maxIter + 1);
    std::vector<std::string> trace = Lines(Read("VorDDSPn.txt"));
    ASSERT_EQ(static_cast<int>(trace.size()), 1 + c.maxIter - c.numInit);
    EXPECT_EQ(trace[0], "EVAL  Pn");
    if (c.maxIter - c.numInit > 1) {
      EXPECT_EQ(trace[1], "0001  1.000000E+00");
      char last[32];
      std::snprintf(last, sizeof(last), "%04d  0.000000E+00", c.maxIter - c.numInit);
      EXPECT_EQ(trace.back(), last);
    }
    // The initial samples are drawn inside the bounds, independently of the
    // starting values.
    for (int i = 1; i <= c.numInit; i++) {
      std::vector<double> e = Eval(i);
      EXPECT_NE(e, (std::vector<double>{0.5, -1})) << "sample " << i;
      for (double v : e) {
        EXPECT_GE(v, -2);
        EXPECT_LE(v, 3);
      }
    }
  }
}

TEST_F(DDSRun, SingleMainIterationHasNoProbabilityAndMovesOneParameter) {
  ASSERT_EQ(RunDDS(kTwoReals, "MaxIterations 6\n"), kBodyDone);
  std::vector<std::string> trace = Lines(Read("VorDDSPn.txt"));
  ASSERT_EQ(trace.size(), 2u);
  EXPECT_EQ(trace[1].substr(0, 6), "0001  ");
  EXPECT_NE(trace[1].find("NAN"), std::string::npos) << trace[1];

  // The main candidate is the best initial sample with exactly one value moved.
  double bestObj = DBL_MAX;
  std::vector<double> best;
  for (int i = 1; i <= 5; i++) {
    std::vector<double> e = Eval(i);
    if (i == 1 || Sphere(e) <= bestObj) {
      bestObj = Sphere(e);
      best = e;
    }
  }
  std::vector<double> main = Eval(6);
  int moved = 0;
  for (size_t j = 0; j < main.size(); j++) moved += (main[j] != best[j]) ? 1 : 0;
  EXPECT_EQ(moved, 1);
}

TEST_F(DDSRun, FallbackDrawOfExactlyZeroMovesTheFirstParameter) {
  // MaxIterations 6: five samples of two uniforms, then one main iteration
  // whose probability is not a number: two test draws, the fallback draw of
  // exactly 0 and the three draws of one Gaussian step.
  std::vector<double> u = {0.1, 0.2,  0.3, 0.4, 0.5, 0.6,  0.7, 0.8,
                           0.9, 0.15, 0.5, 0.5, 0.0, 0.75, 0.5, 0.25};
  Write("VorRandomNumbers.txt", RandomTable(u));
  ASSERT_EQ(RunDDS(kTwoReals, "MaxIterations 6\n",
                   [](FnModel&, DDSAlgorithm& dds) { dds.ResetUserSeed(0); }),
            kBodyDone);
  ASSERT_EQ(Count(), 7);
  double bestObj = DBL_MAX;
  std::vector<double> best;
  for (int i = 1; i <= 5; i++) {
    std::vector<double> e = Eval(i);
    if (Sphere(e) <= bestObj) {
      bestObj = Sphere(e);
      best = e;
    }
  }
  std::vector<double> main = Eval(6);
  EXPECT_NE(main[0], best[0]);
  EXPECT_EQ(main[1], best[1]);
}

TEST_F(DDSRun, SearchIsGreedyAndReportsItsBest) {
  ASSERT_EQ(RunDDS(kTwoReals, "MaxIterations 200\nPerturbationValue 1.0\n"), kBodyDone);
  ASSERT_EQ(Count(), 201);
  double best = DBL_MAX;
  for (int i = 1; i <= 200; i++) {
    std::vector<double> e = Eval(i);
    for (double v : e) {
      EXPECT_GE(v, -2);
      EXPECT_LE(v, 3);
    }
    best = std::min(best, Sphere(e));
  }
  // The final run is at the best set.
  EXPECT_DOUBLE_EQ(Sphere(Eval(201)), best);
  char line[64];
  std::snprintf(line, sizeof(line), "Objective Function : %E", best);
  std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find(line), std::string::npos);
  // Record objectives never rise; the last evaluation closes the record.
  std::vector<std::string> rec = RecordLines(report);
  ASSERT_FALSE(rec.empty());
  double prev = DBL_MAX;
  for (const std::string& l : rec) {
    double f = std::stod(l.substr(6));
    EXPECT_LE(f, prev);
    prev = f;
  }
  EXPECT_EQ(rec.back().substr(0, 4), "200 ");
  EXPECT_NE(report.find("Peterbation Value       : 1.000000\n"), std::string::npos);
  EXPECT_NE(report.find("Max Generations         : 200\n"), std::string::npos);
  EXPECT_NE(Read("VorStatus0.txt").find("PercentComplete : 100.000000"), std::string::npos);
}

TEST_F(DDSRun, TiesAreAcceptedAndTheLastImprovementIsRecordedTwice) {
  ASSERT_EQ(RunWithInput(std::string(kTwoReals) + "BeginDDS\nMaxIterations 20\nEndDDS\n",
                         []() {
                           FnModel* model =
                               new FnModel([](const std::vector<double>&) { return 1.0; });
                           DDSAlgorithm* dds = new DDSAlgorithm(model);
                           dds->Optimize();
                           Note("savebest " + std::to_string(model->m_SaveBestCalls));
                           delete dds;
                           delete model;
                         }),
            kBodyDone);
  std::vector<std::string> rec = RecordLines(Read("VorOutput0.txt"));
  // 5 samples, 15 main iterations, and the closing line of evaluation 20.
  ASSERT_EQ(rec.size(), 21u);
  EXPECT_EQ(rec[19].substr(0, 4), "20  ");
  EXPECT_EQ(rec[20], rec[19]);
  // One per acceptance and one at the finish.
  EXPECT_EQ(Read("notes.txt"), "savebest 21\n");
}

TEST_F(DDSRun, StopFileBeforeTheFirstEvaluationReportsNoEvaluation) {
  ASSERT_EQ(RunDDS(kTwoReals, "MaxIterations 30\n",
                   [](FnModel&, DDSAlgorithm&) {
                     FILE* f = std::fopen("VorQuit.txt", "w");
                     std::fclose(f);
                   }),
            kBodyDone);
  EXPECT_EQ(Count(), 0);
  EXPECT_EQ(Read("VorDDSPn.txt"), "EVAL  Pn\n");
  std::string report = Read("VorOutput0.txt");
  EXPECT_EQ(report.find("Objective Function : 0.000000E+00"), std::string::npos);
  EXPECT_NE(report.find("Objective Function : 1.797693E+308"), std::string::npos);
  EXPECT_NE(report.find("No model evaluation was made"), std::string::npos);
  EXPECT_TRUE(RecordLines(report).empty());
  // The starting values are reported.
  char start[64];
  std::snprintf(start, sizeof(start), "%-18s : %E\n", "x", 0.5);
  EXPECT_NE(report.find(start), std::string::npos);
}

TEST_F(DDSRun, StopFileDuringTheSearchEndsItWithTheBestSoFar) {
  ASSERT_EQ(RunDDS(kTwoReals, "MaxIterations 30\n",
                   [](FnModel& model, DDSAlgorithm&) { model.m_QuitAfter = 8; }),
            kBodyDone);
  EXPECT_EQ(Count(), 8);
  double best = DBL_MAX;
  for (int i = 1; i <= 8; i++) best = std::min(best, Sphere(Eval(i)));
  char line[64];
  std::snprintf(line, sizeof(line), "Objective Function : %E", best);
  EXPECT_NE(Read("VorOutput0.txt").find(line), std::string::npos);
  EXPECT_EQ(Lines(Read("VorDDSPn.txt")).size(), 1u + 3u);
  EXPECT_EQ(Read("VorOutput0.txt").find("No model evaluation was made"), std::string::npos);
}

TEST_F(DDSRun, UserValuesAndWarmStartGiveOneInitialEvaluation) {
  const std::string params =
      "BeginParams\nx 0.5 -2 3 none none none\ny -1 -2 3 none none none\nEndParams\n";
  ASSERT_EQ(RunDDS(params, "MaxIterations 10\nUseInitialParamValues\n"), kBodyDone);
  EXPECT_EQ(Eval(1), (std::vector<double>{0.5, -1}));
  EXPECT_EQ(Lines(Read("VorDDSPn.txt")).size(), 1u + 9u);

  // The later keyword wins.
  std::remove((dir / "notes.txt").c_str());
  ASSERT_EQ(RunDDS(params, "UseInitialParamValues\nUseRandomParamValues\nMaxIterations 10\n"),
            kBodyDone);
  EXPECT_NE(Eval(1), (std::vector<double>{0.5, -1}));

  // Warm start from the best line of the earlier record.
  std::remove((dir / "notes.txt").c_str());
  Write("VorModel0.txt",
        "Run   obj.function  x  y\n"
        "1     5.0  2.0  1.0\n"
        "2     0.5  0.5  0.5\n"
        "3     3.0  1.0  1.4\n");
  ASSERT_EQ(RunDDS(params, "MaxIterations 2\n",
                   [](FnModel& model, DDSAlgorithm&) { model.m_bWarm = true; }),
            kBodyDone);
  EXPECT_EQ(Count(), 3);
  EXPECT_EQ(Eval(1), (std::vector<double>{0.5, 0.5}));
  EXPECT_EQ(Lines(Read("VorDDSPn.txt")).size(), 2u);
}

TEST_F(DDSRun, SectionChoiceDefaultsAndErrors) {
  // BeginDDSAlg is preferred over BeginDDS.
  ASSERT_EQ(RunWithInput(std::string(kTwoReals) +
                             "BeginDDS\nMaxIterations 40\nEndDDS\n"
                             "BeginDDSAlg\nMaxIterations 12\nPerturbationValue 0.5\nEndDDSAlg\n",
                         []() {
                           FnModel* model = new FnModel(Sphere);
                           DDSAlgorithm* dds = new DDSAlgorithm(model);
                           Note(std::to_string(dds->m_MaxIter) + " " + std::to_string(dds->m_rVal));
                           delete dds;
                           delete model;
                           ReportErrors();
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "12 0.500000\n");
  EXPECT_EQ(Read("VorErrors0.txt").find("Using default DDS algorithm setup."), std::string::npos);

  struct Case {
    std::string section;
    int programType;
    bool fatal;
    std::string message;  // expected in the error report ("" for none)
  };
  const Case cases[] = {
      {"", 20, false, "Using default DDS algorithm setup."},
      {"", PROG_DDSAU, false, ""},
      {"BeginDDSAlg\nPerturbationValue 1.5\nEndDDSAlg\n", 20, true,
       "Bad Perturbation value specified for DDS Algorithm"},
      {"BeginDDS\nPerturbationValue -0.1\nEndDDS\n", 20, true,
       "Bad Perturbation value specified for DDS Algorithm"},
      {"BeginDDSAlg\nMaxIterations 0\nEndDDSAlg\n", 20, true,
       "Maximum DDS Algorithm iterations must be >0"},
      {"BeginDDSAlg\nMaxIterations 10\n", 20, true, "Missing token EndDDSAlg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    std::remove((dir / "VorErrors0.txt").c_str());
    int status = RunWithInput(std::string(kTwoReals) + c.section, [&]() {
      SetProgramType(c.programType);
      FnModel* model = new FnModel(Sphere);
      DDSAlgorithm* dds = new DDSAlgorithm(model);
      delete dds;
      delete model;
      ReportErrors();
    });
    EXPECT_EQ(status, c.fatal ? 1 : kBodyDone);
    std::string errors = Read("VorErrors0.txt");
    if (c.message.empty()) {
      EXPECT_EQ(errors.find("Using default DDS algorithm setup."), std::string::npos);
    } else {
      EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
  }
}

TEST_F(DDSRun, BudgetOfOneIsFatal) {
  EXPECT_EQ(RunDDS(kTwoReals, "MaxIterations 1\n"), 1);
  EXPECT_NE(Read("VorErrors0.txt")
                .find("DDSAlgorithm: # of Initialization samples >= Max # func evaluations"),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// Discrete DDS
// ---------------------------------------------------------------------------

class DiscreteDDSRun : public DDSRun {
 protected:
  int RunDiscrete(const std::string& params, const std::string& section) {
    return RunWithInput(params + section, [&]() {
      FnModel* model = new FnModel(Sphere);
      DiscreteDDSAlgorithm* dds = new DiscreteDDSAlgorithm(model);
      dds->Optimize();
      NoteEvaluations(*model);
      delete dds;
      delete model;
      ReportErrors();
    });
  }
};

const char* const kIntegers =
    "RandomSeed 11\n"
    "BeginIntegerParams\n"
    "n 4 -10 10\n"
    "m 2 -10 10\n"
    "EndIntegerParams\n";

TEST_F(DiscreteDDSRun, BudgetNeedsMoreThanTheInitialSamples) {
  EXPECT_EQ(RunDiscrete(kIntegers, "BeginDiscreteDDSAlg\nMaxIterations 5\nEndDiscreteDDSAlg\n"), 1);
  EXPECT_NE(Read("VorErrors0.txt")
                .find("DDSAlgorithm: # of Initialization samples >= Max # func evaluations"),
            std::string::npos);

  ASSERT_EQ(RunDiscrete(kIntegers, "BeginDiscreteDDSAlg\nMaxIterations 6\nEndDiscreteDDSAlg\n"),
            kBodyDone);
  EXPECT_EQ(Count(), 7);
  // No trace file and no preservation of the best model.
  EXPECT_FALSE(Exists("VorDDSPn.txt"));
  EXPECT_EQ(Notes("savebest "), std::vector<std::string>{"0"});
  // The model receives whole numbers.
  for (int i = 1; i <= 7; i++) {
    for (double v : Eval(i)) EXPECT_EQ(v, std::round(v));
  }

  // With user values a budget of 5 runs: one initial evaluation.
  std::remove((dir / "notes.txt").c_str());
  ASSERT_EQ(RunDiscrete(kIntegers,
                        "BeginDiscreteDDSAlg\nMaxIterations 5\nUseInitialParamValues\n"
                        "EndDiscreteDDSAlg\n"),
            kBodyDone);
  EXPECT_EQ(Count(), 6);
  EXPECT_EQ(Eval(1), (std::vector<double>{4, 2}));
}

TEST_F(DiscreteDDSRun, SearchReportsItsBestAndMetrics) {
  ASSERT_EQ(RunDiscrete(kIntegers, "BeginDiscreteDDSAlg\nMaxIterations 60\nEndDiscreteDDSAlg\n"),
            kBodyDone);
  ASSERT_EQ(Count(), 61);
  double best = DBL_MAX;
  for (int i = 1; i <= 60; i++) best = std::min(best, Sphere(Eval(i)));
  EXPECT_DOUBLE_EQ(Sphere(Eval(61)), best);
  std::string report = Read("VorOutput0.txt");
  EXPECT_NE(report.find("Discrete-valued Dynamically Dimensioned Search Algorithm (DDDS)"),
            std::string::npos);
  EXPECT_NE(report.find("Num. Discrete Corrections : "), std::string::npos);
  EXPECT_NE(report.find("Peterbation Value         : 0.200000\n"), std::string::npos);
  char line[64];
  std::snprintf(line, sizeof(line), "Objective Function : %E", best);
  EXPECT_NE(report.find(line), std::string::npos);
}

TEST_F(DiscreteDDSRun, SectionAndDefaults) {
  // The DDS section does not configure discrete DDS; the default warning is
  // logged even under the DDS-AU program type.
  ASSERT_EQ(RunWithInput(std::string(kIntegers) + "BeginDDSAlg\nMaxIterations 12\nEndDDSAlg\n",
                         []() {
                           SetProgramType(PROG_DDSAU);
                           FnModel* model = new FnModel(Sphere);
                           DiscreteDDSAlgorithm* dds = new DiscreteDDSAlgorithm(model);
                           Note(std::to_string(dds->m_MaxIter));
                           delete dds;
                           delete model;
                           ReportErrors();
                         }),
            kBodyDone);
  EXPECT_EQ(Read("notes.txt"), "100\n");
  EXPECT_NE(Read("VorErrors0.txt").find("Using default DDS algorithm setup."), std::string::npos);

  EXPECT_EQ(RunWithInput(std::string(kIntegers) +
                             "BeginDiscreteDDSAlg\nPerturbationValue 2\nEndDiscreteDDSAlg\n",
                         []() {
                           FnModel* model = new FnModel(Sphere);
                           new DiscreteDDSAlgorithm(model);
                         }),
            1);
  EXPECT_NE(Read("VorErrors0.txt").find("Bad Perturbation value specified for DDS Algorithm"),
            std::string::npos);
}

TEST_F(DiscreteDDSRun, StepsAreForcedToChangeTheIntegerPart) {
  // One Gaussian deviate from the table: u1 = 0.5, u2 ~ 0, third draw below
  // one half, so N = u1 * sqrt(-2 ln s / s). The perturbation value is chosen
  // per case to give the step v - x.
  const long long a = 1610612735;  // u1 = 2a/M - 1 ~ 0.5
  const long long b = 1073741824;  // u2 ~ 0
  const long long c = 536870911;   // < M/2: the first of the pair
  const double m = 2147483647.0;
  const double u1 = 2.0 * a / m - 1.0;
  const double u2 = 2.0 * b / m - 1.0;
  const double s = u1 * u1 + u2 * u2;
  const double gauss = u1 * std::sqrt(-2.0 * std::log(s) / s);
  Write("VorRandomNumbers.txt",
        "3\n" + std::to_string(a) + "\n" + std::to_string(b) + "\n" + std::to_string(c) + "\n");

  struct Case {
    double x, v, result;
    int corrections;
  };
  const std::vector<Case> cases = {
      {0.8, 0.3, -0.7, 1},    // truncation toward zero: -0.7 has integer part 0 too
      {2.3, 2.9, 3.9, 1},     // moved up by one
      {-0.4, -0.7, -1.7, 1},  // moved down by one
      {2.3, 4.5, 4.5, 0},     // already another integer part
      {8.2, 11.5, 8.5, 0},    // reflected at the upper bound 10
      {9.5, 9.9, 9.1, 1},     // moved to 10.9, then reflected to 9.1: no second move
  };
  ASSERT_EQ(RunWithInput(std::string(kIntegers),
                         [&]() {
                           FnModel model(Sphere);
                           DiscreteDDSAlgorithm dds(&model);
                           ParameterABC* p = model.GetParamGroupPtr()->GetParamPtr(0);
                           for (const Case& k : cases) {
                             ResetRandomSeed(0);
                             dds.m_rVal = (k.v - k.x) / (20.0 * gauss);
                             int before = dds.m_NumDiscreteCorrections;
                             double r = dds.PerturbParam(k.x, p);
                             char buf[80];
                             std::snprintf(buf, sizeof(buf), "%.9g %d", r,
                                           dds.m_NumDiscreteCorrections - before);
                             Note(buf);
                           }
                         }),
            kBodyDone);
  std::vector<std::string> got = Lines(Read("notes.txt"));
  ASSERT_EQ(got.size(), cases.size());
  for (size_t i = 0; i < cases.size(); i++) {
    std::istringstream in(got[i]);
    double r;
    int n;
    in >> r >> n;
    EXPECT_NEAR(r, cases[i].result, 1e-9) << "x=" << cases[i].x << " v=" << cases[i].v;
    EXPECT_EQ(n, cases[i].corrections) << "x=" << cases[i].x << " v=" << cases[i].v;
  }
}

}  // namespace
