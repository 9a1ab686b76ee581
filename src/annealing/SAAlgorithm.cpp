/*
 * Searches for the parameter values with the lowest objective by random moves, accepting uphill
 * steps less readily as the temperature falls. A melt samples energy changes and sets the
 * temperatures and the reduction rate; each level then makes a chain of moves, after which the
 * temperature is multiplied by the rate. The walk lives in the model's parameter group and m_Best
 * keeps the best point, so a point must be in the group before StoreBest is called. One process
 * runs and judges its level moves directly; several processes go through callbacks that generate
 * candidates and take results.
 */
#include "annealing/SAAlgorithm.h"

#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "annealing/AnnealingPhases.h"
#include "core/Exception.h"
#include "core/MatrixRoutines.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "model/ModelBackup.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"
#include "run/RegistryLookup.h"
#include "run/ReportWriters.h"
#include "stats/GaussRand.h"
#include "stats/StatUtility.h"

namespace {

constexpr const char* kTitle = "Simulated Annealing for Continuous Parameters";
// Redraws of overflowing melt objectives allowed in one melt: a model that
// keeps overflowing must not hold the run forever.
constexpr int kMaxMeltRedraws = 100;

// The square is tested, so a value that fits in a double can still fail: 1e200 is judged by 1e400,
// which overflows.
bool Finite(double f) { return !CheckOverflow(f * f); }

void Status(float pct, int maxIter, int cur, int runs, STATUS_STRUCT* status) {
  status->pct = pct;
  status->maxIter = maxIter;
  status->curIter = cur;
  status->numRuns = runs;
  WriteStatus(status);
}

}  // namespace

SAAlgorithm::SAAlgorithm(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  m_pBackup = std::make_unique<ModelBackup>(model);
  m_Best.assign(static_cast<size_t>(model->GetParamGroupPtr()->GetNumParams()), 0.0);
  m_Set = ReadAnnealingSettings(AnnealingKind::Continuous);
  // Process 0 alone runs the melt and the levels; on several processes a
  // level hands every worker a move, even beyond InnerIterations.
  const size_t trials = static_cast<size_t>(m_Set.numInitialTrials);
  const size_t items = static_cast<size_t>(std::max(NumProcesses() - 1, m_Set.innerIterations));
  MakeAnnealingArrays(m_Set, false, [&]() {
    m_MeltVals.assign(trials, 0.0);
    m_MeltDE.assign(trials, 0.0);
    m_LevelVals.assign(items, 0.0);
  });
  m_Rate = m_Set.reductionRate;
  m_Tf = m_Set.finalTemp;
  IncCtorCount();
}

SAAlgorithm::~SAAlgorithm() { Destroy(); }

// The flag lets an explicit call be followed by the destructor's own call without counting the
// destruction twice.
void SAAlgorithm::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_pBackup.reset();
  IncDtorCount();
}

// Copies the point now in the parameter group but not its objective; callers track that value
// themselves and must call this before another move changes the group.
void SAAlgorithm::StoreBest() { m_pModel->GetParamGroupPtr()->ReadParams(m_Best.data()); }

// The model is run again after the write so that its objective belongs to the best point, at the
// cost of one more model run.
void SAAlgorithm::RestoreBest() {
  m_pModel->GetParamGroupPtr()->WriteParams(m_Best.data());
  m_pModel->Execute();
}

void SAAlgorithm::WarmStart() {
  WarmStartFromRecord(m_pModel);
  StoreBest();
}

void SAAlgorithm::Calibrate() { CalibrateWithStats(this, m_pModel); }

void SAAlgorithm::Optimize() {
  const int size = NumProcesses();
  if (size == 1) {
    OptimizeSerial();
  } else {
    OptimizeParallel(ProcessNumber(), size);
  }
}

void SAAlgorithm::GenerateRandomMove(ParameterABC* p) {
  p->SetEstVal(WindowMove(p, p->GetUprBnd() - p->GetLwrBnd(), &m_Count, false));
}

void SAAlgorithm::GenerateRandomMove() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  for (int i = 0; i < group->GetNumParams(); i++) GenerateRandomMove(group->GetParamPtr(i));
}

double SAAlgorithm::SerialFraction() const {
  return AnnealingSerialFraction(m_Set, m_pModel->GetCounter());
}

// Takes the smaller of median and mean so that a few huge jumps do not inflate the temperature:
// changes 1, 2, 3 and 100 have mean 26.5 and median 2.5, so 2.5 is kept. With a spread of 1 and
// factor 3, ts is 100 * (2.5 + 3) = 550. With no kept trial all inputs are 0 and so is ts.
void SAAlgorithm::MeltTemperatures(double meanDE, double medianDE, double spread, int filled,
                                   double factor) {
  m_dEavg = std::min(medianDE, meanDE);
  m_dEspread = spread;
  const double ts = 100.0 * (m_dEavg + factor * spread);
  ContinuousSchedule(m_Set, m_dEavg, ts, m_MeltVals, filled, &m_T0, &m_Rate, &m_Tf);
  m_Temp = m_T0;
}

// Returns the objective of the point the walk now stands on: fnew when accepted, or fcur after the
// backup has undone the move. The caller must have called Store before changing any parameter, or
// a rejection would not lead back to the point that fcur belongs to.
double SAAlgorithm::Metropolis(double fnew, double fcur) {
  m_Count.transitions++;
  if (MetropolisAccept(fnew, fcur, m_Temp, &m_Count)) return fnew;
  m_pBackup->SemiRestore();
  return fcur;
}

// ---------------------------------------------------------------------------
// One process
// ---------------------------------------------------------------------------

void SAAlgorithm::OptimizeSerial() {
  // The warm start has to come before the first run so that f, the stored best point and the melt
  // all begin from the recorded point.
  WriteSetup(m_pModel, kTitle);
  if (m_pModel->CheckWarmStart()) WarmStart();
  m_CurIter = 0;
  double f = m_pModel->Execute();
  StoreBest();
  m_Count.meltEvals++;
  double fbest = Melt(f);

  WriteBanner(m_pModel, "iter  obj. function  ", "Convergence Value");
  WriteRecord(m_pModel, 0, fbest, m_CurConv);
  STATUS_STRUCT status{};
  Status(0.0f, m_Set.outerIterations, 0, m_pModel->GetCounter(), &status);

  // Cooling follows the level, so level L runs at T0 * rate^(L-1): with T0 = 100 and rate 0.9 the
  // third level runs at 81.
  for (int level = 1; level <= m_Set.outerIterations; level++) {
    if (IsQuit()) break;
    fbest = Equilibrate(fbest);
    m_Temp *= m_Rate;
    WriteRecord(m_pModel, level, fbest, m_CurConv);
    m_CurIter = level;
    Status(static_cast<float>(level) * 100.0f / static_cast<float>(m_Set.outerIterations),
           m_Set.outerIterations, level, m_pModel->GetCounter(), &status);
    if (m_Set.convergenceVal >= m_CurConv) {
      status.pct = 100.0f;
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

// Each trial moves on from the last point rather than from the best, and the absolute change
// between successive kept objectives is gathered. On entry f must be the objective of the point in
// the group, and m_Best must already hold that point.
double SAAlgorithm::Melt(double f) {
  const int N = m_Set.numInitialTrials;
  m_MeltVals.assign(static_cast<size_t>(N), 0.0);
  m_MeltDE.assign(static_cast<size_t>(N), 0.0);
  std::vector<double>& dE = m_MeltDE;
  int redraws = 0;
  bool stopped = false;
  // True when the melt may draw again after an overflowing objective.
  auto mayRedraw = [&]() {
    if (IsQuit()) {
      stopped = true;
      return false;
    }
    if (redraws == kMaxMeltRedraws) {
      LogError(ERR_OVERFLOW, "Too many overflowing melt results; no further redraws");
    }
    // The count is shared by the start point and all trials. Calls with redraws from 0 to 99
    // return true; at 100 the message is logged and the result is false, and since the counter
    // still moves to 101, the message appears once per melt.
    return redraws++ < kMaxMeltRedraws;
  };

  bool redrew = false;
  while (!Finite(f) && mayRedraw()) {
    GenerateRandomMove();
    f = m_pModel->Execute();
    redrew = true;
  }
  if (redrew) StoreBest();

  WriteMelt(0, N, '.');
  double prev = f;
  double best = f;
  double sum = 0.0;
  int filled = 0;
  for (int i = 1; i <= N && !stopped; i++) {
    double c = 0.0;
    bool ok = false;
    // A redraw moves on from the overflowing point; the group is not set back to the last good
    // one.
    do {
      GenerateRandomMove();
      c = m_pModel->Execute();
      ok = Finite(c);
    } while (!ok && mayRedraw());
    // A trial that stayed overflowing is left out of the statistics.
    if (!ok) continue;
    m_Count.meltEvals++;
    // Indexing by filled instead of i leaves no gaps when trials are dropped, so the statistics
    // can use the first filled entries.
    dE[filled] = std::fabs(c - prev);
    m_MeltVals[filled] = c;
    sum += dE[filled];
    filled++;
    char symbol = '+';
    if (c < prev) {
      symbol = '-';
      if (c < best) {
        StoreBest();
        best = c;
      }
    }
    WriteMelt(i, N, symbol);
    prev = c;
  }
  WriteMelt(-1, -1, '.');

  const double medianDE = (filled > 0) ? CalcMedian(dE.data(), filled) : 0.0;
  const double mean = (filled > 0) ? sum / filled : 0.0;
  m_CurConv = AnnealingConvergence(m_MeltVals.data(), filled, best, m_CurConv);
  RestoreBest();
  m_Count.meltEvals++;
  const double spread = (filled > 0) ? CalcStdDev(dE.data(), filled, 2) : 0.0;
  MeltTemperatures(mean, medianDE, spread, filled, 3.0);
  // A stopped model run returns no objective of the restored point.
  return IsQuit() ? best : m_pModel->GetObjFuncVal();
}

// On entry the group must hold the best point and fbest its objective; the melt and the previous
// level see to this through RestoreBest.
double SAAlgorithm::Equilibrate(double fbest) {
  const int M = m_Set.innerIterations;
  if (static_cast<int>(m_LevelVals.size()) < M) m_LevelVals.assign(static_cast<size_t>(M), 0.0);
  WriteInnerEval(-6, M, '.');
  m_Count.BeginLevel();
  double fcur = fbest;
  for (int k = 1; k <= M; k++) {
    const double fnew =
        (m_Set.transition == SA_MOVE_GAUSS) ? GaussTransition(fcur) : Transition(fcur);
    m_LevelVals[k - 1] = fnew;
    if (fnew < fbest) {
      StoreBest();
      fbest = fnew;
    }
    WriteInnerEval(k, M, AnnealingMoveSymbol(fnew, fcur));
    fcur = fnew;
  }
  m_CurConv = AnnealingConvergence(m_LevelVals.data(), M, fbest, m_CurConv);
  m_Count.EndLevel();
  WriteInnerEval(-3, M, '.');
  // The next level starts from the best point rather than from the last accepted one; this adds a
  // model run, so a level of 20 moves takes 21.
  RestoreBest();
  m_Count.equilibrations++;
  return fbest;
}

double SAAlgorithm::Transition(double fcur) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const double phi = SerialFraction();
  m_pBackup->Store();
  std::vector<double> before(m_Best.size());
  group->ReadParams(before.data());
  // One draw serves the whole move. When it is odd, each parameter above 1e-10 uses its own value
  // as the range: with bounds 0 to 1000 and a value of 2 the range is 2, not 1000. Zero and
  // negative values keep the full width.
  const int r = MyRand();
  for (int i = 0; i < group->GetNumParams(); i++) {
    ParameterABC* p = group->GetParamPtr(i);
    const double est = p->GetEstVal();
    double range = p->GetUprBnd() - p->GetLwrBnd();
    if ((r % 2 == 1) && est > 1e-10) range = est;
    double v = WindowMove(p, range, &m_Count, false);
    v = TelescopicCorrection(p->GetLwrBnd(), p->GetUprBnd(), before[i], phi, v);
    p->SetEstVal(v);
  }
  m_pModel->PerformParameterCorrections();
  return Metropolis(m_pModel->Execute(), fcur);
}

double SAAlgorithm::GaussTransition(double fcur) {
  const double phi = SerialFraction();
  m_pBackup->Store();
  AnnealingGaussMove(m_pModel->GetParamGroupPtr(), fcur, phi, m_Best);
  m_pModel->PerformParameterCorrections();
  return Metropolis(m_pModel->Execute(), fcur);
}

// ---------------------------------------------------------------------------
// Several processes
// ---------------------------------------------------------------------------

void SAAlgorithm::OptimizeParallel(int /*rank*/, int size) {
  // The struct points at members of this object, so the shared driver updates the same state that
  // WriteMetrics reads. cool reads m_Rate when called and so uses the rate set by the melt.
  ParallelAnnealing run;
  run.algorithm = this;
  run.model = m_pModel;
  run.title = kTitle;
  run.settings = &m_Set;
  run.best = &m_Best;
  run.synch = &m_bSynch;
  run.curIter = &m_CurIter;
  run.convergence = &m_CurConv;
  run.melt = [this](double fbest) { return MeltMaster(fbest); };
  run.level = [this, size](double fbest) { return EquilibrateMaster(fbest, size); };
  run.cool = [this]() { m_Temp *= m_Rate; };
  RunParallelAnnealing(run);
}

// Energy changes are taken between results in the order in which take receives them, which need
// not be the order in which the walk drew them.
double SAAlgorithm::MeltMaster(double fbest) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int n = group->GetNumParams();
  const int N = m_Set.numInitialTrials;
  m_MeltVals.assign(static_cast<size_t>(N), 0.0);
  m_MeltDE.assign(static_cast<size_t>(N), 0.0);
  std::vector<double>& dE = m_MeltDE;
  WriteMelt(0, N, '.');
  double fprev = fbest;
  int count = 0;
  int redraws = 0;
  double sum = 0.0;

  AnnealingPhase phase;
  phase.budget = N;
  phase.synchReceives = m_bSynch;
  phase.generate = [&](double* candidate) {
    GenerateRandomMove();
    m_pModel->PerformParameterCorrections();
    group->ReadParams(candidate);
  };
  phase.take = [&](const double* result, int sender) {
    m_Count.meltEvals++;
    const double f = result[n];
    if (!Finite(f)) {
      // Drawn again, up to a limit.
      if (redraws == kMaxMeltRedraws) {
        LogError(ERR_OVERFLOW, "Too many overflowing melt results; no further redraws");
      }
      // False asks for a replacement draw; true lets the result use up its place in the budget
      // although it adds nothing to the statistics. With redraws from 0 to 99 the answer is false,
      // after that true.
      return redraws++ >= kMaxMeltRedraws;
    }
    const double d = f - fprev;
    std::printf("fcur = %E, fprev = %E, dE = %E\n", f, fprev, d);
    if (count < N) {
      m_MeltVals[count] = f;
      dE[count] = std::fabs(d);
      sum += std::fabs(d);
    }
    fprev = f;
    char symbol = '+';
    // StoreBest copies from the group, so the result is written there first; later candidates then
    // walk on from this point. Here the minus sign marks a new best, while in Melt it marks a drop
    // from the previous trial.
    if (f < fbest) {
      group->WriteParams(result);
      StoreBest();
      m_pModel->SaveBest(sender);
      fbest = f;
      symbol = '-';
    }
    count++;
    WriteMelt(count, N, symbol);
    return true;
  };
  RunAnnealingPhase(m_pModel, phase);
  WriteMelt(-1, -1, '.');

  const int filled = std::min(count, N);
  const double medianDE = (filled > 0) ? CalcMedian(dE.data(), filled) : 0.0;
  const double mean = (filled > 0) ? sum / filled : 0.0;
  m_CurConv = AnnealingConvergence(m_MeltVals.data(), filled, fbest, m_CurConv);
  group->WriteParams(m_Best.data());
  const double spread = (filled > 0) ? CalcStdDev(dE.data(), filled, 2) : 0.0;
  MeltTemperatures(mean, medianDE, spread, filled, 2.0);
  return fbest;
}

double SAAlgorithm::EquilibrateMaster(double fbest, int size) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int M = m_Set.innerIterations;
  // One item per worker even when there are more workers than moves.
  const int items = std::max(size - 1, M);
  if (static_cast<int>(m_LevelVals.size()) < items) {
    m_LevelVals.assign(static_cast<size_t>(items), 0.0);
  }
  WriteInnerEval(-6, M, '.');
  m_Count.BeginLevel();
  double fcur = fbest;
  int k = 0;

  AnnealingPhase phase;
  phase.budget = items;
  phase.synchReceives = m_bSynch;
  phase.generate = [&](double* candidate) {
    if (m_Set.transition == SA_MOVE_GAUSS) {
      GaussTransitionSend(fcur, candidate);
    } else {
      TransitionSend(candidate);
    }
  };
  phase.take = [&](const double* result, int sender) {
    const double fnew = TransitionRecv(fcur, result);
    m_LevelVals[k++] = fnew;
    if (fnew < fbest) {
      StoreBest();
      m_pModel->SaveBest(sender);
      fbest = fnew;
    }
    WriteInnerEval(k, M, AnnealingMoveSymbol(fnew, fcur));
    fcur = fnew;
    return true;
  };
  RunAnnealingPhase(m_pModel, phase);

  // Surplus results can improve fbest but stay out of the measure: with 9 workers and M = 5, nine
  // values are stored and the first 5 are used.
  m_CurConv = AnnealingConvergence(m_LevelVals.data(), std::min(k, M), fbest, m_CurConv);
  m_Count.EndLevel();
  WriteInnerEval(-3, M, '.');
  group->WriteParams(m_Best.data());
  m_Count.equilibrations++;
  return fbest;
}

// The same move as in Transition, but the telescoping is centred on m_Best instead of the position
// before the move, and the acceptance test waits for TransitionRecv.
void SAAlgorithm::TransitionSend(double* buffer) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  auto move = [&](double phi) {
    const int r = MyRand();
    for (int i = 0; i < group->GetNumParams(); i++) {
      ParameterABC* p = group->GetParamPtr(i);
      const double est = p->GetEstVal();
      double range = p->GetUprBnd() - p->GetLwrBnd();
      if ((r % 2 == 1) && est > 1e-10) range = est;
      double v = WindowMove(p, range, &m_Count, true);
      v = TelescopicCorrection(p->GetLwrBnd(), p->GetUprBnd(), m_Best[i], phi, v);
      p->SetEstVal(v);
    }
  };
  MakeAnnealingCandidate(m_pModel, m_Set, &m_Count, move, buffer);
}

void SAAlgorithm::GaussTransitionSend(double fcur, double* buffer) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  MakeAnnealingCandidate(
      m_pModel, m_Set, &m_Count, [&](double phi) { AnnealingGaussMove(group, fcur, phi, m_Best); },
      buffer);
}

double SAAlgorithm::TransitionRecv(double fcur, const double* result) {
  return TakeAnnealingResult(m_pModel, m_Temp, &m_Count, fcur, result);
}

// ---------------------------------------------------------------------------
// Report
// ---------------------------------------------------------------------------

void SAAlgorithm::WriteMetrics(FILE* file) {
  WriteAnnealingMetricsHead(file, kTitle, m_Set, m_CurConv, m_CurIter, m_Rate);
  std::fprintf(file, "Initial Temperature     : %E\n", m_T0);
  std::fprintf(file, "Avg. Energy Change      : %E\n", m_dEavg);
  // The melt's robust spread itself, whichever rule set the temperatures.
  std::fprintf(file, "Std. Dev. Energy Change : %E\n", m_dEspread);
  std::fprintf(file, "Final Temperature       : %E\n", m_Temp);
  std::fprintf(file, "Initial Pr[Acc]         : %.2lf%%\n", 100.0 * m_Count.initialProb);
  std::fprintf(file, "Actual Final Pr[Acc]    : %.2lf%%\n", 100.0 * m_Count.finalProb);
  std::fprintf(file, "Expected Final Pr[Acc]  : %.2lf%%\n", 100.0 * std::exp(-m_dEavg / m_Temp));
  // Melt leaves its redraws out of this count, while MeltMaster counts every result, overflowing
  // ones included.
  std::fprintf(file, "Melting Evals           : %d\n", m_Count.meltEvals);
  WriteAnnealingMetricsTail(file, m_pModel, m_Set, m_Count, m_CurConv);
}

void SA_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<SAAlgorithm>(); }
