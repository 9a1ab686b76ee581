#include "dds/DDSAlgorithm.h"

#include <mpi.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/EntryPoints.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/ProgramType.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RegistryLookup.h"
#include "core/ReportWriters.h"
#include "core/RunSettings.h"
#include "core/WarmStart.h"
#include "model/Model.h"
#include "model/ModelABC.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "stats/StatsClass.h"

namespace {
// Codes of the console progress writer: end of a line of marks, and the
// announcement that the search goes on for a better solution.
constexpr int INNER_EVAL_DONE = -3;
constexpr int INNER_EVAL_DDS = -11;
}  // namespace

// ---------------------------------------------------------------------------
// Pieces shared by the DDS kinds
// ---------------------------------------------------------------------------

bool ReadDDSSection(FILE* file, const char* fileName, const char* begin, const char* end,
                    double* rVal, int* maxIter, bool* userSuppliedInit) {
  std::rewind(file);
  if (!CheckToken(file, begin)) return false;
  // The end marker must be there before any line of the section is taken.
  FindToken(file, end, fileName);
  std::rewind(file);
  FindToken(file, begin, fileName);

  char* line = GetNxtDataLine(file, fileName);
  while (std::strstr(line, end) == nullptr) {
    // The keyword itself is read into a buffer as long as the line, so a long
    // first word cannot overflow it.
    std::vector<char> word(std::strlen(line) + 1);
    if (std::strstr(line, "PerturbationValue") != nullptr) {
      std::sscanf(line, "%s %lf", word.data(), rVal);
    } else if (std::strstr(line, "MaxIterations") != nullptr) {
      std::sscanf(line, "%s %d", word.data(), maxIter);
    } else if (std::strstr(line, "UseInitialParamValues") != nullptr) {
      *userSuppliedInit = true;
    } else if (std::strstr(line, "UseRandomParamValues") != nullptr) {
      *userSuppliedInit = false;
    }
    line = GetNxtDataLine(file, fileName);
  }
  return true;
}

void CheckDDSSettings(double rVal, int maxIter) {
  if (rVal < 0.0 || rVal > 1.0) {
    LogError(ERR_FILE_IO, "Bad Perturbation value specified for DDS Algorithm");
    ExitProgram(1);
  }
  if (maxIter <= 0) {
    LogError(ERR_FILE_IO, "Maximum DDS Algorithm iterations must be >0");
    ExitProgram(1);
  }
}

int DDSNumInitSamples(int maxIter) {
  return std::max(5, static_cast<int>(0.005 * static_cast<double>(maxIter)));
}

int DDSFallbackIndex(double u, int n) {
  int k = static_cast<int>(std::ceil(u * static_cast<double>(n)));
  if (k < 1) k = 1;
  if (k > n) k = n;
  return k - 1;
}

double DDSReflect(double v, double lwr, double upr) {
  if (v < lwr) {
    double w = 2.0 * lwr - v;
    return (w > upr) ? lwr : w;
  }
  if (v > upr) {
    double w = 2.0 * upr - v;
    return (w < lwr) ? upr : w;
  }
  return v;
}

std::string GetDDSPnFileName() {
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  if (rank == 0) return "VorDDSPn.txt";
  return "VorDDSPn" + std::to_string(rank) + ".txt";
}

void DDSConsoleAccepted(int* count) {
  WriteInnerEval(++(*count), 0, '.');
  WriteInnerEval(INNER_EVAL_DONE, 0, '.');
}

void DDSConsoleRejected(bool* improved, int* count) {
  if (*improved) {
    WriteInnerEval(INNER_EVAL_DDS, 0, '.');
    *improved = false;
    *count = 0;
  }
  WriteInnerEval(++(*count), 0, '.');
}

void DDSConsoleComplete() { WriteInnerEval(INNER_EVAL_DONE, 0, '.'); }

void WriteDDSStatus(float percent, int maxIter, int current, int runs) {
  STATUS_STRUCT status;
  status.pct = percent;
  status.maxIter = maxIter;
  status.curIter = current;
  status.numRuns = runs;
  WriteStatus(&status);
}

void WriteDDSNoEvaluationNote() {
  const char* note =
      "No model evaluation was made: the search was stopped before its first evaluation.\n";
  if (FILE* report = std::fopen(GetReportFileName(), "a")) {
    std::fputs(note, report);
    std::fclose(report);
  }
  std::fputs(note, stdout);
}

void DDSWarmStart(ModelABC* model) {
  ParameterGroup* group = model->GetParamGroupPtr();
  const int np = group->GetNumParams();
  std::vector<double> values(static_cast<size_t>(np) + 1);
  int lastRun = SimpleWarmStart(np, values.data());
  group->WriteParams(values.data());
  // Only the file-based model numbers its record lines.
  if (Model* fileModel = dynamic_cast<Model*>(model)) fileModel->SetCounter(lastRun);
}

void DDSCalibrate(AlgorithmABC* algorithm, ModelABC* model, StatsClass** stats) {
  if (*stats == nullptr) {
    *stats = new StatsClass(model);
    MemCheck(*stats, __LINE__, "DDSAlgorithm");
    RegisterStatsPtr(*stats);
  }
  algorithm->Optimize();
  // Collective: every process enters it; the statistics describe process 0's
  // best point and only process 0 reports them.
  (*stats)->CalcStats();

  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  if (rank != 0) return;
  if (FILE* report = std::fopen("VorOutput0.txt", "a")) {
    (*stats)->WriteStats(report);
    std::fclose(report);
  }
  (*stats)->WriteStats(stdout);
}

void DestroyDDSStats(StatsClass** stats) {
  if (*stats == nullptr) return;
  UnregisterStatsPtr(*stats);
  (*stats)->Destroy();
  delete *stats;
  *stats = nullptr;
}

// ---------------------------------------------------------------------------
// DDSAlgorithm
// ---------------------------------------------------------------------------

DDSAlgorithm::DDSAlgorithm(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  m_UserSeed = GetRandomSeed();
  ReadSection();
  CheckDDSSettings(m_rVal, m_MaxIter);
  IncCtorCount();
}

DDSAlgorithm::~DDSAlgorithm() { Destroy(); }

void DDSAlgorithm::ReadSection() {
  char* name = GetInFileName();
  FILE* file = std::fopen(name, "r");
  if (file == nullptr) FileOpenFailure("DDSAlgorithm::CTOR", name);

  bool found;
  if (CheckToken(file, "BeginDDSAlg")) {
    found = ReadDDSSection(file, name, "BeginDDSAlg", "EndDDSAlg", &m_rVal, &m_MaxIter,
                           &m_UserSuppliedInit);
  } else {
    found =
        ReadDDSSection(file, name, "BeginDDS", "EndDDS", &m_rVal, &m_MaxIter, &m_UserSuppliedInit);
  }
  std::fclose(file);

  // DDS-AU sets its searches up itself, so a missing section is no news there.
  if (!found && GetProgramType() != DDSAU_PROGRAM_TYPE) {
    LogError(ERR_FILE_IO, "Using default DDS algorithm setup.");
  }
}

void DDSAlgorithm::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  DestroyDDSStats(&m_pStats);
  IncDtorCount();
}

void DDSAlgorithm::ResetUserSeed(int seed) {
  m_UserSeed = seed;
  ResetRandomSeed(seed);
}

double DDSAlgorithm::PerturbParam(const double& x, ParameterABC* p) {
  const double upr = p->GetUprBnd();
  const double lwr = p->GetLwrBnd();
  double v;
  if (std::strcmp(p->GetType(), "integer") != 0) {
    v = x + m_rVal * (upr - lwr) * GaussRandom();
  } else {
    v = x + m_rVal * (upr - lwr) * (2.0 * UniformRandom() - 1.0);
    // A move must change the integer value. trunc is the conversion toward
    // zero, without the overflow of an int cast on very wide bounds.
    if (std::trunc(v) == std::trunc(x)) v = (x > v) ? v - 1.0 : v + 1.0;
    if (std::trunc(v) > std::trunc(upr)) v = x - 1.0;
    if (std::trunc(v) < std::trunc(lwr)) v = x + 1.0;
  }
  return DDSReflect(v, lwr, upr);
}

void DDSAlgorithm::MakeParameterCorrections(double* x, double* best, int n, double fraction) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  for (int i = 0; i < n; i++) {
    ParameterABC* p = group->GetParamPtr(i);
    x[i] = TelescopicCorrection(p->GetLwrBnd(), p->GetUprBnd(), best[i], fraction, x[i]);
  }
  group->WriteParams(x);
  m_pModel->PerformParameterCorrections();
  for (int i = 0; i < n; i++) x[i] = group->GetParamPtr(i)->GetEstVal();
}

void DDSAlgorithm::Optimize() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = group->GetNumParams();
  std::vector<double> best(static_cast<size_t>(np));
  std::vector<double> cand(static_cast<size_t>(np));
  // One spare element keeps data() valid for a group without special parameters.
  std::vector<double> special(static_cast<size_t>(group->GetNumSpecialParams()) + 1);
  for (int j = 0; j < np; j++) best[j] = cand[j] = group->GetParamPtr(j)->GetEstVal();

  WriteSetup(m_pModel, "Dynamically Dimensioned Search Algorithm (DDS)");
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
    if (nInit >= m_MaxIter) nInit = 1;
  }
  const int numMain = m_MaxIter - nInit;
  if (numMain < 1) {
    LogError(ERR_FILE_IO, "DDSAlgorithm: # of Initialization samples >= Max # func evaluations");
    ExitProgram(1);
  }

  m_CurIter = 0;
  double fraction = 0.0;
  const double step = 1.0 / static_cast<double>(m_MaxIter);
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
    MakeParameterCorrections(cand.data(), best.data(), np, fraction);
    m_pModel->Execute();
    const double f = m_pModel->GetObjFuncVal();
    m_CurIter++;
    fraction += step;

    bool accept = false;
    if (i == 1) {
      group->EnableSpecialParams();
      accept = true;
    } else if (f <= m_BestObjFunc) {
      DDSConsoleAccepted(&count);
      accept = true;
    }
    if (accept) {
      m_BestObjFunc = f;
      best = cand;
      WriteRecord(m_pModel, i, f, m_MaxIter - i);
      m_pModel->SaveBest(0);
      group->GetSpecialConstraints(special.data());
      group->ConfigureSpecialParams(f, special.data());
      improved = true;
    } else {
      DDSConsoleRejected(&improved, &count);
    }
  }

  const std::string pnName = GetDDSPnFileName();
  if (FILE* trace = std::fopen(pnName.c_str(), "w")) {
    std::fprintf(trace, "EVAL  Pn\n");
    std::fclose(trace);
  }

  for (int i = 1; i <= numMain; i++) {
    const int e = nInit + i;
    current = e;
    if (IsQuit()) break;

    // With a single main iteration this is 1 - 0/0, not a number: no
    // parameter passes the test and the fallback moves one.
    const double pn =
        1.0 - std::log(static_cast<double>(i)) / std::log(static_cast<double>(numMain));
    if (FILE* trace = std::fopen(pnName.c_str(), "a")) {
      std::fprintf(trace, "%04d  %E\n", i, pn);
      std::fclose(trace);
    }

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

    MakeParameterCorrections(cand.data(), best.data(), np, fraction);
    m_pModel->Execute();
    const double f = m_pModel->GetObjFuncVal();
    m_CurIter++;
    fraction += step;

    if (f <= m_BestObjFunc) {
      m_BestObjFunc = f;
      best = cand;
      DDSConsoleAccepted(&count);
      group->WriteParams(best.data());
      WriteRecord(m_pModel, e, f, m_MaxIter - e);
      WriteDDSStatus(static_cast<float>(e) * 100.0f / static_cast<float>(m_MaxIter), m_MaxIter, e,
                     m_pModel->GetCounter());
      m_pModel->SaveBest(0);
      group->GetSpecialConstraints(special.data());
      group->ConfigureSpecialParams(f, special.data());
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
  m_pModel->SaveBest(0);
  WriteDDSStatus(100.0f, m_MaxIter, current, m_pModel->GetCounter());
  WriteAlgMetrics(this);
}

void DDSAlgorithm::Calibrate() { DDSCalibrate(this, m_pModel, &m_pStats); }

void DDSAlgorithm::WriteMetrics(FILE* file) {
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(file, "Algorithm               : Dynamically-Dimensioned Search Algorithm (DDS)\n");
  std::fprintf(file, "Desired Convergence Val : N/A\n");
  std::fprintf(file, "Actual Convergence Val  : N/A\n");
  std::fprintf(file, "Max Generations         : %d\n", m_MaxIter);
  std::fprintf(file, "Actual Generations      : %d\n", m_MaxIter);
  std::fprintf(file, "Peterbation Value       : %lf\n", m_rVal);
  m_pModel->WriteMetrics(file);
  std::fprintf(file,
               "Algorithm successfully converged on a solution, however more runs may be needed\n");
}

void DDSAlgorithm::WarmStart() { DDSWarmStart(m_pModel); }

void DDS_Program(int /*argc*/, char** /*argv*/) {
  Model* model = new Model();
  MemCheck(model, __LINE__, "DDSAlgorithm");
  DDSAlgorithm* dds = new DDSAlgorithm(model);
  MemCheck(dds, __LINE__, "DDSAlgorithm");
  if (model->GetObjFuncId() == OBJ_FUNC_WSSE) {
    dds->Calibrate();
  } else {
    dds->Optimize();
  }
  delete dds;
  delete model;
}
