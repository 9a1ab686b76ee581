#include "dds/DiscreteDDSAlgorithm.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/EntryPoints.h"
#include "core/Exception.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/ReportWriters.h"
#include "core/RunSettings.h"
#include "dds/DDSAlgorithm.h"
#include "model/Model.h"
#include "model/ModelABC.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"

DiscreteDDSAlgorithm::DiscreteDDSAlgorithm(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  m_UserSeed = GetRandomSeed();

  char* name = GetInFileName();
  FILE* file = std::fopen(name, "r");
  if (file == nullptr) FileOpenFailure("DDSAlgorithm::CTOR", name);
  bool found = ReadDDSSection(file, name, "BeginDiscreteDDSAlg", "EndDiscreteDDSAlg", &m_rVal,
                              &m_MaxIter, &m_UserSuppliedInit);
  std::fclose(file);
  if (!found) LogError(ERR_FILE_IO, "Using default DDS algorithm setup.");

  CheckDDSSettings(m_rVal, m_MaxIter);
  m_NumDiscreteCorrections = 0;
  IncCtorCount();
}

DiscreteDDSAlgorithm::~DiscreteDDSAlgorithm() { Destroy(); }

void DiscreteDDSAlgorithm::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  DestroyDDSStats(&m_pStats);
  IncDtorCount();
}

double DiscreteDDSAlgorithm::PerturbParam(const double& x, ParameterABC* p) {
  const double upr = p->GetUprBnd();
  const double lwr = p->GetLwrBnd();
  double v = x + (upr - lwr) * GaussRandom() * m_rVal;
  // trunc is the conversion toward zero, without the overflow of an int cast.
  if (std::trunc(v) == std::trunc(x)) {
    v = (x > v) ? v - 1.0 : v + 1.0;
    m_NumDiscreteCorrections++;
  }
  return DDSReflect(v, lwr, upr);
}

void DiscreteDDSAlgorithm::Optimize() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = group->GetNumParams();
  std::vector<double> best(static_cast<size_t>(np));
  std::vector<double> cand(static_cast<size_t>(np));
  // One spare element keeps data() valid for a group without special parameters.
  std::vector<double> special(static_cast<size_t>(group->GetNumSpecialParams()) + 1);
  for (int j = 0; j < np; j++) best[j] = cand[j] = group->GetParamPtr(j)->GetEstVal();

  WriteSetup(m_pModel, "Discrete-valued Dynamically Dimensioned Search Algorithm (DDDS)");
  WriteBanner(m_pModel, "trial    best fitness   ", " trials remaining");

  const bool warm = m_pModel->CheckWarmStart();
  int nInit;
  if (warm) {
    WarmStart();
    for (int j = 0; j < np; j++) cand[j] = group->GetParamPtr(j)->GetEstVal();
    nInit = 1;
  } else if (m_UserSuppliedInit) {
    nInit = 1;
  } else {
    nInit = DDSNumInitSamples(m_MaxIter);
  }
  const int numMain = m_MaxIter - nInit;
  if (numMain < 1) {
    LogError(ERR_FILE_IO, "DDSAlgorithm: # of Initialization samples >= Max # func evaluations");
    ExitProgram(1);
  }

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
    if (!warm && !m_UserSuppliedInit) {
      for (int j = 0; j < np; j++) {
        ParameterABC* p = group->GetParamPtr(j);
        const double lwr = p->GetLwrBnd();
        cand[j] = lwr + UniformRandom() * (p->GetUprBnd() - lwr);
      }
    }
    // The candidate is not read back: the best vector keeps the values as
    // proposed, before the group clamps or rounds them.
    group->WriteParams(cand.data());
    m_pModel->Execute();
    const double f = m_pModel->GetObjFuncVal();
    m_CurIter++;

    if (i == 1 || f <= m_BestObjFunc) {
      if (i > 1) DDSConsoleAccepted(&count);
      m_BestObjFunc = f;
      best = cand;
      WriteRecord(m_pModel, i, f, m_MaxIter - i);
      group->EnableSpecialParams();
      group->GetSpecialConstraints(special.data());
      group->ConfigureSpecialParams(f, special.data());
      improved = true;
    } else {
      DDSConsoleRejected(&improved, &count);
    }
  }

  for (int i = 1; i <= numMain; i++) {
    const int e = nInit + i;
    current = e;
    if (IsQuit()) break;

    // Not a number with a single main iteration: only the fallback moves.
    const double pn =
        1.0 - std::log(static_cast<double>(i)) / std::log(static_cast<double>(numMain));

    cand = best;
    int moved = 0;
    for (int j = 0; j < np; j++) {
      if (UniformRandom() < pn) {
        cand[j] = PerturbParam(best[j], group->GetParamPtr(j));
        moved++;
      }
    }
    if (moved == 0) {
      const int k = DDSFallbackIndex(UniformRandom(), np);
      cand[k] = PerturbParam(best[k], group->GetParamPtr(k));
    }

    group->WriteParams(cand.data());
    m_pModel->Execute();
    const double f = m_pModel->GetObjFuncVal();
    m_CurIter++;

    if (f <= m_BestObjFunc) {
      m_BestObjFunc = f;
      group->GetSpecialConstraints(special.data());
      group->ConfigureSpecialParams(f, special.data());
      best = cand;
      DDSConsoleAccepted(&count);
      group->WriteParams(best.data());
      WriteRecord(m_pModel, e, f, m_MaxIter - e);
      WriteDDSStatus(static_cast<float>(e) * 100.0f / static_cast<float>(m_MaxIter), m_MaxIter, e,
                     m_pModel->GetCounter());
      improved = true;
    } else {
      DDSConsoleRejected(&improved, &count);
    }

    if (e == m_MaxIter) {
      DDSConsoleComplete();
      group->WriteParams(best.data());
      WriteRecord(m_pModel, e, m_BestObjFunc, m_MaxIter - e);
    }
  }

  group->WriteParams(best.data());
  m_pModel->Execute();
  WriteOptimal(m_pModel, m_BestObjFunc);
  if (m_CurIter == 0) WriteDDSNoEvaluationNote();
  WriteDDSStatus(100.0f, m_MaxIter, current, m_pModel->GetCounter());
  WriteAlgMetrics(this);
}

void DiscreteDDSAlgorithm::Calibrate() { DDSCalibrate(this, m_pModel, &m_pStats); }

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
  std::fprintf(file, "Num. Discrete Corrections : %d\n", m_NumDiscreteCorrections);
  m_pModel->WriteMetrics(file);
  std::fprintf(file,
               "Algorithm successfully converged on a solution, however more runs may be needed\n");
}

void DiscreteDDSAlgorithm::WarmStart() { DDSWarmStart(m_pModel); }

void DiscreteDDS_Program(int /*argc*/, char** /*argv*/) {
  Model* model = new Model();
  MemCheck(model, __LINE__, "DiscreteDDSAlgorithm");
  DiscreteDDSAlgorithm* dds = new DiscreteDDSAlgorithm(model);
  MemCheck(dds, __LINE__, "DiscreteDDSAlgorithm");
  if (model->GetObjFuncId() == OBJ_FUNC_WSSE) {
    dds->Calibrate();
  } else {
    dds->Optimize();
  }
  delete dds;
  delete model;
}
