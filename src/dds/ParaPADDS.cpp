#include "dds/ParaPADDS.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "dds/DDSAlgorithm.h"
#include "dds/PADDS.h"
#include "model/ParallelSchemes.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"
#include "run/ReportWriters.h"

namespace {
constexpr int INNER_EVAL_DONE = -3;
constexpr int INNER_EVAL_SEARCH = -11;
constexpr const char* kResultsFile = "c_results.txt";

}  // namespace

ParaPADDS::ParaPADDS(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  IncCtorCount();
}

ParaPADDS::~ParaPADDS() { Destroy(); }

void ParaPADDS::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  ClearArchive();
  m_pMsg.clear();
  IncDtorCount();
}

void ParaPADDS::InitFromFile(const char* fileName) {
  PADDSSettings settings;
  FILE* file = ReadPADDSSettings(fileName, PADDSSettings::Sections(true), &settings);
  if (file != nullptr) std::fclose(file);
  m_rVal = settings.rVal;
  m_MaxIter = settings.maxIter;
  m_SelectMetric = settings.metric;
}

void ParaPADDS::Optimize() {
  const bool inTurn = SynchReceives();
  InitFromFile(GetInFileName());
  const int np = m_pModel->GetParamGroupPtr()->GetNumParams();
  const int nF = PADDSNumObjectives(m_pModel, "parapadds");
  m_NumDVs = np;
  m_NumObj = nF;
  m_UserSeed = GetRandomSeed();
  m_NumProcs = NumProcesses();
  m_Rank = ProcessNumber();
  m_pMsg.assign(static_cast<size_t>(np + nF), 0.0);
  m_CurIter = 0;
  m_Select = 0;
  ClearArchive();

  WriteSetup(m_pModel, "ParaPADDS - Parallel Pareto Archived Dynamically Dimensioned Search");
  WriteBanner(m_pModel, "gen   ", "trials remaining");

  TaskFarm farm;
  // A task is a candidate with the objectives of the current solution; the
  // result the values evaluated with their objectives.
  farm.work = {np + nF};
  farm.resultSize = np + nF;
  farm.synchReceives = inTurn;
  bool entered = false;
  if (m_Rank == 0) {
    entered = MasterLoop(&farm);
  } else {
    WorkerLoop(&farm);
  }
  // Process 0's count takes in every process's runs before it reports them.
  m_pModel->Bookkeep(true);
  if (m_Rank == 0) WriteResults(entered);
}

void ParaPADDS::WorkerLoop(TaskFarm* farm) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = m_NumDVs;
  farm->evaluate = [&](std::vector<std::vector<double>>& work, double* result, bool) {
    std::copy(work[0].begin(), work[0].begin() + static_cast<long>(m_pMsg.size()), m_pMsg.begin());
    group->WriteParams(m_pMsg.data());
    // The master keeps the values the model ran with (integers rounded).
    group->ReadParams(m_pMsg.data());
    m_pModel->Execute(m_pMsg.data() + np, m_NumObj);
    std::copy(m_pMsg.begin(), m_pMsg.end(), result);
  };
  const int tasks = RunFarmWorker(*farm);
  std::printf("Proc %d : received termination signal\n", m_Rank);
  std::printf("Proc %d : handled %d tasks\n", m_Rank, tasks);
  std::fflush(stdout);
}

bool ParaPADDS::MasterLoop(TaskFarm* farm) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = m_NumDVs;
  const int nF = m_NumObj;
  const int W = m_NumProcs - 1;
  const int ni = std::max(static_cast<int>(0.005 * m_MaxIter), W);
  if (m_MaxIter < W) m_MaxIter += W;
  // Tasks 0 .. m_MaxIter.
  farm->budget = m_MaxIter + 1;
  std::vector<double> lwr(static_cast<size_t>(np)), upr(static_cast<size_t>(np));
  for (int j = 0; j < np; j++) {
    lwr[j] = group->GetParamPtr(j)->GetLwrBnd();
    upr[j] = group->GetParamPtr(j)->GetUprBnd();
  }

  const std::string pnName = GetPADDSPnFileName();
  if (FILE* trace = std::fopen(pnName.c_str(), "w")) {
    std::fprintf(trace, "EVAL  Pn\n");
    std::fclose(trace);
  }
  WriteInnerEval(INNER_EVAL_SEARCH, 0, '.');

  int e = 0;
  // The current solution chosen most recently (none before the first
  // search candidate), kept as a copy: filing may move its node.
  bool haveCurrent = false;
  ARCHIVE_STRUCT current;
  bool entered = false;
  bool weighed = false;

  farm->take = [&](int, const double* result, int) {
    const double* F = result + np;
    // A worker may meet the stop file before this process does: its
    // stopped evaluation is no result.
    if (IsStoppedEvaluation(F, nF) && IsQuit()) return true;
    e++;
    m_CurIter++;
    WriteInnerEval(e, m_MaxIter, '.');
    std::vector<double> X(result, result + np);
    std::vector<double> Fv(F, F + nF);
    ARCHIVE_STRUCT node;
    node.F = Fv;
    node.nF = nF;
    int filed = -1;
    if (e < ni || !haveCurrent) {
      // With a single worker the first search result answers an initial
      // sample before any current solution was chosen: filed as one.
      filed = UpdateArchive(std::move(X), std::move(Fv));
      entered = (filed == 0);
      if (entered) WriteMultiObjRecord(m_pModel, e, m_pNonDom, m_MaxIter - e);
    } else if (dominion_status(&node, &current) == 2) {
      m_Select = -1;
      filed = UpdateArchive(std::move(X), std::move(Fv));
      entered = (filed == 0);
    } else if (EqualsEveryMember(Fv)) {
      m_Select = 0;
      entered = false;
      Calc_Z(m_pNonDom);
    } else {
      filed = UpdateArchive(std::move(X), std::move(Fv));
      entered = (filed == 0);
      if (entered) {
        WriteInnerEval(INNER_EVAL_DONE, 0, '.');
        WriteMultiObjRecord(m_pModel, e, m_pNonDom, m_MaxIter - e);
        if (m_MaxIter - e > 0) WriteInnerEval(INNER_EVAL_SEARCH, 0, '.');
      }
    }
    // The roulette must never see the placeholder weight of a new member.
    if (filed == 0 && weighed) Calc_Z(m_pNonDom);
    return true;
  };

  farm->next = [&](int k, std::vector<std::vector<double>>& work) {
    if (k < ni || m_pNonDom == nullptr) {
      // An initial sample; the objective entries are left-overs the worker
      // overwrites.
      for (int j = 0; j < np; j++) m_pMsg[j] = lwr[j] + UniformRandom() * (upr[j] - lwr[j]);
    } else {
      if (e == ni) {
        Calc_Z(m_pNonDom);
        weighed = true;
      }
      const ARCHIVE_STRUCT* c = (m_Select == -1) ? SelectFrom(m_pNonDom) : m_pNonDom;
      current = *c;
      current.pNext = nullptr;
      haveCurrent = true;
      const int i = e - ni;
      double pn = 1.0;
      if (i > 2 * W) {
        pn = 1.0 - std::log(static_cast<double>(i - 2 * W)) /
                       std::log(static_cast<double>(m_MaxIter - 2 * W - ni));
      }
      AppendPADDSPn(pnName, i, pn);
      PADDSPerturb(this, current.X, lwr, upr, pn, m_rVal, m_pMsg.data());
      std::copy(current.F.begin(), current.F.end(), m_pMsg.begin() + np);
    }
    std::copy(m_pMsg.begin(), m_pMsg.end(), work[0].begin());
  };

  RunFarmMaster(*farm);
  return entered;
}

void ParaPADDS::WriteResults(bool entered) {
  if (!entered) WriteInnerEval(INNER_EVAL_DONE, 0, '.');
  WriteMultiObjOptimal(m_pModel, m_pNonDom, m_pDom);
  if (m_CurIter == 0) WriteNoEvaluationNote();
  WriteDDSStatus(100.0f, m_MaxIter, m_CurIter, m_pModel->GetCounter());
  WriteAlgMetrics(this);

  if (FILE* results = std::fopen(kResultsFile, "w")) {
    for (const ARCHIVE_STRUCT* a = m_pNonDom; a != nullptr; a = a->pNext) {
      for (int i = 0; i < a->nF; i++) {
        std::fprintf(results, (i + 1 < a->nF) ? "%E\t" : "%E\n", a->F[i]);
      }
    }
    std::fclose(results);
  } else {
    LogErrorF(ERR_FILE_IO, "Couldn't open %s, the final objectives are not written", kResultsFile);
  }
}

void ParaPADDS::Calibrate() { Optimize(); }

void ParaPADDS::WriteMetrics(FILE* file) {
  WritePADDSMetrics(file, *this, m_MaxIter, m_CurIter, m_NumDVs, m_UserSeed, m_rVal);
  m_pModel->WriteMetrics(file);
}

void PARA_PADDS_Program(int /*argc*/, char** /*argv*/) {
  // Refused before the model is built: a single process has no worker.
  RequireFarmWorkers("parapadds");
  RunAlgorithm<ParaPADDS>();
}
