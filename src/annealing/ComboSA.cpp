/*
 * Searches discrete parameters by simulated annealing, with a separate search on each process. The
 * start point is evaluated, then a random walk that rejects nothing measures typical objective
 * changes, from which the start temperature is set. Levels of accepted or rejected moves follow,
 * with cooling after each one. The best point is kept in m_Best and is put back into the parameter
 * group and run again after the melt and after each level, so every level starts from it.
 */
#include "annealing/ComboSA.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "model/ModelBackup.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"
#include "run/ReportWriters.h"
#include "stats/StatUtility.h"

namespace {
constexpr const char* kTitle = "Simulated Annealing for Discrete Parameters";
}  // namespace

double ComboIndexStep(double est, double lwr, double upr, unsigned r, bool melt,
                      AnnealingCounters* counters) {
  const long L = static_cast<long>(lwr);
  const long span = static_cast<long>(upr) - L;
  // k is the position on the integer grid that starts at L, and r = 0, 1, 2 means one step down,
  // none or one up. r is made signed first, as 0 - 1 would wrap in unsigned arithmetic. The two
  // forms agree for whole values but not always for fractions: est = -1.5 with L = -3 gives 1
  // before the step in the melt and 2 otherwise.
  long k = melt ? static_cast<long>(est - static_cast<double>(L)) + static_cast<long>(r) - 1
                : static_cast<long>(est) - L + static_cast<long>(r) - 1;
  // The grid is closed into a ring. With bounds 1 to 5 the span is 4: a step down from 1 gives k =
  // -1, which becomes 4 and so the value 5, while a step up from 5 gives 5 % 5 = 0 and so the
  // value 1.
  if (k < 0) {
    k = span + k + 1;
  } else {
    k = k % (span + 1);
  }
  if (k > span) {
    counters->upperViolations++;
    k = span;
  }
  if (k < 0) {
    counters->lowerViolations++;
    k = 0;
  }
  return static_cast<double>(L + k);
}

ComboSA::ComboSA(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  m_pBackup = std::make_unique<ModelBackup>(model);
  m_Best.assign(static_cast<size_t>(model->GetParamGroupPtr()->GetNumParams()), 0.0);
  m_Set = ReadAnnealingSettings(AnnealingKind::Combinatorial);
  // Each process runs a search of its own.
  MakeAnnealingArrays(m_Set, true, [this]() {
    m_MeltVals.assign(static_cast<size_t>(m_Set.numInitialTrials), 0.0);
    m_MeltDE.assign(static_cast<size_t>(m_Set.numInitialTrials), 0.0);
    m_LevelVals.assign(static_cast<size_t>(m_Set.innerIterations), 0.0);
  });
  m_Rate = m_Set.reductionRate;
  IncCtorCount();
}

ComboSA::~ComboSA() { Destroy(); }

void ComboSA::Destroy() {
  // Makes a second call harmless, so the destructor can follow an explicit Destroy without
  // counting the destruction twice.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_pBackup.reset();
  IncDtorCount();
}

void ComboSA::StoreBest() { m_pModel->GetParamGroupPtr()->ReadParams(m_Best.data()); }

void ComboSA::RestoreBest() {
  m_pModel->GetParamGroupPtr()->WriteParams(m_Best.data());
  // Running the model again brings its stored objective back in line with the restored point;
  // Optimize reads that value after the melt.
  m_pModel->Execute();
}

// The start of Optimize takes the warm-start point as the best point.
void ComboSA::WarmStart() { WarmStartFromRecord(m_pModel); }

void ComboSA::Calibrate() { CalibrateWithStats(this, m_pModel); }

void ComboSA::GenerateRandomMove(ParameterABC* p, bool melt) {
  // The cast to unsigned keeps the remainder in 0 to 2 whatever the sign of the draw.
  const unsigned r = static_cast<unsigned>(MyRand()) % 3u;
  p->SetEstVal(ComboIndexStep(p->GetEstVal(), p->GetLwrBnd(), p->GetUprBnd(), r, melt, &m_Count));
}

void ComboSA::GenerateRandomMove(bool melt) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  // Each parameter gets its own draw, so one move may change several values at once or, if every
  // draw is 1, none.
  for (int i = 0; i < group->GetNumParams(); i++) GenerateRandomMove(group->GetParamPtr(i), melt);
}

void ComboSA::Optimize() {
  WriteSetup(m_pModel, kTitle);
  if (m_pModel->CheckWarmStart()) WarmStart();
  m_CurIter = 0;
  const double f = m_pModel->Execute();
  StoreBest();
  m_Count.meltEvals++;
  Melt(f);
  // A stopped model run returns no objective of the restored best point.
  double fbest = IsQuit() ? m_MeltBest : m_pModel->GetObjFuncVal();

  WriteBanner(m_pModel, "iter  obj. function  ", "Convergence Value");
  WriteRecord(m_pModel, 0, fbest, m_CurConv);
  STATUS_STRUCT status{};
  status.maxIter = m_Set.outerIterations;
  status.numRuns = m_pModel->GetCounter();
  WriteStatus(&status);

  // Each process runs its own search here, so each tests the stop file itself.
  for (int level = 1; level <= m_Set.outerIterations; level++) {
    if (IsQuit()) break;
    fbest = Equilibrate(fbest);
    // Cooling follows the level, so the first level runs at the full start temperature.
    m_Temp *= m_Rate;
    m_Count.equilibrations++;
    WriteRecord(m_pModel, level, fbest, m_CurConv);
    m_CurIter = level;
    status.curIter = level;
    status.pct = static_cast<float>(level) * 100.0f / static_cast<float>(m_Set.outerIterations);
    status.numRuns = m_pModel->GetCounter();
    WriteStatus(&status);
    if (m_Set.convergenceVal >= m_CurConv) {
      status.pct = 100.0f;
      // Leaving here skips the interim Bookkeep(false); the closing Bookkeep(true) and the final
      // status still follow.
      break;
    }
    m_pModel->Bookkeep(false);
  }

  m_pModel->Bookkeep(true);
  WriteOptimal(m_pModel, fbest);
  status.numRuns = m_pModel->GetCounter();
  WriteStatus(&status);
  WriteAlgMetrics(this);
}

void ComboSA::Melt(double f) {
  const int N = m_Set.numInitialTrials;
  m_MeltVals.assign(static_cast<size_t>(N), 0.0);
  m_MeltDE.assign(static_cast<size_t>(N), 0.0);
  std::vector<double>& dE = m_MeltDE;
  WriteMelt(0, N, '.');
  double prev = f;
  double best = f;
  double sum = 0.0;
  int filled = 0;
  for (int i = 1; i <= N; i++) {
    if (IsQuit()) break;
    GenerateRandomMove(true);
    const double c = m_pModel->Execute();
    m_Count.meltEvals++;
    // Each trial starts from the previous one, accepted or not, so dE holds the changes between
    // successive points of the walk.
    dE[filled] = std::fabs(c - prev);
    m_MeltVals[filled] = c;
    sum += dE[filled];
    filled++;
    char symbol = '+';
    if (c < prev) {
      symbol = '-';
      // Testing this only on a descent misses nothing: best never exceeds prev, so a new best is
      // always below prev too.
      if (c < best) {
        StoreBest();
        best = c;
      }
    }
    WriteMelt(i, N, symbol);
    prev = c;
  }
  WriteMelt(-1, -1, '.');
  m_MeltBest = best;
  // Only the first filled entries count. After an early stop the rest are still the zeros from the
  // assignment above and would distort the statistics.
  m_CurConv = AnnealingConvergence(m_MeltVals.data(), filled, best, m_CurConv);
  RestoreBest();
  m_Count.meltEvals++;
  m_dEspread = (filled > 0) ? CalcStdDev(dE.data(), filled, 2) : 0.0;
  m_dEavg = (filled > 0) ? sum / filled : 0.0;
  // An average change of 2 with a spread of 1 gives 100 * (2 + 3) = 500, where an average rise is
  // accepted with probability exp(-0.004), about 0.996.
  m_T0 = GuardInitialTemperature(100.0 * (m_dEavg + 3.0 * m_dEspread));
  m_Temp = m_T0;
  m_Rate = CheckReductionRate(m_Rate, m_T0, m_Set.outerIterations);
}

double ComboSA::Transition(double fcur) {
  // The backup must be taken before the move, because a rejection goes back to it.
  m_pBackup->Store();
  GenerateRandomMove(false);
  double fnew = m_pModel->Execute();
  m_Count.transitions++;
  // Unlike MetropolisAccept, this test is strict, so an equal objective counts as an uphill test
  // and adds 1 to probSum.
  if (fnew < fcur) {
    m_Count.downhill++;
    return fnew;
  }
  // An equal objective is an uphill move with probability 1.
  const double p = std::exp(-(fnew - fcur) / m_Temp);
  m_Count.uphillTests++;
  m_Count.probSum += p;
  if (p >= SignedUniformRandom()) {
    m_Count.uphill++;
    return fnew;
  }
  m_pBackup->SemiRestore();
  m_Count.rejected++;
  return fcur;
}

double ComboSA::Equilibrate(double fbest) {
  const int M = m_Set.innerIterations;
  if (static_cast<int>(m_LevelVals.size()) < M) m_LevelVals.assign(static_cast<size_t>(M), 0.0);
  WriteInnerEval(-6, M, '.');
  m_Count.BeginLevel();
  // The group already holds the best point, restored by the melt or by the previous level, so its
  // objective is the right one to start from.
  double fcur = fbest;
  for (int k = 1; k <= M; k++) {
    const double fnew = Transition(fcur);
    m_LevelVals[k - 1] = fnew;
    if (fnew < fbest) {
      // A value below fbest is also below fcur, so the move was accepted and the group still holds
      // its point when it is stored.
      StoreBest();
      fbest = fnew;
    }
    // The symbol needs the objective from before the move, so fcur is updated only afterwards.
    WriteInnerEval(k, M, AnnealingMoveSymbol(fnew, fcur));
    fcur = fnew;
  }
  m_CurConv = AnnealingConvergence(m_LevelVals.data(), M, fbest, m_CurConv);
  m_Count.EndLevel();
  WriteInnerEval(-3, M, '.');
  RestoreBest();
  return fbest;
}

void ComboSA::WriteMetrics(FILE* file) {
  WriteAnnealingMetricsHead(file, kTitle, m_Set, m_CurConv, m_CurIter, m_Rate);
  std::fprintf(file, "Initial Temperature     : %.2lf\n", m_T0);
  std::fprintf(file, "Avg. Energy Change      : %.2lf\n", m_dEavg);
  std::fprintf(file, "Std. Dev. Energy Change : %.2lf\n", m_dEspread);
  // m_Temp has already been cooled after the last level: from 500 with a rate of 0.9, two levels
  // print 405 although the second ran at 450.
  std::fprintf(file, "Final Temperature       : %.2lf\n", m_Temp);
  // This and the next value start at -1 and print as -100.00% until a level has had an uphill
  // test.
  std::fprintf(file, "Initial Pr[Acc]         : %.2lf%%\n", 100.0 * m_Count.initialProb);
  std::fprintf(file, "Actual Final Pr[Acc]    : %.2lf%%\n", 100.0 * m_Count.finalProb);
  std::fprintf(file, "Expected Final Pr[Acc]  : %.2lf%%\n", 100.0 * std::exp(-m_dEavg / m_Temp));
  std::fprintf(file, "Melting Evals           : %d\n", m_Count.meltEvals);
  WriteAnnealingMetricsTail(file, m_pModel, m_Set, m_Count, m_CurConv);
}

void CSA_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<ComboSA>(); }
