/*
 * Runs a search on a fixed evaluation budget, keeping one best parameter set and replacing it
 * whenever a candidate's objective is no worse. Optimize takes its starting vectors from
 * BeginDDSSearch, evaluates the initial samples, then lets DDSNeighbour build each further
 * candidate by calling back into PerturbParam. A candidate has to be written to the group before
 * the model runs, and its objective is read after that. The best vector and its objective carry
 * over from the first loop to the second.
 */
#include "dds/DiscreteDDSAlgorithm.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "dds/DDSAlgorithm.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"
#include "run/ReportWriters.h"

DiscreteDDSAlgorithm::DiscreteDDSAlgorithm(ModelABC* model) : DDSMembers(model) {
  RegisterAlgPtr(this);
  m_UserSeed = GetRandomSeed();
  // With no section in the input file the search goes ahead on the DDSMembers defaults, r = 0.2
  // and 100 evaluations.
  if (!ReadDDSInput(this, DiscreteDDSSections())) {
    LogError(ERR_FILE_IO, "Using default DDS algorithm setup.");
  }
  m_NumDiscreteCorrections = 0;
  IncCtorCount();
}

DiscreteDDSAlgorithm::~DiscreteDDSAlgorithm() { Destroy(); }

void DiscreteDDSAlgorithm::Destroy() {
  // The destructor calls Destroy again after an explicit call; the flag keeps the destructor count
  // at one per object.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  IncDtorCount();
}

double DiscreteDDSAlgorithm::PerturbParam(const double& x, ParameterABC* p) {
  const double upr = p->GetUprBnd();
  const double lwr = p->GetLwrBnd();
  double v = x + (upr - lwr) * GaussRandom() * m_rVal;
  // trunc is the conversion toward zero, without the overflow of an int cast.
  if (std::trunc(v) == std::trunc(x)) {
    // The shift follows the direction of the step, and a zero step goes up. With bounds 0 and 10,
    // r = 0.2 and x = 4, a draw of 0.3 gives v = 4.6, which becomes 5.6.
    v = (x > v) ? v - 1.0 : v + 1.0;
    m_NumDiscreteCorrections++;
  }
  // Reflection comes last because the Gaussian step and the forced shift can each cross a bound.
  return DDSReflect(v, lwr, upr);
}

void DiscreteDDSAlgorithm::Optimize() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  // The random samples are not capped at the budget: a budget that cannot
  // hold them is fatal here.
  DDSStart start =
      BeginDDSSearch(this, *this, "Discrete-valued Dynamically Dimensioned Search Algorithm (DDDS)",
                     DDSNumInitSamples(m_MaxIter));
  std::vector<double>& best = start.best;
  std::vector<double>& cand = start.cand;
  const int nInit = start.nInit;
  const int numMain = start.numMain;

  m_CurIter = 0;
  // Not 0: a search stopped before its first evaluation must not report a
  // perfect objective, and the first sample replaces it in any case.
  m_BestObjFunc = DBL_MAX;
  int count = 0;
  bool improved = false;
  int current = 0;

  for (int i = 1; i <= nInit; i++) {
    current = i;
    if (IsQuit()) break;
    if (start.randomSamples) DDSRandomSample(group, &cand);
    // The candidate is not read back: the best vector keeps the values as
    // proposed, before the group clamps or rounds them.
    group->WriteParams(cand.data());
    m_pModel->Execute();
    const double f = m_pModel->GetObjFuncVal();
    m_CurIter++;

    // Ties are accepted, so the search can drift across a flat objective.
    if (i == 1 || f <= m_BestObjFunc) {
      if (i > 1) DDSConsoleAccepted(&count);
      m_BestObjFunc = f;
      best = cand;
      WriteRecord(m_pModel, i, f, m_MaxIter - i);
      // The first sample always takes this branch, so the special parameters are enabled before
      // the main loop configures them.
      group->EnableSpecialParams();
      DDSConfigureSpecial(group, f, &start.special);
      improved = true;
    } else {
      DDSConsoleRejected(&improved, &count);
    }
  }

  const auto perturb = [this](const double& x, ParameterABC* p) { return PerturbParam(x, p); };
  for (int i = 1; i <= numMain; i++) {
    const int e = nInit + i;
    current = e;
    if (IsQuit()) break;

    // With 5 initial samples out of 100 evaluations, numMain is 95: the probability is 1 at i = 1,
    // about 0.49 at i = 10 and 0 at i = 95.
    DDSNeighbour(group, best, DDSSelectionProbability(i, numMain), perturb, &cand);
    group->WriteParams(cand.data());
    m_pModel->Execute();
    const double f = m_pModel->GetObjFuncVal();
    m_CurIter++;

    if (f <= m_BestObjFunc) {
      m_BestObjFunc = f;
      DDSConfigureSpecial(group, f, &start.special);
      best = cand;
      DDSReportImprovement(m_pModel, best, e, f, m_MaxIter, &count);
      improved = true;
    } else {
      DDSConsoleRejected(&improved, &count);
    }
    DDSEndOfBudget(m_pModel, best, e, m_BestObjFunc, m_MaxIter);
  }

  // Passes the evaluations completed, not the budget, since a quit can end either loop early.
  DDSWriteOptimum(m_pModel, best, m_BestObjFunc, m_CurIter);
  WriteDDSStatus(100.0f, m_MaxIter, current, m_pModel->GetCounter());
  WriteAlgMetrics(this);
}

void DiscreteDDSAlgorithm::Calibrate() { CalibrateWithStats(this, m_pModel); }

void DiscreteDDSAlgorithm::WriteMetrics(FILE* file) {
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(
      file,
      "Algorithm                 : Discretely Dynamically-Dimensioned Search Algorithm (DDDS)\n");
  std::fprintf(file, "Desired Convergence Val   : N/A\n");
  std::fprintf(file, "Actual Convergence Val    : N/A\n");
  std::fprintf(file, "Max Generations           : %d\n", m_MaxIter);
  std::fprintf(file, "Actual Generations        : %d\n", m_MaxIter);
  std::fprintf(file, "Peterbation Value         : %lf\n", m_rVal);
  // Optimize does not reset this total, so a second search on the same object adds to it.
  std::fprintf(file, "Num. Discrete Corrections : %d\n", m_NumDiscreteCorrections);
  m_pModel->WriteMetrics(file);
  std::fprintf(file,
               "Algorithm successfully converged on a solution, however more runs may be needed\n");
}

void DiscreteDDSAlgorithm::WarmStart() { WarmStartFromRecord(m_pModel); }

void DiscreteDDS_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<DiscreteDDSAlgorithm>(); }
