/*
 * Looks for the smallest objective by dynamically dimensioned search, and supplies the steps that
 * DDS kinds share. Optimize has BeginDDSSearch split the budget, runs the starting samples, and
 * spends the rest on neighbours of the best point, moving fewer parameters on average as the
 * budget runs out. Each candidate passes MakeParameterCorrections before the model runs, and one
 * no worse than the best replaces it. The best point is run once more at the end. Changing the
 * order or number of random draws changes the course of a seeded search.
 */
#include "dds/DDSAlgorithm.h"

#include <mpi.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/ProgramType.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"
#include "run/RegistryLookup.h"
#include "run/ReportWriters.h"

namespace {
// Codes of the console progress writer: end of a line of marks, and the
// announcement that the search goes on for a better solution.
constexpr int INNER_EVAL_DONE = -3;
constexpr int INNER_EVAL_DDS = -11;
}  // namespace

// ---------------------------------------------------------------------------
// Pieces shared by the DDS kinds
// ---------------------------------------------------------------------------

KeywordTable DDSKeywords(const char* section, double* rVal, int* maxIter, bool* userSuppliedInit) {
  // The perturbation value is a share of a parameter's range, as PerturbParam uses it, hence the
  // limits 0 and 1. The two start keywords set one flag in opposite directions.
  KeywordTable keywords(section);
  keywords.Real("PerturbationValue", rVal)
      .Between(0.0, 1.0)
      .OrRefuse("Bad Perturbation value specified for DDS Algorithm")
      .Int("MaxIterations", maxIter)
      .AtLeast(1)
      .OrRefuse("Maximum DDS Algorithm iterations must be >0")
      .Set("UseInitialParamValues", userSuppliedInit, true)
      .Set("UseRandomParamValues", userSuppliedInit, false);
  return keywords;
}

// The pairs are tried in this order and the first one found is used. The static table is built at
// the first call, so the reference stays valid.
const SectionMarkers& DDSSections() {
  static const SectionMarkers markers = {{"BeginDDSAlg", "EndDDSAlg"}, {"BeginDDS", "EndDDS"}};
  return markers;
}

const SectionMarkers& DiscreteDDSSections() {
  static const SectionMarkers markers = {{"BeginDiscreteDDSAlg", "EndDiscreteDDSAlg"}};
  return markers;
}

// Each marker pair gets a keyword table of its own that writes straight into dds. When no pair is
// found the result is false, and the caller decides whether to log it.
bool ReadDDSInput(DDSMembers* dds, const SectionMarkers& sections) {
  char* name = GetInFileName();
  FILE* file = std::fopen(name, "r");
  if (file == nullptr) FileOpenFailure("DDSAlgorithm::CTOR", name);
  bool found = false;
  for (const auto& section : sections) {
    const char* begin = section.first.c_str();
    found = DDSKeywords(begin, &dds->m_rVal, &dds->m_MaxIter, &dds->m_UserSuppliedInit)
                .ReadSection(file, name, begin, section.second.c_str());
    if (found) break;
  }
  std::fclose(file);
  return found;
}

// Half a percent of the budget, cut to a whole number, but at least 5: a budget of 900 gives 5 and
// one of 2500 gives 12.
int DDSNumInitSamples(int maxIter) {
  return std::max(5, static_cast<int>(0.005 * static_cast<double>(maxIter)));
}

// Maps a uniform draw to an index from 0 to n - 1; n must be at least 1. With n = 4, u = 0.3 gives
// ceil(1.2) = 2 and so index 1. A draw of exactly 0 would give -1 without the lower clamp.
int DDSFallbackIndex(double u, int n) {
  int k = static_cast<int>(std::ceil(u * static_cast<double>(n)));
  if (k < 1) k = 1;
  if (k > n) k = n;
  return k - 1;
}

// Mirrors a value at the bound it crossed; if the mirror image falls beyond the other bound, the
// crossed bound is returned. Within 0 to 10, -3 becomes 3 and -12 becomes 0, while 13 becomes 7
// and 25 becomes 10.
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

// The process number keeps parallel searches from writing to the same trace file.
std::string GetDDSPnFileName() {
  const int rank = ProcessNumber();
  if (rank == 0) return "VorDDSPn.txt";
  return "VorDDSPn" + std::to_string(rank) + ".txt";
}

void DDSConsoleAccepted(int* count) {
  WriteInnerEval(++(*count), 0, '.');
  WriteInnerEval(INNER_EVAL_DONE, 0, '.');
}

void DDSConsoleRejected(bool* improved, int* count) {
  // The first rejection after an improvement opens a new row of marks and restarts the count.
  // DDSConsoleAccepted leaves the count alone, so callers must set the flag when they accept a
  // point.
  if (*improved) {
    WriteInnerEval(INNER_EVAL_DDS, 0, '.');
    *improved = false;
    *count = 0;
  }
  WriteInnerEval(++(*count), 0, '.');
}

void DDSConsoleComplete() { WriteInnerEval(INNER_EVAL_DONE, 0, '.'); }

void WriteDDSStatus(float percent, int maxIter, int current, int runs) {
  WriteStatus(percent, maxIter, current, runs);
}

DDSStart BeginDDSSearch(AlgorithmABC* algorithm, const DDSMembers& dds, const char* title,
                        int randomInit) {
  ModelABC* model = dds.m_pModel;
  ParameterGroup* group = model->GetParamGroupPtr();
  const int np = group->GetNumParams();
  DDSStart start;
  start.best.resize(static_cast<size_t>(np));
  start.cand.resize(static_cast<size_t>(np));
  // The extra element gives data() real storage even when there are no special parameters.
  start.special.resize(static_cast<size_t>(group->GetNumSpecialParams()) + 1);
  for (int j = 0; j < np; j++) start.best[j] = start.cand[j] = group->GetParamPtr(j)->GetEstVal();

  WriteSetup(model, title);
  WriteBanner(model, "trial    best fitness   ", " trials remaining");

  // Both must agree: the model asks for a warm start for the whole run, while the member lets
  // DDS-AU refuse it to a single search.
  const bool warm = model->CheckWarmStart() && dds.m_bWarmStartSearch;
  if (warm) {
    algorithm->WarmStart();
    // WarmStart leaves its values in the parameter group, so the candidate is read again from
    // there.
    for (int j = 0; j < np; j++) start.cand[j] = group->GetParamPtr(j)->GetEstVal();
  }
  // A warm start or user values give a single starting point. With a budget of 70 and 5 random
  // samples, 65 evaluations are left for the main loop; with a single start, 69.
  start.randomSamples = !warm && !dds.m_UserSuppliedInit;
  start.nInit = start.randomSamples ? randomInit : 1;
  start.numMain = dds.m_MaxIter - start.nInit;
  if (start.numMain < 1) {
    FatalF(ERR_FILE_IO,
           "DDSAlgorithm: # of Initialization samples >= Max # func evaluations (MaxIterations "
           "|%d| leaves no run after %d starting run%s)",
           dds.m_MaxIter, start.nInit, (start.nInit == 1) ? "" : "s");
  }
  return start;
}

// Draws one number per parameter in group order. The group itself is not changed;
// MakeParameterCorrections writes the sample into it.
void DDSRandomSample(ParameterGroup* group, std::vector<double>* cand) {
  const int np = group->GetNumParams();
  for (int j = 0; j < np; j++) {
    ParameterABC* p = group->GetParamPtr(j);
    const double lwr = p->GetLwrBnd();
    (*cand)[j] = lwr + UniformRandom() * (p->GetUprBnd() - lwr);
  }
}

// Falls from 1 at i = 1, where all parameters are moved, to 0 at i = numMain. With numMain = 100,
// i = 10 gives 1 - 1/2 = 0.5, so the move from wide to local search happens early.
double DDSSelectionProbability(int i, int numMain) {
  return 1.0 - std::log(static_cast<double>(i)) / std::log(static_cast<double>(numMain));
}

// Starts from a fresh copy of best and perturbs best's values, so nothing of a rejected candidate
// carries over.
void DDSNeighbour(ParameterGroup* group, const std::vector<double>& best, double pn,
                  const std::function<double(const double&, ParameterABC*)>& perturb,
                  std::vector<double>* cand) {
  const int np = group->GetNumParams();
  *cand = best;
  int moved = 0;
  for (int j = 0; j < np; j++) {
    if (UniformRandom() < pn) {
      (*cand)[j] = perturb(best[j], group->GetParamPtr(j));
      moved++;
    }
  }
  // Late in the search pn nears 0 and often selects nothing. One parameter is then moved
  // regardless, as the model would otherwise be run again on the best point.
  if (moved == 0) {
    const int k = DDSFallbackIndex(UniformRandom(), np);
    (*cand)[k] = perturb(best[k], group->GetParamPtr(k));
  }
}

// The constraints are fetched into special first and handed back together with f, so the buffer
// must have room for all of them.
void DDSConfigureSpecial(ParameterGroup* group, double f, std::vector<double>* special) {
  group->GetSpecialConstraints(special->data());
  group->ConfigureSpecialParams(f, special->data());
}

void DDSReportImprovement(ModelABC* model, const std::vector<double>& best, int e, double f,
                          int maxIter, int* count) {
  DDSConsoleAccepted(count);
  model->GetParamGroupPtr()->WriteParams(best.data());
  WriteRecord(model, e, f, maxIter - e);
  WriteDDSStatus(static_cast<float>(e) * 100.0f / static_cast<float>(maxIter), maxIter, e,
                 model->GetCounter());
}

// Acts at the last evaluation alone. The group may then hold a rejected candidate, so the best
// point is written back before the record is made.
void DDSEndOfBudget(ModelABC* model, const std::vector<double>& best, int e, double bestObj,
                    int maxIter) {
  if (e != maxIter) return;
  DDSConsoleComplete();
  model->GetParamGroupPtr()->WriteParams(best.data());
  WriteRecord(model, e, bestObj, maxIter - e);
}

// The extra run, outside the budget, makes the best point the last one the model executed. With no
// evaluations done, best is still the initial estimate and a note says so.
void DDSWriteOptimum(ModelABC* model, const std::vector<double>& best, double bestObj,
                     int evaluations) {
  model->GetParamGroupPtr()->WriteParams(best.data());
  model->Execute();
  WriteOptimal(model, bestObj);
  if (evaluations == 0) WriteNoEvaluationNote();
}

// ---------------------------------------------------------------------------
// DDSAlgorithm
// ---------------------------------------------------------------------------

DDSAlgorithm::DDSAlgorithm(ModelABC* model) : DDSMembers(model) {
  RegisterAlgPtr(this);
  m_UserSeed = GetRandomSeed();
  ReadSection();
  IncCtorCount();
}

DDSAlgorithm::~DDSAlgorithm() { Destroy(); }

void DDSAlgorithm::ReadSection() {
  const bool found = ReadDDSInput(this, DDSSections());
  // DDS-AU sets its searches up itself, so a missing section is no news there.
  if (!found && GetProgramType() != PROG_DDSAU) {
    LogError(ERR_FILE_IO, "Using default DDS algorithm setup.");
  }
}

void DDSAlgorithm::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  IncDtorCount();
}

// Restarts the random stream as well as storing the seed, so numbers drawn afterwards follow from
// the seed given here.
void DDSAlgorithm::ResetUserSeed(int seed) {
  m_UserSeed = seed;
  ResetRandomSeed(seed);
}

// Real parameters take a normal step scaled by m_rVal times the range: with bounds 0 and 10 and
// m_rVal 0.2, a draw of 1.5 moves x by 3. Integers take a uniform step, here at most 2 either way
// before the corrections.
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
    // Steps off a bound go back inside: with x and the upper bound at 10, v = 10.4 keeps the
    // integer value, becomes 11.4 above, and ends as 9.
    if (std::trunc(v) > std::trunc(upr)) v = x - 1.0;
    if (std::trunc(v) < std::trunc(lwr)) v = x + 1.0;
  }
  return DDSReflect(v, lwr, upr);
}

// The candidate is first corrected relative to best, with fraction the share of the budget spent,
// then written to the group for the model's own corrections. These may change the values, so x is
// read back; otherwise the caller would store a point other than the one evaluated.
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
  // Unlike the discrete kind, a budget too small for the random samples
  // falls back to a single one.
  int randomInit = DDSNumInitSamples(m_MaxIter);
  // A budget of 5 asks for 5 samples, which would leave no main run; with one sample 4 remain. A
  // budget of 1 still ends in BeginDDSSearch's error.
  if (randomInit >= m_MaxIter) randomInit = 1;
  DDSStart start =
      BeginDDSSearch(this, *this, "Dynamically Dimensioned Search Algorithm (DDS)", randomInit);
  std::vector<double>& best = start.best;
  std::vector<double>& cand = start.cand;
  const int nInit = start.nInit;
  const int numMain = start.numMain;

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
    // Tested before each run, so a stop skips the remaining evaluations but still reaches the
    // final report.
    if (IsQuit()) break;
    if (start.randomSamples) DDSRandomSample(group, &cand);
    MakeParameterCorrections(cand.data(), best.data(), np, fraction);
    m_pModel->Execute();
    const double f = m_pModel->GetObjFuncVal();
    m_CurIter++;
    fraction += step;

    bool accept = false;
    // The first sample is accepted whatever its objective. Special parameters are enabled here
    // because DDSConfigureSpecial below needs an objective to work with.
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
      DDSConfigureSpecial(group, f, &start.special);
      improved = true;
    } else {
      DDSConsoleRejected(&improved, &count);
    }
  }

  const std::string pnName = GetDDSPnFileName();
  // Starts the trace afresh for each search. A trace that cannot be opened is left out and the
  // search goes on.
  if (FILE* trace = std::fopen(pnName.c_str(), "w")) {
    std::fprintf(trace, "EVAL  Pn\n");
    std::fclose(trace);
  }
  const auto perturb = [this](const double& x, ParameterABC* p) { return PerturbParam(x, p); };

  for (int i = 1; i <= numMain; i++) {
    // Evaluations are numbered on from the starting samples: with 5 of them the main loop runs
    // from 6 to m_MaxIter. The selection probability uses i instead, so it starts at 1 however
    // many samples came before.
    const int e = nInit + i;
    current = e;
    if (IsQuit()) break;

    const double pn = DDSSelectionProbability(i, numMain);
    // Opened and closed for each line, so the lines written so far survive if the run is cut.
    if (FILE* trace = std::fopen(pnName.c_str(), "a")) {
      std::fprintf(trace, "%04d  %E\n", i, pn);
      std::fclose(trace);
    }
    DDSNeighbour(group, best, pn, perturb, &cand);

    MakeParameterCorrections(cand.data(), best.data(), np, fraction);
    m_pModel->Execute();
    const double f = m_pModel->GetObjFuncVal();
    m_CurIter++;
    fraction += step;

    // An equal objective is accepted too, which lets the best point wander across a flat region.
    if (f <= m_BestObjFunc) {
      m_BestObjFunc = f;
      best = cand;
      DDSReportImprovement(m_pModel, best, e, f, m_MaxIter, &count);
      // Called before the next Execute, while the accepted point is still the last one run.
      m_pModel->SaveBest(0);
      DDSConfigureSpecial(group, f, &start.special);
      improved = true;
    } else {
      DDSConsoleRejected(&improved, &count);
    }
    DDSEndOfBudget(m_pModel, best, e, m_BestObjFunc, m_MaxIter);
  }

  // Also reached after a stop, with the best point found until then.
  DDSWriteOptimum(m_pModel, best, m_BestObjFunc, m_CurIter);
  m_pModel->SaveBest(0);
  WriteDDSStatus(100.0f, m_MaxIter, current, m_pModel->GetCounter());
  WriteAlgMetrics(this);
}

void DDSAlgorithm::Calibrate() { CalibrateWithStats(this, m_pModel); }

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

// Called from BeginDDSSearch, which then takes the starting candidate from the group.
void DDSAlgorithm::WarmStart() { WarmStartFromRecord(m_pModel); }

void DDS_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<DDSAlgorithm>(); }
