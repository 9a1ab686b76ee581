/*
 * Fits parameters to observations by damped least squares, either from one start or from several
 * spread-out starts. Calibrate drives the run: each CalibrateGML iteration builds a Jacobian, and
 * process 0 then tries several lambdas through AdjustLambda and TryLambda while the others wait
 * for its decision. A trial turns residuals into an upgrade, a step length and new parameter
 * values, then runs the model. m_Phi and the parameter group carry the accepted point between
 * these steps, and the model backups let trials be undone. ShareOptimum finally gives all
 * processes the result of process 0.
 */
#include "localsearch/LevenbergAlgorithm.h"

#include <mpi.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/MatrixRoutines.h"
#include "core/ModelABC.h"
#include "core/NumberText.h"
#include "core/Processes.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "model/Model.h"
#include "model/ModelBackup.h"
#include "model/Observation.h"
#include "model/ObservationGroup.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/ProgramFrame.h"
#include "run/ReportWriters.h"
#include "stats/StatsClass.h"

namespace {

// Starts finished so far in this process; feeds only the progress percentage.
int GMLcount = 0;

// At least one cell, so that a model without parameters or observations
// still hands the matrix routines valid rows.
size_t AtLeastOne(int n) { return static_cast<size_t>(n > 0 ? n : 1); }

// Rejects NaN as well as both infinities; an empty vector passes.
bool AllFinite(const double* v, int n) {
  for (int i = 0; i < n; i++) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}
}  // namespace

// Copies the coordinates only. The dimension and value of the target stay as they were, and both
// arrays need at least n cells.
void CopyPoint(POINT_ND_STRUCT* from, POINT_ND_STRUCT* to, int n) {
  for (int i = 0; i < n; i++) to->coordinates[i] = from->coordinates[i];
}

// Euclidean distance to the nearest listed point, in raw parameter units, so a parameter with a
// wide range weighs more than one with a narrow range. An empty list gives DBL_MAX.
double MinPointDist(const POINT_ND_STRUCT* pt, const PARAMETER_LIST_STRUCT* list, int n) {
  double best = DBL_MAX;
  for (const PARAMETER_LIST_STRUCT* node = list; node != nullptr; node = node->next) {
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
      const double d = pt->coordinates[i] - node->point.coordinates[i];
      sum += d * d;
    }
    const double dist = std::sqrt(sum);
    if (dist < best) best = dist;
  }
  return best;
}

// The first candidate is taken whatever its distance, so the best point is filled even if all
// distances are 0. Distances 0, 0.4 and 0.3 select the second candidate.
bool TakeCandidate(int index, double d, double distBest) { return (index == 0) || (d > distBest); }

LevenbergAlgorithm::LevenbergAlgorithm(ModelABC* model, bool multiStart) {
  RegisterAlgPtr(this);
  m_bMultiStart = multiStart;
  m_pModel = model;
  m_NumParams = model->GetParamGroupPtr()->GetNumParams();
  ObservationGroup* obs = model->GetObsGroupPtr();
  // A model without an observation group counts as having no observations; the arrays below still
  // get one cell.
  m_NumObs = (obs != nullptr) ? obs->GetNumObs() : 0;

  const size_t unp = AtLeastOne(m_NumParams);
  const size_t unobs = AtLeastOne(m_NumObs);
  const int np = static_cast<int>(unp);
  const int nobs = static_cast<int>(unobs);
  m_pUpgrade.assign(unp, 0.0);
  m_pScaledUpgrade.assign(unp, 0.0);
  m_pGamma.assign(unobs, 0.0);
  m_pObsIndex.assign(unobs, 0);
  m_pBmat.Resize(np, np);
  m_pCmat.Resize(np, np);
  m_pAmat.Resize(np, nobs);
  m_pDmat.Resize(np, nobs);
  m_pScale.Resize(np, np);

  // One backup holds the point an iteration starts from, the other three the outcome for each of
  // the three lambdas.
  m_pBaseBkup = std::make_unique<ModelBackup>(model);
  m_pTrialBkup1 = std::make_unique<ModelBackup>(model);
  m_pTrialBkup2 = std::make_unique<ModelBackup>(model);
  m_pTrialBkup3 = std::make_unique<ModelBackup>(model);

  m_pStats = std::make_unique<StatsClass>(model);
  RegisterStatsPtr(m_pStats.get());

  // The start mode must be set before this, because InitFromFile uses it to settle the number of
  // starts.
  InitFromFile(GetInFileName());
  IncCtorCount();
}

LevenbergAlgorithm::~LevenbergAlgorithm() { Destroy(); }

void LevenbergAlgorithm::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_pUpgrade.clear();
  m_pScaledUpgrade.clear();
  m_pGamma.clear();
  m_pObsIndex.clear();
  for (Matrix* m : {&m_pAmat, &m_pBmat, &m_pCmat, &m_pDmat, &m_pScale}) m->Clear();
  m_pBaseBkup.reset();
  m_pTrialBkup1.reset();
  m_pTrialBkup2.reset();
  m_pTrialBkup3.reset();
  if (m_pStats != nullptr) {
    // The registry holds a raw pointer to the statistics, so it is withdrawn before the object is
    // released.
    UnregisterStatsPtr(m_pStats.get());
    m_pStats->Destroy();
    m_pStats.reset();
  }
  // This object owns the visited list, both the nodes and their coordinate arrays. The successor
  // is read before its node is deleted.
  while (m_pVisited != nullptr) {
    PARAMETER_LIST_STRUCT* next = m_pVisited->next;
    delete[] m_pVisited->point.coordinates;
    delete m_pVisited;
    m_pVisited = next;
  }
  IncDtorCount();
}

// The lambda scale factor has to be above zero because the search divides by it as well as
// multiplying.
KeywordTable LevenbergSettings::Keywords(LevenbergSettings* s) {
  KeywordTable keywords("BeginLevMar");
  // Lambda 0 is a Gauss-Newton step.
  keywords.Real("InitialLambda", &s->m_Lambda)
      .AtLeast(0.0)
      .Real("LambdaScaleFactor", &s->m_LambdaSF)
      .Above(0.0)
      .Real("MoveLimit", &s->m_MoveLimit)
      .Above(0.0)
      .Real("AlgorithmConvergenceValue", &s->m_Converge)
      .AtLeast(0.0)
      .Real("LambdaPhiRatio", &s->m_PhiRatioCV)
      .AtLeast(0.0)
      .Real("LambdaRelReduction", &s->m_PhiRelRedCV)
      .AtLeast(0.0)
      .Int("MaxLambdas", &s->m_MaxLambdas)
      .AtLeast(1)
      // An iteration is made before the limit is tested, and the progress
      // divides by the limit.
      .Int("MaxIterations", &s->m_MaxIter)
      .AtLeast(1)
      .Int("NumMultiStarts", &s->m_NumMultiStarts)
      .AtLeast(1)
      .OrDefault(1.0);
  return keywords;
}

// A file that can't be opened or has no section is logged and leaves the settings untouched; the
// run goes on with the defaults.
void LevenbergAlgorithm::InitFromFile(const char* path) {
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    LogError(ERR_FILE_IO, "Couldn't open algorithm config. file. Using Defaults");
    return;
  }
  if (!CheckToken(file, "BeginLevMar")) {
    LogError(ERR_FILE_IO, "Using default algorithm setup.");
    std::fclose(file);
    return;
  }
  Keywords(this).ReadSection(file, path, "BeginLevMar", "EndLevMar");
  std::fclose(file);
  // A plain run makes a single pass. A start count left in the section would otherwise shrink its
  // progress percentage, which divides by this field.
  if (!m_bMultiStart) m_NumMultiStarts = 1;
}

// The method needs residuals against observations, so a general optimization only prints a
// message; the work is done in Calibrate.
void LevenbergAlgorithm::Optimize() {
  if (m_bMultiStart) {
    std::printf("GML-MS algorithm can only be used for regression.\n");
  } else {
    std::printf("Levenberg-Marquardt algorithm can only be used for regression.\n");
  }
}

void LevenbergAlgorithm::WarmStart() { WarmStartFromRecord(m_pModel); }

// Replaces the parameters and m_Phi of the other processes with those of process 0. The broadcast
// is collective, so every process has to get here.
void LevenbergAlgorithm::ShareOptimum() {
  if (NumProcesses() < 2) return;
  const size_t np = static_cast<size_t>(m_NumParams);
  std::vector<double> optimum(np + 1, 0.0);
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  group->ReadParams(optimum.data());
  // The objective travels in the extra last cell, so one message carries the whole point: 3
  // parameters make 4 doubles.
  optimum[np] = m_Phi;
  MPI_Bcast(optimum.data(), static_cast<int>(np + 1), MPI_DOUBLE, 0, MPI_COMM_WORLD);
  group->WriteParams(optimum.data());
  m_Phi = optimum[np];
}

void LevenbergAlgorithm::WriteStatusRecord(float pct, int iter) {
  WriteStatus(pct, m_MaxIter, iter, m_pModel->GetCounter());
}

void LevenbergAlgorithm::Calibrate() {
  // The counters are cleared here and not in CalibrateGML, so they add up over all starts.
  m_AlgCount = 0;
  m_NumUprViols = 0;
  m_NumLwrViols = 0;
  m_NumMoveViols = 0;

  if (m_pModel->CheckWarmStart()) WarmStart();

  if (m_bMultiStart) {
    CalibrateMultiStart();
  } else {
    WriteSetup(m_pModel, "Levenberg-Marquardt");
    CalibrateGML();
  }

  // Only process 0 made the lambda trials, so the others still hold different parameters. This has
  // to come before the statistics are computed on every process.
  ShareOptimum();
  WriteOptimal(m_pModel, m_Phi);
  WriteStatusRecord(100.0f, m_NumIters);

  m_pStats->CalcStats();
  m_pModel->Bookkeep(true);

  if (ProcessNumber() == 0) m_pStats->AppendStats(true);
  WriteAlgMetrics(this);
}

// Runs CalibrateGML once per start and keeps the best result. The first start uses the current
// parameters; each later one uses the random candidate farthest from its nearest visited point.
void LevenbergAlgorithm::CalibrateMultiStart() {
  const int np = m_NumParams;
  // CalibrateGML leaves its last lambda in m_Lambda, so the configured value is saved and put back
  // before each start.
  const double initialLambda = m_Lambda;
  double best = DBL_MAX;
  std::vector<double> cand(static_cast<size_t>(np), 0.0);
  std::vector<double> bestCand(static_cast<size_t>(np), 0.0);
  std::vector<double> bestSet(static_cast<size_t>(np), 0.0);
  POINT_ND_STRUCT candPt = {np, 0.0, cand.data()};
  POINT_ND_STRUCT bestPt = {np, 0.0, bestCand.data()};
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  // Filling bestSet now means the final write restores a real point even if no start gives an
  // objective below DBL_MAX.
  group->ReadParams(bestSet.data());

  WriteSetup(m_pModel, "GML-MS (multi-start #1)");
  for (int k = 0; k < m_NumMultiStarts; k++) {
    // A stop ends the search; a later start would begin with a stopped run.
    if ((k > 0) && StopRequested()) break;
    SetIterationResidualsPrefix("_GML", 0);
    SetIterationResidualsPrefix(nullptr, k);
    SetTrialNumber(k);
    m_Lambda = initialLambda;
    if (k > 0) {
      char title[TEXT_SIZE];
      std::snprintf(title, sizeof(title), "GML-MS (multi-start #%d)", k + 1);
      WriteSetupNoDisclaimer(m_pModel, title);
      double distBest = 0.0;
      // The number of candidates grows with the number of parameters: 3 parameters give 3000.
      const int numCand = 1000 * np;
      for (int c = 0; c < numCand; c++) {
        GetRndParamSet(&candPt);
        const double d = GetMinDist(&candPt, m_pVisited);
        if (TakeCandidate(c, d, distBest)) {
          distBest = d;
          CopyPoint(&candPt, &bestPt, np);
        }
      }
      group->WriteParams(bestCand.data());
    }
    CalibrateGML();
    // Only a strictly lower objective replaces the best, so the earlier start wins a tie.
    if (best > m_Phi) {
      best = m_Phi;
      group->ReadParams(bestSet.data());
    }
  }
  // The last start need not be the best one, and Calibrate reports whatever m_Phi and the group
  // hold.
  m_Phi = best;
  group->WriteParams(bestSet.data());
}

// Appends a copy of the current parameters to the visited list. The dimension field stays 0;
// readers take the length from m_NumParams. The walk to the tail makes each insertion slower as
// the list grows.
void LevenbergAlgorithm::InsertParamSet() {
  PARAMETER_LIST_STRUCT* node = new PARAMETER_LIST_STRUCT;
  node->point.dimension = 0;
  node->point.value = 0.0;
  node->point.coordinates = new double[AtLeastOne(m_NumParams)]();
  node->next = nullptr;
  m_pModel->GetParamGroupPtr()->ReadParams(node->point.coordinates);
  if (m_pVisited == nullptr) {
    m_pVisited = node;
    return;
  }
  PARAMETER_LIST_STRUCT* tail = m_pVisited;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = node;
}

void LevenbergAlgorithm::GetRndParamSet(POINT_ND_STRUCT* pt) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  for (int j = 0; j < m_NumParams; j++) {
    ParameterABC* p = group->GetParamPtr(j);
    const double lwr = p->GetLwrBnd();
    const double upr = p->GetUprBnd();
    // Each parameter uses one random draw, scaled by its own range and offset from its lower
    // bound.
    pt->coordinates[j] = lwr + (upr - lwr) * SignedUniformRandom();
  }
}

double LevenbergAlgorithm::GetMinDist(POINT_ND_STRUCT* pt, PARAMETER_LIST_STRUCT* list) {
  return MinPointDist(pt, list, m_NumParams);
}

// One complete search from the current parameters. All processes take part in the Jacobian, but
// only process 0 chooses the step and tests for convergence.
void LevenbergAlgorithm::CalibrateGML() {
  const int rank = ProcessNumber();
  const float starts = static_cast<float>(m_NumMultiStarts);

  m_CurIter = 0;
  WriteBanner(m_pModel, "iter  obj. function  ", "lambda");

  m_Phi = m_pModel->Execute();
  m_pModel->SaveBest(0);
  // m_BestPhi is the objective of the point last handed to SaveBest, so the two are updated
  // together.
  m_BestPhi = m_Phi;
  if (m_bMultiStart) InsertParamSet();
  m_AlgCount++;
  WriteRecord(m_pModel, 0, m_Phi, m_Lambda);
  WriteStatusRecord(static_cast<float>(GMLcount) * 100.0f / starts, 0);

  int done = 0;
  while (done == 0) {
    // Process 0 alone decides on the stop file, so that every process leaves
    // in the same iteration and the collective calls stay matched.
    if (StopRequested()) break;

    m_CurIter++;
    CalcJacobian();
    // A stop during the Jacobian ends the step: its stopped columns are no
    // slopes. The runs made before the stop still count for the best point.
    if (m_pStats->JacobianStopped()) {
      if (rank == 0) TakeBestJacobianRun();
      break;
    }

    if (rank == 0) {
      CalcNormal();
      CalcScale();
      // The objective is kept before the trials change m_Phi, as both convergence tests compare
      // against it.
      const double phi0 = m_Phi;
      const double L1 = m_Lambda;
      // With lambda 10 and a scale factor of 10, the trials use 10, 1 and 100.
      const double L2 = L1 / m_LambdaSF;
      const double L3 = L1 * m_LambdaSF;
      AdjustLambda(phi0, L1, L2, L3);

      // This waits until the trials are over, since they must start from the point where the
      // Jacobian was taken. It can still bring progress when all trials failed.
      TakeBestJacobianRun();

      m_PhiRatio = m_Phi / phi0;
      m_PhiRelRed = std::fabs(1.0 - m_PhiRatio);
      WriteRecord(m_pModel, m_CurIter, m_Phi, m_Lambda);
      // Finished starts plus the share of the current one: with 4 starts, 1 finished and iteration
      // 5 of 20, this is 25 + 6.25 = 31.25 percent.
      const float pct =
          static_cast<float>(GMLcount) * 100.0f / starts +
          static_cast<float>(m_CurIter) * 100.0f / (starts * static_cast<float>(m_MaxIter));
      WriteStatusRecord(pct, m_CurIter);

      // Ends on the iteration limit, a small relative change or a small absolute drop. If phi0 and
      // m_Phi are both 0 the ratio is NaN and its test fails, but the absolute test still ends the
      // search for a positive m_Converge. With m_Converge at 0, an unchanged objective does not
      // stop it.
      if ((m_CurIter >= m_MaxIter) || (m_Converge > m_PhiRelRed) || (m_Converge > phi0 - m_Phi)) {
        done = 1;
      }
    }
    // The other processes never set done themselves; they wait here until the trials are finished.
    MPI_Bcast(&done, 1, MPI_INT, 0, MPI_COMM_WORLD);
    m_pModel->Bookkeep(false);
  }
  m_NumIters = m_CurIter;
  GMLcount++;
}

// A finite-difference run may have met a better point than any trial.
void LevenbergAlgorithm::TakeBestJacobianRun() {
  // The array holds the objective, then the parameters, then the observations. With 3 parameters
  // the observations begin at index 4. Copying them all restores the point without a model run.
  const double* minJac = m_pStats->GetMinJac();
  if (m_Phi > minJac[0]) {
    m_Phi = minJac[0];
    m_pModel->SetObjFuncVal(m_Phi);
    m_pModel->GetParamGroupPtr()->WriteParams(&minJac[1]);
    if (m_NumObs > 0) m_pModel->GetObsGroupPtr()->WriteObservations(&minJac[1 + m_NumParams]);
  }
}

void LevenbergAlgorithm::CalcJacobian() {
  // The matrices belong to m_pStats; only pointers are kept here, and Destroy does not free them.
  m_pJacob = m_pStats->CalcJacobian(&m_BestPhi);
  m_pJacobT = m_pStats->GetJacobT();
  m_pJacobUW = m_pStats->GetJacobUW();
  m_pStats->AdjustJacobian();
  // The sizes without the excluded parameters and observations; the matrix work below uses these
  // and not the full counts.
  m_n = m_NumParams - m_pStats->GetNumExclParams();
  m_m = m_NumObs - m_pStats->GetNumExclObs();

  // Which observation each reduced entry belongs to: spread the entry
  // numbers over all observations the way the statistics spread a vector.
  std::vector<double> pos(static_cast<size_t>(m_NumObs > 0 ? m_NumObs : 1), 0.0);
  // Numbering starts at 1 so that 0 can mean no entry. If the spread gives 1, 0, 2, 3 for four
  // observations, m_pObsIndex begins 0, 2, 3.
  for (int i = 0; i < m_m; i++) pos[static_cast<size_t>(i)] = static_cast<double>(i + 1);
  m_pStats->AdjustVector(pos.data(), true);
  for (int k = 0; k < m_NumObs; k++) {
    const int entry = static_cast<int>(pos[static_cast<size_t>(k)]) - 1;
    if ((entry >= 0) && (entry < m_m)) m_pObsIndex[static_cast<size_t>(entry)] = k;
  }
}

void LevenbergAlgorithm::CalcNormal() { m_pNormal = m_pStats->CalcNormal(); }

void LevenbergAlgorithm::CalcScale() {
  // A diagonal entry of 4 gives a scale of 0.5. A zero entry gives infinity, which CalcAlpha turns
  // into a skipped trial. CalcUpgrade multiplies by the whole matrix, so the cells off the
  // diagonal must be zero.
  for (int i = 0; i < m_n; i++) m_pScale[i][i] = 1.0 / std::sqrt(m_pNormal[i][i]);
}

// Divides lambda by the largest squared scale, so the largest damping term added in CalcUpgrade
// equals lambda. Scales 0.5 and 0.1 with lambda 10 give alpha 40 and terms 10 and 0.4. Returns
// false for a scale that is not finite or when no parameter is left.
bool LevenbergAlgorithm::CalcAlpha(double lambda) {
  double maxS2 = 0.0;
  bool finite = true;
  for (int i = 0; i < m_n; i++) {
    const double s2 = m_pScale[i][i] * m_pScale[i][i];
    if (!std::isfinite(s2)) finite = false;
    if (s2 > maxS2) maxS2 = s2;
  }
  m_Alpha = finite && (maxS2 > 0.0) ? lambda / maxS2 : 0.0;
  return finite && (maxS2 > 0.0) && std::isfinite(m_Alpha);
}

// Solves the damped normal equations in scaled form, which evens out parameters of very different
// size, then scales the result back. m_pResid and m_Alpha must be set first. False means that
// m_pUpgrade must not be used.
bool LevenbergAlgorithm::CalcUpgrade() {
  const int n = m_n;
  const int m = m_m;
  double** a = m_pAmat.Ptr();
  double** b = m_pBmat.Ptr();
  double** c = m_pCmat.Ptr();
  double** s = m_pScale.Ptr();
  MatMult(s, m_pJacobT, a, n, n, m);  // A = S J^T
  MatMult(a, m_pJacob, b, n, m, n);   // B = A J
  MatMult(b, s, c, n, n, n);          // C = B S
  for (int i = 0; i < n; i++) {
    // The damping is added before the check, so an overflow caused by a huge lambda is caught as
    // well.
    c[i][i] += m_Alpha * s[i][i] * s[i][i];
    if (!AllFinite(c[i], n)) return false;
  }
  // B is no longer needed once C is formed, so its storage takes the inverse.
  if (!MatInv(c, b, n)) return false;                                // B = C^-1
  MatMult(b, a, m_pDmat.Ptr(), n, n, m);                             // D = C^-1 A
  VectMult(m_pDmat.Ptr(), m_pResid, m_pScaledUpgrade.data(), n, m);  // v = D r
  VectMult(s, m_pScaledUpgrade.data(), m_pUpgrade.data(), n, n);
  return AllFinite(m_pUpgrade.data(), n);
}

// The change in each observation that the linear model predicts for the full upgrade. The weights
// are left out here because CalcBeta applies them.
void LevenbergAlgorithm::CalcGamma() {
  VectMult(m_pJacobUW, m_pUpgrade.data(), m_pGamma.data(), m_m, m_n);
}

// Finds the multiple of the upgrade that minimises the sum of squares of r - beta * w * gamma. For
// r = (2, 1), w = (1, 2) and gamma = (1, 0.5), num is 3, den is 2 and beta is 1.5. If the upgrade
// has no predicted effect, den is 0 and the trial is given up.
bool LevenbergAlgorithm::CalcBeta() {
  ObservationGroup* obs = m_pModel->GetObsGroupPtr();
  double num = 0.0;
  double den = 0.0;
  for (int i = 0; i < m_m; i++) {
    // Residuals and gamma are in reduced order, so the weight has to be looked up through the
    // index map.
    const double w = GetObsWeight(obs->GetObsPtr(m_pObsIndex[static_cast<size_t>(i)]));
    num += m_pResid[i] * w * m_pGamma[i];
    den += w * w * m_pGamma[i] * m_pGamma[i];
  }
  m_Beta = (den != 0.0) ? num / den : 0.0;
  return (den != 0.0) && std::isfinite(den) && std::isfinite(m_Beta);
}

void LevenbergAlgorithm::AdjModelParams() {
  // Spreads the reduced upgrade over all parameters in place. CalcGamma needs the reduced form, so
  // it must have run before this.
  m_pStats->AdjustVector(m_pUpgrade.data(), false);
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  for (int k = 0; k < m_NumParams; k++) {
    ParameterABC* p = group->GetParamPtr(k);
    const double x = p->GetEstVal();
    const double lwr = p->GetLwrBnd();
    const double upr = p->GetUprBnd();
    const double limit = (upr - lwr) * m_MoveLimit;
    double d = m_Beta * m_pUpgrade[k];
    // The move is capped at a share of the parameter's range: bounds 0 and 10 with a move limit of
    // 0.1 allow 1, so a move of 3 becomes 1.
    if (std::fabs(d) > limit) {
      d = (d > 0.0) ? limit : -limit;
      m_NumMoveViols++;
    }
    double xNew = x + d;
    // Reaching a bound counts as crossing it, and the value goes halfway there instead. With an
    // upper bound of 10, x = 9.5 and a move of 1 give 9.75, so a value inside the bounds stays
    // strictly inside.
    if (lwr >= xNew) {
      xNew = (lwr + x) / 2.0;
      m_NumLwrViols++;
    }
    if (xNew >= upr) {
      xNew = (x + upr) / 2.0;
      m_NumUprViols++;
    }
    p->SetEstVal(xNew);
  }
}

// Makes one step with the given lambda from the model's present state and returns the new
// objective. The model is left at the new point, so the caller has to store or undo it.
double LevenbergAlgorithm::TryLambda(double lambda) {
  // Residuals are taken anew for each trial because the previous one may have moved the model; the
  // Jacobian stays that of the iteration's start.
  m_pResid = m_pStats->CalcResiduals();
  m_pStats->AdjustResiduals();

  // A degenerate scaling or upgrade leaves the model where it is: the trial
  // counts as worse than any point, so nothing undefined reaches a parameter.
  bool ok = CalcAlpha(lambda) && CalcUpgrade();
  if (ok) {
    CalcGamma();
    ok = CalcBeta();
  }
  if (!ok) {
    LogErrorF(ERR_SING_MATRIX,
              "Levenberg-Marquardt trial with lambda %E skipped: "
              "degenerate upgrade",
              lambda);
    return DBL_MAX;
  }

  AdjModelParams();
  const double phi = m_pModel->Execute();
  if (m_BestPhi > phi) {
    m_pModel->SaveBest(0);
    m_BestPhi = phi;
  }
  if (m_bMultiStart) InsertParamSet();
  m_AlgCount++;
  return phi;
}

// Tries three lambdas from the same base point, then follows the better direction while the
// objective keeps falling. On return the model, m_Phi and m_Lambda belong to the chosen point. The
// three trials are made even if m_MaxLambdas is smaller.
void LevenbergAlgorithm::AdjustLambda(double phi0, double L1, double L2, double L3) {
  const int maxL = m_MaxLambdas;
  char mark = '.';
  WriteInnerEval(-7, maxL, '.');
  WriteInnerEval(1, maxL, '.');

  m_pBaseBkup->Store();
  double phi1 = TryLambda(L1);
  m_pTrialBkup1->Store();
  WriteInnerEval(2, maxL, '-');
  // Back to the base point, so that the next lambda is compared on equal terms.
  m_pBaseBkup->SemiRestore();

  double phi2 = TryLambda(L2);
  m_pTrialBkup2->Store();
  WriteInnerEval(3, maxL, '+');
  m_pBaseBkup->SemiRestore();

  double phi3 = TryLambda(L3);
  m_pTrialBkup3->Store();
  m_pBaseBkup->SemiRestore();

  // All three trials were worse, and skipped ones count as worse too. The base point is already
  // restored and m_Phi still fits it, so only lambda changes for the next iteration.
  if ((phi1 > phi0) && (phi2 > phi0) && (phi3 > phi0)) {
    m_Lambda = L1 / m_LambdaSF;
    WriteInnerEval(-3, maxL, mark);
    return;
  }

  // Three trials are already used up from the allowance.
  int G = 3;
  if ((phi2 < phi0) && (phi2 <= phi3) && (phi2 <= phi1)) {
    // Further trials step on from this improved point and not from the base, still using the same
    // Jacobian.
    m_pTrialBkup2->SemiRestore();
    double prev = phi0;
    while (G < maxL) {
      const double ratio = phi2 / prev;
      m_PhiRatio = ratio;
      m_PhiRelRed = 1.0 - ratio;
      // Stops for either of two reasons: the objective fell far enough, or the gain is too small
      // to go on. From 100 to 20 the ratio is 0.2, enough for a limit of 0.3; from 100 to 99.5 the
      // gain is 0.005, too small for a limit of 0.01.
      if ((m_PhiRatioCV > ratio) || ((1.0 - ratio > 0.0) && (1.0 - ratio < m_PhiRelRedCV))) {
        m_pTrialBkup2->SemiRestore();
        m_Phi = phi2;
        m_Lambda = L2;
        WriteInnerEval(-3, maxL, mark);
        return;
      }
      WriteInnerEval(G + 1, maxL, '-');
      prev = phi2;
      const double p = TryLambda(L2 / m_LambdaSF);
      if (p < phi2) {
        phi2 = p;
        L2 = L2 / m_LambdaSF;
        // The backup follows each success, so a later failed trial can be undone.
        m_pTrialBkup2->Store();
        G++;
      } else {
        break;
      }
    }
  }

  // The same search towards larger lambdas, entered when the third trial is the lowest.
  if ((phi3 < phi0) && (phi3 <= phi2) && (phi3 <= phi1)) {
    m_pTrialBkup3->SemiRestore();
    double prev = phi0;
    while (G < maxL) {
      const double ratio = phi3 / prev;
      m_PhiRatio = ratio;
      m_PhiRelRed = 1.0 - ratio;
      if ((m_PhiRatioCV > ratio) || ((1.0 - ratio > 0.0) && (1.0 - ratio < m_PhiRelRedCV))) {
        m_pTrialBkup3->SemiRestore();
        m_Phi = phi3;
        m_Lambda = L3;
        WriteInnerEval(-3, maxL, mark);
        return;
      }
      G++;
      WriteInnerEval(G, maxL, '+');
      prev = phi3;
      const double p = TryLambda(L3 * m_LambdaSF);
      if (p < phi3) {
        phi3 = p;
        L3 = L3 * m_LambdaSF;
        m_pTrialBkup3->Store();
      } else {
        break;
      }
    }
  }

  // Reached when the first lambda was best, or when a search ran out of trials or failed to
  // improve. The model may stand at a rejected point, so the winner is restored from its backup.
  // On a tie the second lambda comes first, then the first.
  if ((phi2 <= phi1) && (phi2 <= phi3)) {
    m_pTrialBkup2->SemiRestore();
    m_Phi = phi2;
    m_Lambda = L2;
  } else if ((phi1 <= phi2) && (phi1 <= phi3)) {
    m_pTrialBkup1->SemiRestore();
    m_Phi = phi1;
    m_Lambda = L1;
  } else {
    m_pTrialBkup3->SemiRestore();
    m_Phi = phi3;
    m_Lambda = L3;
  }
  WriteInnerEval(-3, maxL, mark);
}

void LevenbergAlgorithm::WriteMetrics(FILE* file) {
  const int counter = m_pModel->GetCounter();
  std::fprintf(file, "\nAlgorithm Metrics\n");
  if (m_bMultiStart) {
    const int N = m_NumMultiStarts;
    std::fprintf(file, "Algorithm         : GML-MS\n");
    std::fprintf(file, "Num Multi-Starts  : %d\n", N);
    std::fprintf(file, "Max Iterations    : %d (per multi-start)\n", m_MaxIter);
    std::fprintf(file, "Actual Iterations : %d (for last multi-start)\n", m_NumIters);
    std::fprintf(file, "Convergence Val   : %lf\n", m_Converge);
    std::fprintf(file, "LPRCV             : %lf\n", m_PhiRatioCV);
    std::fprintf(file, "LRRCV             : %lf\n", m_PhiRelRedCV);
    std::fprintf(file, "Max Lambda Trials : %d\n", m_MaxLambdas);
    std::fprintf(file, "Move Limit        : %lf\n", m_MoveLimit);
    std::fprintf(file, "Total Alg Evals   : %d (all multi-starts)\n", m_AlgCount);
    // The averages are whole numbers, rounded down: 25 evaluations over 4 starts print 6. The
    // keyword table requires at least 1 start.
    std::fprintf(file, "Avg Alg Evals     : %d (per multi-start)\n", m_AlgCount / N);
    std::fprintf(file, "Total Evals       : %d (all multi-starts)\n", counter);
    std::fprintf(file, "Avg. Total Evals  : %d (per multi-start)\n", counter / N);
    std::fprintf(file, "Upper Violations  : %d (all multi-starts)\n", m_NumUprViols);
    std::fprintf(file, "Lower Violations  : %d (all multi-starts)\n", m_NumLwrViols);
    std::fprintf(file, "Move Limit Viols  : %d (all multi-starts)\n", m_NumMoveViols);
    std::fprintf(file, "Avg Upper Viols   : %d (per multi-start)\n", m_NumUprViols / N);
    std::fprintf(file, "Avg Lower Viols   : %d (per multi-start)\n", m_NumLwrViols / N);
    std::fprintf(file, "Avg Mv Lmt Viols  : %d (per multi-start)\n", m_NumMoveViols / N);
  } else {
    std::fprintf(file, "Algorithm         : Levenberg-Marquardt\n");
    std::fprintf(file, "Max Iterations    : %d\n", m_MaxIter);
    std::fprintf(file, "Actual Iterations : %d\n", m_NumIters);
    std::fprintf(file, "Convergence Val   : %lf\n", m_Converge);
    std::fprintf(file, "LPRCV             : %lf\n", m_PhiRatioCV);
    std::fprintf(file, "LRRCV             : %lf\n", m_PhiRelRedCV);
    std::fprintf(file, "Max Lambda Trials : %d\n", m_MaxLambdas);
    std::fprintf(file, "Move Limit        : %lf\n", m_MoveLimit);
    std::fprintf(file, "Total Alg Evals   : %d\n", m_AlgCount);
    std::fprintf(file, "Total Evals       : %d\n", counter);
    std::fprintf(file, "Upper Violations  : %d\n", m_NumUprViols);
    std::fprintf(file, "Lower Violations  : %d\n", m_NumLwrViols);
    std::fprintf(file, "Move Limit Viols  : %d\n", m_NumMoveViols);
  }
  std::fprintf(file, "LPRCV : Lambda-Phi Ratio Convergence Value\n");
  std::fprintf(file, "LRRCV : Lambda Relative Reduction Convergence Value\n");
  m_pModel->WriteMetrics(file);
  // The statistics object is released by Destroy, so the metrics have to be written before that.
  m_pStats->WriteMetrics(file);
}
