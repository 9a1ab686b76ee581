/*
 * Runs a single-objective search with process 0 as master and the other processes as workers. The
 * constructor reads the settings and fills a table of random numbers; Optimize sizes the messages
 * and enters MasterLoop or WorkerLoop. The master builds candidates from the best set so far and
 * sends them together with that set, its objective and its special constraints. A worker corrects
 * the candidate, runs the model and returns the values it really used, which the master keeps if
 * they are no worse. Both sides index the same task and result layouts, so a change to one must be
 * made in the other.
 */
#include "dds/PDDSAlgorithm.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/NumberText.h"
#include "core/Processes.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "model/ParallelSchemes.h"
#include "parameters/InitialRows.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"
#include "run/RegistryLookup.h"
#include "run/ReportWriters.h"

namespace {
constexpr const char* kStatusFile = "dds_status.out";
// Longest UseOpt word kept; a longer one is cut (and then behaves as "standard").
constexpr size_t kUseOptSize = 399;
// Longest parameter name kept for the status file.
constexpr size_t kNameSize = 99;
// Table entries per decision variable and evaluation of the budget.
constexpr long kTablePerEval = 10;

// Telescoping fraction of the process: every evaluation any parallel search
// of the process makes moves it on, and it is never reset.
double gFraction = 0.0;

// The file is reopened for each line, so it is up to date while the search runs. A file that
// cannot be opened is passed over.
void AppendLine(const char* name, const std::string& line) {
  if (FILE* file = std::fopen(name, "a")) {
    std::fputs(line.c_str(), file);
    std::fclose(file);
  }
}
}  // namespace

PDDSAlgorithm::PDDSAlgorithm(ModelABC* model) : DDSMembers(model) {
  RegisterAlgPtr(this);
  m_UserSeed = GetRandomSeed();
  char* name = GetInFileName();
  FILE* file = std::fopen(name, "r");
  if (file == nullptr) FileOpenFailure("PDDSAlgorithm::CTOR", name);
  // The settings must be read before InitDdsDataMembers, which sizes the random table from
  // m_MaxIter.
  ReadSection(file, name);
  std::fclose(file);
  ReadInitSets(name);
  InitDdsDataMembers();
  IncCtorCount();
}

PDDSAlgorithm::~PDDSAlgorithm() { Destroy(); }

const SectionMarkers& PDDSSettings::Sections() {
  // ReadSection stops at the first section found, so the parallel names come ahead of the serial
  // ones, which serve as a fallback.
  static const SectionMarkers markers = {{"BeginParallelDDSAlg", "EndParallelDDSAlg"},
                                         {"BeginParallelDDS", "EndParallelDDS"},
                                         {"BeginParaDDSAlg", "EndParaDDSAlg"},
                                         {"BeginParaDDS", "EndParaDDS"},
                                         {"BeginDDSAlg", "EndDDSAlg"},
                                         {"BeginDDS", "EndDDS"}};
  return markers;
}

// Fills two targets: the keywords common to the DDS searches go to dds, those of the parallel
// search to s. Both must outlive the table, which keeps pointers to them.
KeywordTable PDDSSettings::Keywords(const char* section, DDSMembers* dds, PDDSSettings* s) {
  KeywordTable keywords =
      DDSKeywords(section, &dds->m_rVal, &dds->m_MaxIter, &dds->m_UserSuppliedInit);
  keywords
      .Call(
          "UseOpt",
          [s](char* line) {
            // The word as given: the metrics report it.
            char word[TEXT_SIZE];
            FirstWordOf(TextAfterFirstWord(line), word, TEXT_SIZE);
            // A keyword without a word after it leaves the option as it was.
            if (word[0] != '\0') s->m_UseOpt = std::string(word).substr(0, kUseOptSize);
          },
          "text", "standard")
      // The selection probability of the "no-rand-num" option.
      .Real("AlphaValue", &s->m_Alpha)
      .Between(0.0, 1.0)
      // The factor a moved value takes under "no-rand-num".
      .Real("BetaValue", &s->m_Beta)
      .AnyValue()
      .Call(
          "EnableDebugging",
          [s](char* /*line*/) {
            s->m_bDebug = true;
            s->m_bDebugNeigh = true;
          },
          "flag");
  return keywords;
}

void PDDSAlgorithm::ReadSection(FILE* file, const char* name) {
  for (const auto& section : Sections()) {
    const char* begin = section.first.c_str();
    // This object is both the DDSMembers and the PDDSSettings to be filled, hence passed twice.
    if (Keywords(begin, this, this).ReadSection(file, name, begin, section.second.c_str())) return;
  }
  LogError(ERR_FILE_IO, "Using default PDDS algorithm setup.");
}

void PDDSAlgorithm::ReadInitSets(const char* name) {
  m_pInitSets = ReadInitialRows(m_pModel->GetParamGroupPtr(), name);
  m_NumInitSets = static_cast<int>(m_pInitSets.size());
}

void PDDSAlgorithm::InitDdsDataMembers() {
  m_Master = 0;
  m_Rank = ProcessNumber();
  m_NumProcs = NumProcesses();
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  num_dec = group->GetNumParams();
  m_RandIndex = 0;
  m_GaussIndex = 0;
  // MasterLoop multiplies each objective by this factor; 1.0 leaves it as it is.
  m_ToMax = 1.0;
  // The number of special constraints shifts the tail of the task. With three parameters and two
  // constraints the task has nine entries: 0 to 2 candidate, 3 best objective, 4 and 5
  // constraints, 6 to 8 best set.
  const int ns = group->GetNumSpecialParams();
  m_pNames.assign(static_cast<size_t>(num_dec), std::string());
  m_pLwr.assign(static_cast<size_t>(num_dec), 0.0);
  m_pUpr.assign(static_cast<size_t>(num_dec), 0.0);
  m_pSbest.assign(static_cast<size_t>(num_dec), 0.0);
  // Task: candidate, best objective, best special constraints, best set.
  m_pMsg.assign(static_cast<size_t>(2 * num_dec + ns + 1), 0.0);
  for (int j = 0; j < num_dec; j++) {
    ParameterABC* p = group->GetParamPtr(j);
    m_pNames[j] = std::string(p->GetName()).substr(0, kNameSize);
    m_pLwr[j] = p->GetLwrBnd();
    m_pUpr[j] = p->GetUprBnd();
    m_pSbest[j] = m_pMsg[j] = p->GetEstVal();
  }
  FillTable();
}

// Sized for the larger of m_MaxIter and the budget announced through CoverBudget: four parameters
// and 100 evaluations give 4000 entries. At least one entry is kept, since Table divides by the
// size. Filling draws once per entry and so moves the random generator on.
void PDDSAlgorithm::FillTable() {
  const long budget = std::max(m_MaxIter, m_TableBudget);
  const long size = std::max(1L, kTablePerEval * std::max(num_dec, 1) * budget);
  m_pRandTable.resize(static_cast<size_t>(size));
  for (double& entry : m_pRandTable) entry = random_number();
}

double PDDSAlgorithm::Table(long index) const {
  // Indices run past the end on long searches: they wrap around.
  const long size = static_cast<long>(m_pRandTable.size());
  // The second remainder also brings negative indices into range: with 4000 entries, 4003 reads
  // entry 3 and -1 reads entry 3999.
  return m_pRandTable[static_cast<size_t>(((index % size) + size) % size)];
}

void PDDSAlgorithm::DestroyDdsDataMembers() {
  m_pNames.clear();
  m_pRandTable.clear();
  m_pLwr.clear();
  m_pUpr.clear();
  m_pMsg.clear();
  m_pSbest.clear();
}

void PDDSAlgorithm::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_pInitSets.clear();
  DestroyDdsDataMembers();
  IncDtorCount();
}

// The generator is reseeded before the table is refilled, so that the table follows from the new
// seed.
void PDDSAlgorithm::ResetUserSeed(int seed) {
  m_UserSeed = seed;
  ResetRandomSeed(seed);
  FillTable();
}

// Only ever raises the figure, and takes effect at the next FillTable.
void PDDSAlgorithm::CoverBudget(int maxIter) { m_TableBudget = std::max(m_TableBudget, maxIter); }

double PDDSAlgorithm::random_number() { return SignedUniformRandom(); }

// Moves one value by the rule UseOpt names, then brings it back within the bounds with DDSReflect.
// A word other than the two tested here gives the normally distributed step. That step reads the
// table from m_GaussIndex on, separately from the indices SearchCandidate uses to decide which
// parameters move.
double PDDSAlgorithm::neigh_value(double x, double lwr, double upr, double r) {
  double v;
  if (m_UseOpt == "no-rand-num") {
    v = x * m_Beta;
  } else if (m_UseOpt == "try-int-solution") {
    // Toward zero, without the overflow of an int cast on very wide bounds.
    v = std::trunc(x);
  } else {
    long g = m_GaussIndex;
    double u1 = 0.0;
    double u2 = 0.0;
    double s = 0.0;
    // A table without a usable pair (a fixed-number file of zeros, say)
    // must not hang the search: after a full pass the step is zero.
    const long tries = static_cast<long>(m_pRandTable.size()) / 2 + 1;
    bool found = false;
    for (long t = 0; t < tries && !found; t++) {
      // Stretches table entries from the range 0 to 1 to the range -1 to 1, as the polar method
      // for normal numbers requires.
      u1 = 2.0 * Table(g) - 1.0;
      u2 = 2.0 * Table(g + 1) - 1.0;
      g += 2;
      s = u1 * u1 + u2 * u2;
      // The pair must lie inside the unit circle and off its centre: at s = 0 the logarithm and
      // the division below fail, and above 1 the root would be of a negative number.
      found = (s > 0.0 && s < 1.0);
    }
    const double h = Table(g);
    // Continues behind the entry just read for h. The remainder keeps the stored index within the
    // table, so it cannot grow past an int on long searches.
    m_GaussIndex = static_cast<int>((g + 1) % static_cast<long>(m_pRandTable.size()));
    double n = 0.0;
    // The pair yields two normal numbers and h picks one. Entries 0.8 and 0.5 give u1 = 0.6, u2 =
    // 0 and s = 0.36; with h below 0.5, n is about 1.43. For bounds 0 and 10 and r = 0.2 the value
    // then moves by about 2.86.
    if (found) n = ((h < 0.5) ? u1 : u2) * std::sqrt(-2.0 * std::log(s) / s);
    v = x + (upr - lwr) * r * n;
  }
  const double w = DDSReflect(v, lwr, upr);
  if (m_bDebugNeigh) std::printf("neigh_value = %f, index = %d\n", w, m_GaussIndex);
  return w;
}

// Overwrites x with the corrected values: first the telescoping toward best, then the model's own
// corrections, which work on the parameter group. That is why x is written to the group and read
// back afterwards.
void PDDSAlgorithm::MakeParameterCorrections(double* x, double* best, int n, double fraction) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  for (int i = 0; i < n; i++) {
    ParameterABC* p = group->GetParamPtr(i);
    x[i] = TelescopicCorrection(p->GetLwrBnd(), p->GetUprBnd(), best[i], fraction, x[i]);
  }
  group->WriteParams(x);
  m_pModel->PerformParameterCorrections();
  for (int i = 0; i < n; i++) x[i] = group->GetParamPtr(i)->GetEstVal();
}

// On return x holds the values the model ran with, which WorkerLoop sends back. m_pSbest must
// already hold the master's best set, since the corrections are centred on it.
double PDDSAlgorithm::obj_func(int n, double* x) {
  MakeParameterCorrections(x, m_pSbest.data(), n, gFraction);
  m_pModel->GetParamGroupPtr()->WriteParams(x);
  m_pModel->Execute();
  m_CurIter++;
  // Raised after the run, so a run sees the fraction of those before it: with a budget of 100, the
  // process's first run uses 0 and its second 0.01.
  gFraction += 1.0 / static_cast<double>(m_MaxIter);
  return m_pModel->GetObjFuncVal();
}

void PDDSAlgorithm::Optimize() {
  const bool warm = m_pModel->CheckWarmStart() && m_bWarmStartSearch;
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int ns = group->GetNumSpecialParams();
  TaskFarm farm;
  // Task and result lengths must agree on all processes. Three parameters and two special
  // constraints give a task of nine doubles and a result of six.
  farm.work = {static_cast<int>(m_pMsg.size())};
  // Result: objective, special constraints, the values evaluated.
  farm.resultSize = 1 + ns + num_dec;
  farm.synchReceives = SynchReceives();
  farm.budget = m_MaxIter;

  WriteSetup(m_pModel, "Parallel Dynamically Dimensioned Search Algorithm (PDDS)");
  WriteBanner(m_pModel, "trial    best fitness   ", " trials remaining");
  m_Master = 0;
  // A caller may have raised the budget since the table was filled.
  if (static_cast<long>(m_pRandTable.size()) <
      kTablePerEval * std::max(num_dec, 1) * static_cast<long>(m_MaxIter)) {
    FillTable();
  }
  int evaluations = 0;
  int current = 0;
  if (m_Rank == m_Master) {
    evaluations = MasterLoop(warm, &farm);
    // The step after the last result, unless the budget was spent.
    current = (m_NumProcs - 1) + evaluations + ((evaluations < m_MaxIter) ? 1 : 0);
  } else {
    WorkerLoop(&farm);
  }
  // Process 0's count takes in every process's runs before it reports them.
  m_pModel->Bookkeep(true);
  // The workers may leave only now, because Bookkeep above needs their counts as well.
  if (m_Rank != m_Master) return;
  DDSWriteOptimum(m_pModel, m_pSbest, m_Fbest, evaluations);
  m_pModel->SaveBest(0);
  WriteDDSStatus(100.0f, m_MaxIter, current, m_pModel->GetCounter());
  WriteAlgMetrics(this);
  if (m_bDebug) std::printf("DDS optimization is complete!\n");
}

void PDDSAlgorithm::WorkerLoop(TaskFarm* farm) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = num_dec;
  const int ns = group->GetNumSpecialParams();
  // The lambda refers to locals of this method, so farm->evaluate must not be called after
  // WorkerLoop returns.
  farm->evaluate = [&](std::vector<std::vector<double>>& work, double* result, bool first) {
    std::copy(work[0].begin(), work[0].begin() + static_cast<long>(m_pMsg.size()), m_pMsg.begin());
    // The special parameters take the master's best objective and constraints, so this has to come
    // before the model runs.
    group->ConfigureSpecialParams(m_pMsg[np], &m_pMsg[np + 1]);
    // The master's best set is the centre of the telescoping.
    std::copy(m_pMsg.begin() + np + 1 + ns, m_pMsg.begin() + 2 * np + 1 + ns, m_pSbest.begin());
    // Runs the model and replaces the candidate at the front of m_pMsg with the values used. The
    // constraints and the copy of the set below are only right after this call.
    result[0] = obj_func(np, m_pMsg.data());
    group->GetSpecialConstraints(result + 1);
    std::copy(m_pMsg.begin(), m_pMsg.begin() + np, result + 1 + ns);
    // Comes after the evaluation, so the one flagged as first runs before this call.
    if (first) group->EnableSpecialParams();
  };
  const int tasks = RunFarmWorker(*farm);
  std::printf("termination signal received by process %d\n", m_Rank);
  std::printf("slave %d handled %d tasks\n", m_Rank, tasks);
}

// Builds the candidate for step ngd by moving some parameters of the best set, and at least one.
// nf counts the fallback moves made so far and shifts the table indices of later steps.
void PDDSAlgorithm::SearchCandidate(int ngd, int numWorkers, int* nf, std::vector<double>* cand) {
  const int np = num_dec;
  double pn;
  const bool noRand = (m_UseOpt == "no-rand-num");
  if (noRand) {
    pn = m_Alpha;
  } else if (ngd <= 2 * numWorkers) {
    // The first two steps per worker move all parameters, provided the table entries are below 1.
    pn = 1.0;
  } else {
    // Falls with the logarithm of the step. With four workers and a budget of 108, step 9 gives 1,
    // step 18 gives 1 - log(10)/log(100) = 0.5, and step 108 gives 0.
    pn = 1.0 - std::log(static_cast<double>(ngd - 2 * numWorkers)) /
                   std::log(static_cast<double>(m_MaxIter - 2 * numWorkers));
  }
  if (m_bDebug && !noRand) std::printf("Pn = %e\n", pn);
  char line[64];
  std::snprintf(line, sizeof(line), "%04d  %E\n", ngd, pn);
  AppendLine(GetDDSPnFileName().c_str(), line);

  *cand = m_pSbest;
  if (m_bDebug) {
    std::printf("stest\n");
    for (double v : m_pSbest) std::printf("%E\n", v);
  }
  int moved = 0;
  for (int l = 0; l < np; l++) {
    // Each step has its own stretch of the table: with four parameters, step 10 and no fallback so
    // far, it reads entries 36 to 39.
    const long index = static_cast<long>(np) * (ngd - 1) + *nf + l;
    m_RandIndex = static_cast<int>(index);
    const double ranval = Table(index);
    if (m_bDebug) std::printf("eval , ranval, m_ngd = %d , %E, %ld\n", ngd, ranval, index);
    if (ranval < pn) {
      (*cand)[l] = neigh_value(m_pSbest[l], m_pLwr[l], m_pUpr[l], m_rVal);
      moved++;
    }
  }
  if (m_bDebug) std::printf("dvn_count=%d i=%d Pn=%E\n", moved, ngd, pn);
  if (moved == 0) {
    // The entry right after the stretch just read decides which parameter moves. Raising nf makes
    // the next step start behind it instead of using it again.
    const double ranval = Table(static_cast<long>(m_RandIndex) + 1);
    if (m_bDebug) std::printf("eval,ranval,m_ngd=%d, %E, %d\n", ngd, ranval, m_RandIndex + 1);
    (*nf)++;
    const int j = DDSFallbackIndex(ranval, np);
    (*cand)[j] = neigh_value(m_pSbest[j], m_pLwr[j], m_pUpr[j], m_rVal);
  }
}

// Installs the two callbacks, runs the farm and returns the number of results taken. The callbacks
// share this method's locals by reference, so they are valid only while it runs.
int PDDSAlgorithm::MasterLoop(bool warm, TaskFarm* farm) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = num_dec;
  const int ns = group->GetNumSpecialParams();
  const int numWorkers = m_NumProcs - 1;
  // One entry more than needed, so the vector is never empty; only the first ns are used.
  std::vector<double> bestSpecial(static_cast<size_t>(ns) + 1, 0.0);
  std::vector<double> cand(static_cast<size_t>(np));
  const std::string pnName = GetDDSPnFileName();
  if (FILE* trace = std::fopen(pnName.c_str(), "w")) {
    std::fprintf(trace, "EVAL  Pn\n");
    std::fclose(trace);
  }
  m_GaussIndex = 1;
  // Not 0: a search stopped before its first result must not report a
  // perfect objective, and the first result replaces it in any case.
  m_Fbest = DBL_MAX;
  int k = 0;
  int nf = 0;
  int iniFevals = 1;
  int count = 0;
  bool improved = false;

  farm->take = [&](int, const double* result, int d) {
    k++;
    // The search step at which this result came in.
    const int ngd = numWorkers + k;
    const double fvalue = result[0] * m_ToMax;
    if (m_bDebug) std::printf("fvalue = %E\n", result[0]);
    // An improvement ended the progress line with a record, so the next result opens a new one and
    // the count of rejected trials restarts.
    if (improved) {
      WriteInnerEval(-11, 0, '.');
      improved = false;
      count = 0;
    }
    // The first result is taken whatever its value. Later ties are taken too, which lets the best
    // set move across a region of equal objectives.
    if (k == 1 || fvalue <= m_Fbest) {
      m_Fbest = fvalue;
      std::copy(result + 1, result + 1 + ns, bestSpecial.begin());
      // The values the worker evaluated, not the candidate as proposed.
      std::copy(result + 1 + ns, result + 1 + ns + np, m_pSbest.begin());
      std::string line;
      char item[64];
      std::snprintf(item, sizeof(item), "%4d\t%E", k, m_ToMax * m_Fbest);
      line += item;
      for (double v : m_pSbest) {
        std::snprintf(item, sizeof(item), "\t%E", v);
        line += item;
      }
      AppendLine(kStatusFile, line + "\n");
      if (m_bDebug) std::printf("%4d\t%E\n", ngd, m_Fbest);
      if (k > 1) DDSConsoleAccepted(&count);
      improved = true;
      group->WriteParams(m_pSbest.data());
      WriteRecord(m_pModel, k, m_Fbest, m_MaxIter - k);
      // This process's own runs and the results of the workers so far.
      WriteDDSStatus(static_cast<float>(k) * 100.0f / static_cast<float>(m_MaxIter), m_MaxIter, ngd,
                     m_pModel->GetCounter() + k);
      m_pModel->SaveBest(d);
    } else {
      WriteInnerEval(++count, 0, '.');
      // When the last result is no improvement, the best set still gets a closing record. An
      // improving last result has written its own above, with no trials remaining.
      if (k >= m_MaxIter) {
        DDSConsoleComplete();
        group->WriteParams(m_pSbest.data());
        WriteRecord(m_pModel, k, m_Fbest, 0);
      }
    }
    return true;
  };

  farm->next = [&](int j, std::vector<std::vector<double>>& work) {
    // j counts from 0 and the search steps from 1. The call with j = 0 must come first, since it
    // sets iniFevals and starts the status file.
    const int ngd = j + 1;
    if (ngd == 1) {
      if (warm) {
        iniFevals = std::max(numWorkers, 1);
      } else if (m_UserSuppliedInit) {
        // User sets may be fewer than the workers; random samples then make up the difference, so
        // a worker's first task need not wait for a best set.
        iniFevals = std::max(m_NumInitSets, numWorkers);
      } else {
        // The largest of 5, half a percent of the budget and the number of workers: a budget of
        // 2100 with four workers gives 10, a budget of 100 with eight workers gives 8.
        iniFevals = std::max({5, static_cast<int>(0.005 * m_MaxIter), numWorkers});
      }
      std::string header = "STEP\tOBJ._FUNCTION";
      for (const std::string& n : m_pNames) {
        char item[128];
        std::snprintf(item, sizeof(item), "\t%-12s", n.c_str());
        header += item;
      }
      if (FILE* status = std::fopen(kStatusFile, "w")) {
        std::fprintf(status, "%s\n", header.c_str());
        std::fclose(status);
      }
      if (m_bDebug) {
        if (warm) {
          std::printf("Warm start detected.... \n");
        } else if (m_UserSuppliedInit) {
          std::printf("Evaluating user supplied initial solution.... \n");
        } else {
          std::printf("Sampling for initial DDS solution....   \n");
        }
        std::printf("ini_fevals, ileft = %d , %ld\n", iniFevals, static_cast<long>(m_MaxIter));
      }
    }

    if (ngd <= iniFevals) {
      if (m_bDebug) std::printf("i , ini_fevals = %d , %d\n", ngd, iniFevals);
      if (warm && ngd == 1) {
        // Leaves the recorded values in the parameter group, from where the next line collects
        // them.
        WarmStart();
        for (int l = 0; l < np; l++) cand[l] = group->GetParamPtr(l)->GetEstVal();
      } else if (m_UserSuppliedInit && !warm && ngd <= m_NumInitSets) {
        cand = m_pInitSets[ngd - 1];
      } else {
        for (int l = 0; l < np; l++)
          cand[l] = m_pLwr[l] + random_number() * (m_pUpr[l] - m_pLwr[l]);
      }
      if (m_bDebug && ngd == iniFevals) {
        std::printf("Done DDS initialization.\nDDS is running...\nStep\tFbest\n");
      }
    } else {
      SearchCandidate(ngd, numWorkers, &nf, &cand);
    }
    if (m_bDebug) {
      std::printf("num_dec = %d\nstest\n", np);
      for (double v : cand) std::printf("%E\n", v);
    }
    std::copy(cand.begin(), cand.end(), m_pMsg.begin());
    // DBL_MAX until the first result is in. The best figures are those known when the task is
    // packed; results arriving later do not reach a worker that is already running it.
    m_pMsg[np] = m_Fbest;
    std::copy(bestSpecial.begin(), bestSpecial.begin() + ns, m_pMsg.begin() + np + 1);
    // Before the first result the best set is the starting values.
    std::copy(m_pSbest.begin(), m_pSbest.end(), m_pMsg.begin() + np + 1 + ns);
    std::copy(m_pMsg.begin(), m_pMsg.end(), work[0].begin());
  };

  RunFarmMaster(*farm);
  return k;
}

void PDDSAlgorithm::Calibrate() { CalibrateWithStats(this, m_pModel); }

void PDDSAlgorithm::WriteMetrics(FILE* file) {
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(file,
               "Algorithm               : Parallel Dynamically-Dimensioned Search Algorithm "
               "(PDDS)\n");
  std::fprintf(file, "Desired Convergence Val : N/A\n");
  std::fprintf(file, "Actual Convergence Val  : N/A\n");
  std::fprintf(file, "Max Generations         : %d\n", m_MaxIter);
  std::fprintf(file, "Actual Generations      : %d\n", m_MaxIter);
  std::fprintf(file, "Peterbation Value       : %lf\n", m_rVal);
  std::fprintf(file, "Debug Statements        : %s\n", m_bDebug ? "enabled" : "disabled");
  std::fprintf(file, "Initial Solution        : %s\n",
               m_UserSuppliedInit ? "User Supplied" : "Randomly Generated");
  std::fprintf(file, "Special User Option     : %s\n", m_UseOpt.c_str());
  // SearchCandidate uses alpha and neigh_value uses beta under this option only.
  if (m_UseOpt == "no-rand-num") {
    std::fprintf(file, "Alpha Value             : %lf\n", m_Alpha);
    std::fprintf(file, "Beta Value              : %lf\n", m_Beta);
  } else {
    std::fprintf(file, "Alpha Value             : not used\n");
    std::fprintf(file, "Beta Value              : not used\n");
  }
  std::fprintf(file, "Number of Processors    : %d\n", m_NumProcs);
  m_pModel->WriteMetrics(file);
  std::fprintf(file,
               "Algorithm successfully converged on a solution, however more runs may be needed\n");
}

void PDDSAlgorithm::WarmStart() {
  WarmStartFromRecord(m_pModel);
  m_NumInitSets = 1;
}

void PDDS_Program(int /*argc*/, char** /*argv*/) {
  // Refused before the model is built: a single process has no worker.
  RequireFarmWorkers("paralleldds");
  RunAlgorithm<PDDSAlgorithm>();
}
