/*
 * Minimises the model's objective by annealing whose step sizes and directions are learnt from the
 * walk itself. A melt sets the start temperature from the scatter of its objectives; each level
 * then records the point after each move, and UpdateStepMatrix turns their covariance into m_Q,
 * which shapes the random steps of the next level. m_Best holds the best point, from which a
 * serial level begins. On several processes the master draws candidates and judges results through
 * callbacks, using the same matrix, temperature and counters. With the Gaussian transition the
 * matrix is still updated, but the moves do not use it.
 */
#include "annealing/VandSA.h"

#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "annealing/AnnealingPhases.h"
#include "core/Exception.h"
#include "core/MatrixRoutines.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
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

constexpr const char* kTitle = "Simulated Annealing (Vanderbilt-Louie Implementation)";

// The pointers refer to the matrix's own rows, so they hold until it is resized or destroyed. This
// overload serves inputs; callers cast to const to select it.
std::vector<const double*> Rows(const std::vector<std::vector<double>>& m) {
  std::vector<const double*> rows;
  for (const auto& r : m) rows.push_back(r.data());
  return rows;
}

std::vector<double*> Rows(std::vector<std::vector<double>>& m) {
  std::vector<double*> rows;
  for (auto& r : m) rows.push_back(r.data());
  return rows;
}

}  // namespace

VandSA::VandSA(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  m_pBackup = std::make_unique<ModelBackup>(model);
  const size_t n = static_cast<size_t>(model->GetParamGroupPtr()->GetNumParams());
  m_Qu.assign(n, 0.0);
  m_U.assign(n, 0.0);
  m_Mean.assign(n, 0.0);
  m_Best.assign(n, 0.0);
  m_Q.assign(n, std::vector<double>(n, 0.0));
  // The work matrices copy m_Q while it is still all zero; only then does it become the identity,
  // so the first level moves each parameter independently.
  m_Qt = m_A = m_S = m_Q;
  for (size_t i = 0; i < n; i++) m_Q[i][i] = 1.0;
  m_Set = ReadAnnealingSettings(AnnealingKind::VanderbiltLouie);
  // Process 0 alone runs the melt and the levels; on several processes a
  // level hands every worker a move, even beyond InnerIterations.
  const size_t items = static_cast<size_t>(std::max(NumProcesses() - 1, m_Set.innerIterations));
  MakeAnnealingArrays(m_Set, false, [&]() {
    m_MeltVals.assign(static_cast<size_t>(m_Set.numInitialTrials), 0.0);
    m_LevelVals.assign(items, 0.0);
    m_LevelPts.assign(n, std::vector<double>(items, 0.0));
  });
  m_Rate = m_Set.reductionRate;
  IncCtorCount();
}

VandSA::~VandSA() { Destroy(); }

void VandSA::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_pBackup.reset();
  IncDtorCount();
}

void VandSA::StoreBest() { m_pModel->GetParamGroupPtr()->ReadParams(m_Best.data()); }

// Writing the parameters alone would leave the model with the objective of an older point, and
// OptimizeSerial reads that objective after the melt.
void VandSA::RestoreBest() {
  m_pModel->GetParamGroupPtr()->WriteParams(m_Best.data());
  m_pModel->Execute();
}

void VandSA::WarmStart() {
  WarmStartFromRecord(m_pModel);
  StoreBest();
}

void VandSA::Calibrate() { CalibrateWithStats(this, m_pModel); }

void VandSA::Optimize() {
  const int size = NumProcesses();
  if (size == 1) {
    OptimizeSerial();
  } else {
    OptimizeParallel(ProcessNumber(), size);
  }
}

void VandSA::GenerateRandomMove(ParameterABC* p) {
  const double lwr = p->GetLwrBnd();
  const double upr = p->GetUprBnd();
  const double est = p->GetEstVal();
  double range = upr - lwr;
  // The step is scaled by range / 10, so a narrow range of a non-real parameter is widened to let
  // a step reach about one unit: for bounds 0 to 4 the scale becomes 1 instead of 0.4.
  if (range >= 1.0 && range < 10.0 && std::strcmp(p->GetType(), "real") != 0) range = 10.0;
  double v = est + (2.0 * SignedUniformRandom() - 1.0) * range / 10.0;
  // A step past a bound ends halfway between the old value and that bound: with upper bound 10 and
  // value 9, a draw of 10.5 becomes 9.5. A value that began inside the bounds thus stays inside
  // them.
  if (v > upr) {
    m_Count.upperViolations++;
    v = (upr + est) / 2.0;
  }
  if (v < lwr) {
    m_Count.lowerViolations++;
    v = (lwr + est) / 2.0;
  }
  p->SetEstVal(v);
}

void VandSA::GenerateRandomMove() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  for (int i = 0; i < group->GetNumParams(); i++) GenerateRandomMove(group->GetParamPtr(i));
}

double VandSA::SerialFraction() const {
  return AnnealingSerialFraction(m_Set, m_pModel->GetCounter());
}

// The start temperature is the standard deviation of the melt's objectives themselves, not of the
// changes between them. An empty melt gives 0, and the guard must run before the rate is derived,
// since that step divides by m_T0.
void VandSA::MeltTemperatures(int filled) {
  m_T0 = (filled > 0) ? CalcStdDev(m_MeltVals.data(), filled, 2) : 0.0;
  m_T0 = GuardInitialTemperature(m_T0);
  m_Temp = m_T0;
  const int outer = m_Set.outerIterations;
  // A given final temperature fixes the rate so that T0 * rate^outer reaches it: from 100 to 1 in
  // 2 levels the rate is 0.01^(1/2) = 0.1, which gives 100, 10, 1.
  double rate =
      m_Set.finalGiven ? std::pow(m_Set.finalTemp / m_T0, 1.0 / outer) : m_Set.reductionRate;
  if (rate > 0.0 && rate < 1.0) {
    // r is the whole run's reduction, so the tests compare the end temperature T0 * r with 1e-10
    // and 1. At rate 0.9 and 10 levels r is about 0.349, and a T0 above about 2.87 logs the second
    // message. Neither test changes the rate.
    const double r = std::pow(rate, outer);
    if (m_T0 < 1e-10 / r) {
      LogError(ERR_SA_TEMP, "Final temperature nearly zero, consider reducing OuterIterations");
    }
    if (m_T0 > 1.0 / r) {
      LogError(ERR_SA_TEMP, "Final temperature very high, consider increasing OuterIterations");
    }
  } else {
    // Reached for instance when the wanted final temperature lies above m_T0, which makes the rate
    // greater than 1.
    rate = CheckReductionRate(rate, m_T0, outer);
  }
  m_Rate = rate;
}

// A rejection returns fcur and puts back the state saved by Store, so the group and the returned
// objective belong together; RecordLevelPoint relies on this.
double VandSA::Metropolis(double fnew, double fcur) {
  m_Count.transitions++;
  if (MetropolisAccept(fnew, fcur, m_Temp, &m_Count)) return fnew;
  m_pBackup->SemiRestore();
  return fcur;
}

// Column k, counted from 0, takes the point the walk stands on after a move. After a rejection
// that is the old point again, so it weighs more in the covariance.
void VandSA::RecordLevelPoint(int k) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  for (int j = 0; j < group->GetNumParams(); j++) {
    m_LevelPts[j][k] = group->GetParamPtr(j)->GetEstVal();
  }
}

// With no points the previous step matrix stays in force, which also avoids a division by zero.
void VandSA::UpdateStepMatrix(int count) {
  if (count < 1) return;
  const int n = static_cast<int>(m_Best.size());
  const double M = static_cast<double>(count);
  for (int j = 0; j < n; j++) {
    double sum = 0.0;
    for (int k = 0; k < count; k++) sum += m_LevelPts[j][k];
    m_Mean[j] = sum / M;
  }
  for (int j = 0; j < n; j++) {
    for (int l = 0; l < n; l++) {
      double sum = 0.0;
      for (int k = 0; k < count; k++) {
        sum += (m_LevelPts[j][k] - m_Mean[j]) * (m_LevelPts[l][k] - m_Mean[l]);
      }
      // Covariance over the level's points, divided by count rather than count - 1. For a single
      // parameter with variance 4 and 20 points, the entry of m_A below is 12 / 2.2 = 5.45, and
      // its Cholesky factor, the step scale, is about 2.34.
      m_S[j][l] = sum / M;
      // Growth factor 3 over the rule's ratio 0.11 of the level length.
      m_A[j][l] = 3.0 * m_S[j][l] / (0.11 * M);
    }
  }
  std::vector<const double*> a = Rows(static_cast<const std::vector<std::vector<double>>&>(m_A));
  std::vector<double*> q = Rows(m_Q);
  std::vector<double*> qt = Rows(m_Qt);
  // Q times its transpose gives m_A, so multiplying independent unit-variance draws by m_Q yields
  // steps with covariance m_A.
  CholeskyDecomp(a.data(), q.data(), qt.data(), n);
}

// Fills x and leaves the parameters untouched, so the caller decides when to write them. The
// telescoping centre is the position before the move in Transition, but m_Best in TransitionSend.
void VandSA::VanderbiltMove(double phi, const std::vector<double>& centre, std::vector<double>* x) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int n = group->GetNumParams();
  // The constants are 2 * sqrt(3) and sqrt(3): a uniform draw from 0 to 1 becomes one with mean 0
  // and variance (2 * sqrt(3))^2 / 12 = 1, as the step matrix expects.
  for (int i = 0; i < n; i++)
    m_U[i] = SignedUniformRandom() * 3.4641016151377544 - 1.7320508075688772;
  std::vector<const double*> q = Rows(static_cast<const std::vector<std::vector<double>>&>(m_Q));
  VectMult(q.data(), m_U.data(), m_Qu.data(), n, n);
  for (int i = 0; i < n; i++) {
    ParameterABC* p = group->GetParamPtr(i);
    const double lwr = p->GetLwrBnd();
    const double upr = p->GetUprBnd();
    const double est = p->GetEstVal();
    double v = est + m_Qu[i];
    if (v > upr) {
      m_Count.upperViolations++;
      v = (est + upr) / 2.0;
    }
    if (v < lwr) {
      m_Count.lowerViolations++;
      v = (est + lwr) / 2.0;
    }
    (*x)[i] = TelescopicCorrection(lwr, upr, centre[i], phi, v);
  }
}

// ---------------------------------------------------------------------------
// One process
// ---------------------------------------------------------------------------

void VandSA::OptimizeSerial() {
  m_CurIter = 0;
  WriteSetup(m_pModel, kTitle);
  if (m_pModel->CheckWarmStart()) WarmStart();
  const double f = m_pModel->Execute();
  StoreBest();
  m_Count.meltEvals++;
  Melt(f);
  // A stopped model run returns no objective of the restored best point.
  const double fbest0 = IsQuit() ? m_MeltBest : m_pModel->GetObjFuncVal();
  double fbest = fbest0;

  WriteBanner(m_pModel, "iter  obj. function  ", "Convergence Value");
  WriteRecord(m_pModel, 0, fbest, m_CurConv);
  STATUS_STRUCT status{};
  status.maxIter = m_Set.outerIterations;
  status.numRuns = m_pModel->GetCounter();
  WriteStatus(&status);

  int level = 0;
  while (level < m_Set.outerIterations && !IsQuit()) {
    level++;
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

// Each trial moves on from the previous point, even a worse one, and its objective enters the
// statistics as it is. f serves as the first best value and is not itself a sample.
void VandSA::Melt(double f) {
  const int N = m_Set.numInitialTrials;
  m_MeltVals.assign(static_cast<size_t>(N), 0.0);
  WriteMelt(0, N, '.');
  double best = f;
  int filled = 0;
  for (int i = 1; i <= N; i++) {
    // Once the stop file is there no model runs: the trials would be empty.
    if (IsQuit()) break;
    GenerateRandomMove();
    const double c = m_pModel->Execute();
    m_Count.meltEvals++;
    m_MeltVals[filled++] = c;
    char symbol = '+';
    if (c < best) {
      StoreBest();
      best = c;
      symbol = '-';
    }
    WriteMelt(i, N, symbol);
  }
  WriteMelt(-1, -1, '.');
  // Kept for the caller, which needs it when a stop prevents the restoring run below.
  m_MeltBest = best;
  m_CurConv = AnnealingConvergence(m_MeltVals.data(), filled, best, m_CurConv);
  RestoreBest();
  m_Count.meltEvals++;
  MeltTemperatures(filled);
}

double VandSA::Equilibrate(double fbest) {
  const int M = m_Set.innerIterations;
  const size_t n = m_Best.size();
  if (static_cast<int>(m_LevelVals.size()) < M) {
    m_LevelVals.assign(static_cast<size_t>(M), 0.0);
    m_LevelPts.assign(n, std::vector<double>(static_cast<size_t>(M), 0.0));
  }
  WriteInnerEval(-6, M, '.');
  m_Count.BeginLevel();
  double fcur = fbest;
  for (int k = 1; k <= M; k++) {
    const double before = fcur;
    fcur = (m_Set.transition == SA_MOVE_VANDERBILT) ? Transition(fcur) : GaussTransition(fcur);
    m_LevelVals[k - 1] = fcur;
    RecordLevelPoint(k - 1);
    if (fcur < fbest) {
      StoreBest();
      fbest = fcur;
    }
    WriteInnerEval(k, M, AnnealingMoveSymbol(fcur, before));
  }
  // The level points are unsorted; the median sorts the level values only.
  m_CurConv = AnnealingConvergence(m_LevelVals.data(), M, fbest, m_CurConv);
  // Must run before the next level overwrites the recorded columns; the new matrix then shapes the
  // moves from that level on.
  UpdateStepMatrix(M);
  m_Count.EndLevel();
  WriteInnerEval(-3, M, '.');
  RestoreBest();
  return fbest;
}

double VandSA::Transition(double fcur) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const double phi = SerialFraction();
  m_pBackup->Store();
  std::vector<double> before(m_Best.size());
  group->ReadParams(before.data());
  std::vector<double> x(m_Best.size());
  VanderbiltMove(phi, before, &x);
  for (int i = 0; i < group->GetNumParams(); i++) group->GetParamPtr(i)->SetEstVal(x[i]);
  m_pModel->PerformParameterCorrections();
  return Metropolis(m_pModel->Execute(), fcur);
}

double VandSA::GaussTransition(double fcur) {
  const double phi = SerialFraction();
  m_pBackup->Store();
  AnnealingGaussMove(m_pModel->GetParamGroupPtr(), fcur, phi, m_Best);
  m_pModel->PerformParameterCorrections();
  return Metropolis(m_pModel->Execute(), fcur);
}

// ---------------------------------------------------------------------------
// Several processes
// ---------------------------------------------------------------------------

void VandSA::OptimizeParallel(int /*rank*/, int size) {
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

double VandSA::MeltMaster(double fbest) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int n = group->GetNumParams();
  const int N = m_Set.numInitialTrials;
  m_MeltVals.assign(static_cast<size_t>(N), 0.0);
  WriteMelt(0, N, '.');
  int count = 0;

  AnnealingPhase phase;
  phase.budget = N;
  phase.synchReceives = m_bSynch;
  phase.generate = [&](double* candidate) {
    GenerateRandomMove();
    m_pModel->PerformParameterCorrections();
    group->ReadParams(candidate);
  };
  // Returns true for every result, so none is drawn again. The array guard keeps results beyond N
  // out of the statistics, though they can still become the best.
  phase.take = [&](const double* result, int sender) {
    m_Count.meltEvals++;
    const double f = result[n];
    if (count < N) m_MeltVals[count] = f;
    char symbol = '+';
    // StoreBest copies from the group, so the result goes there first; later random moves then
    // start from this point.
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
  m_CurConv = AnnealingConvergence(m_MeltVals.data(), filled, fbest, m_CurConv);
  group->WriteParams(m_Best.data());
  MeltTemperatures(filled);
  return fbest;
}

double VandSA::EquilibrateMaster(double fbest, int size) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int n = group->GetNumParams();
  const int M = m_Set.innerIterations;
  // One item per worker even when there are more workers than moves.
  const int items = std::max(size - 1, M);
  if (static_cast<int>(m_LevelVals.size()) < items) {
    m_LevelVals.assign(static_cast<size_t>(items), 0.0);
    m_LevelPts.assign(static_cast<size_t>(n), std::vector<double>(static_cast<size_t>(items), 0.0));
  }
  WriteInnerEval(-6, M, '.');
  m_Count.BeginLevel();
  double fcur = fbest;
  int k = 0;

  AnnealingPhase phase;
  phase.budget = items;
  phase.synchReceives = m_bSynch;
  phase.generate = [&](double* candidate) {
    if (m_Set.transition == SA_MOVE_VANDERBILT) {
      TransitionSend(candidate);
    } else {
      GaussTransitionSend(fcur, candidate);
    }
  };
  phase.take = [&](const double* result, int sender) {
    const double fnew = TransitionRecv(fcur, result);
    m_LevelVals[k] = fnew;
    RecordLevelPoint(k);
    k++;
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

  // With 9 workers and M = 5, nine results are stored but the first 5 feed the convergence value
  // and the step matrix; the best point can come from any of the nine.
  const int used = std::min(k, M);
  m_CurConv = AnnealingConvergence(m_LevelVals.data(), used, fbest, m_CurConv);
  m_Count.EndLevel();
  UpdateStepMatrix(used);
  WriteInnerEval(-3, M, '.');
  group->WriteParams(m_Best.data());
  m_Count.equilibrations++;
  return fbest;
}

void VandSA::TransitionSend(double* buffer) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  auto move = [&](double phi) {
    std::vector<double> x(m_Best.size());
    VanderbiltMove(phi, m_Best, &x);
    group->WriteParams(x.data());
  };
  MakeAnnealingCandidate(m_pModel, m_Set, &m_Count, move, buffer);
}

void VandSA::GaussTransitionSend(double fcur, double* buffer) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  MakeAnnealingCandidate(
      m_pModel, m_Set, &m_Count, [&](double phi) { AnnealingGaussMove(group, fcur, phi, m_Best); },
      buffer);
}

double VandSA::TransitionRecv(double fcur, const double* result) {
  return TakeAnnealingResult(m_pModel, m_Temp, &m_Count, fcur, result);
}

// ---------------------------------------------------------------------------
// Report
// ---------------------------------------------------------------------------

void VandSA::WriteMetrics(FILE* file) {
  WriteAnnealingMetricsHead(file, kTitle, m_Set, m_CurConv, m_CurIter, m_Rate);
  std::fprintf(file, "Initial Temperature     : %E\n", m_T0);
  std::fprintf(file, "Final Temperature       : %E\n", m_Temp);
  std::fprintf(file, "Initial Pr[Acc]         : %.2lf%%\n", 100.0 * m_Count.initialProb);
  std::fprintf(file, "Actual Final Pr[Acc]    : %.2lf%%\n", 100.0 * m_Count.finalProb);
  // A fixed text, unlike the two lines above, which come from the counters.
  std::fprintf(file, "Expected Final Pr[Acc]  : 50.00%%\n");
  // On one process a melt that is not stopped counts its trials plus 2, for the start point and
  // the restored best: 10 trials give 12.
  std::fprintf(file, "Melting Evals           : %d\n", m_Count.meltEvals);
  std::fprintf(file, "Transition Method       : %s\n",
               (m_Set.transition == SA_MOVE_VANDERBILT) ? "Vanderbilt-Louie" : "Gaussian");
  WriteAnnealingMetricsTail(file, m_pModel, m_Set, m_Count, m_CurConv);
}

void VSA_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<VandSA>(); }
