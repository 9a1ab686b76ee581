/*
 * Samples parameter sets at random and sorts them by dominance into two linked lists. Optimize
 * reads the settings, then for each sample draws a vector, runs the model for all objectives and
 * passes both to UpdateArchive, which may also move older samples from the non-dominated list to
 * the dominated one. The object owns the nodes of both lists until Destroy frees them, and the
 * report writers are handed the list heads. Samples do not influence later draws; the archives are
 * a record, not a guide.
 */
#include "sampling/SMOOTH.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdio>
#include <vector>

#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/ProgressWriters.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "model/ObjectiveFunction.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "sampling/SamplingSteps.h"

namespace {
constexpr const char* kSmoothName = "SMOOTH - Simple Multi-Objective Optimization Test Heuristic";

// a is nowhere worse than b.
bool WeaklyDominates(const std::vector<double>& a, const std::vector<double>& b) {
  // Smaller is better. Equal vectors dominate each other, which UpdateArchive relies on to replace
  // duplicates; b must have at least as many entries as a.
  for (size_t k = 0; k < a.size(); k++) {
    if (a[k] > b[k]) return false;
  }
  return true;
}
}  // namespace

SMOOTH::SMOOTH(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  IncCtorCount();
}

SMOOTH::~SMOOTH() { Destroy(); }

void SMOOTH::FreeList(ARCHIVE_STRUCT** head) {
  while (*head != nullptr) {
    // The link is read before the node holding it is deleted. The head ends up null, so freeing a
    // list twice does no harm.
    ARCHIVE_STRUCT* next = (*head)->pNext;
    delete *head;
    *head = next;
  }
}

void SMOOTH::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  FreeList(&m_pNonDom);
  FreeList(&m_pDom);
  m_NumNonDom = 0;
  m_NumDom = 0;
  IncDtorCount();
}

const SectionMarkers& SMOOTHSettings::Sections() {
  static const SectionMarkers markers = {{"BeginSMOOTH", "EndSMOOTH"}};
  return markers;
}

KeywordTable SMOOTHSettings::Keywords(SMOOTHSettings* s) {
  KeywordTable keywords(Sections()[0].first);
  keywords.Int("SamplesPerIter", &s->m_SamplesPerIter)
      .AtLeast(1)
      // No iteration reports the empty archives.
      .Int("NumIterations", &s->m_NumIterations)
      .AtLeast(0);
  return keywords;
}

void SMOOTH::InitFromFile(const char* fileName) {
  FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) {
    LogError(ERR_FILE_IO, "Couldn't open SMOOTH config. file. Using Defaults");
    return;
  }
  Keywords(this).ReadSection(file, fileName, Sections()[0].first.c_str(),
                             Sections()[0].second.c_str());
  std::fclose(file);
}

// Takes one pass over the non-dominated list, moving out members that F matches or beats, then
// files the new sample. With members (1,4) and (3,2), a new (2,2) displaces (3,2), coexists with
// (1,4) and joins them, while (3,5) would be filed as dominated. The node made here belongs to
// whichever list it lands in.
int SMOOTH::UpdateArchive(const std::vector<double>& X, const std::vector<double>& F) {
  ARCHIVE_STRUCT* s = new ARCHIVE_STRUCT;
  s->X = X;
  s->F = F;
  s->nX = static_cast<int>(X.size());
  s->nF = static_cast<int>(F.size());

  if (m_NumNonDom == 0 && m_NumDom == 0) {
    FreeList(&m_pDom);
    m_pNonDom = s;
    m_NumNonDom = 1;
    return 0;
  }

  bool dominated = false;
  ARCHIVE_STRUCT* prev = nullptr;
  ARCHIVE_STRUCT* m = m_pNonDom;
  while (m != nullptr) {
    // Saved first, because moving m to the other list overwrites its link.
    ARCHIVE_STRUCT* next = m->pNext;
    if (WeaklyDominates(F, m->F)) {
      // An equal member is replaced as well: it moves to the dominated list.
      if (prev == nullptr) {
        m_pNonDom = next;
      } else {
        prev->pNext = next;
      }
      // prev stays where it is after a removal, since its link now points at next and the
      // following member may have to go as well.
      m->pNext = m_pDom;
      m_pDom = m;
      m_NumNonDom--;
      m_NumDom++;
    } else {
      // No early exit is needed: members do not dominate one another, so, barring objectives that
      // are not numbers, a sample dominated by one member cannot have displaced another.
      if (WeaklyDominates(m->F, F)) dominated = true;
      prev = m;
    }
    m = next;
  }

  if (dominated) {
    s->pNext = m_pDom;
    m_pDom = s;
    m_NumDom++;
    return 1;
  }
  s->pNext = m_pNonDom;
  m_pNonDom = s;
  m_NumNonDom++;
  return 0;
}

void SMOOTH::Optimize() {
  InitFromFile(GetInFileName());
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int n = group->GetNumParams();
  // Called without an array, the objective function just gives the number of objectives, which
  // sizes F for each run.
  const int nF = m_pModel->GetObjFuncPtr()->CalcMultiObjFunc(nullptr, -1);

  WriteSetup(m_pModel, kSmoothName);
  WriteBanner(m_pModel, "gen   ", "Convergence Value");

  STATUS_STRUCT status{0.0f, m_NumIterations, 0, 0};
  for (int i = 1; i <= m_NumIterations; i++) {
    if (StopRequested()) break;
    m_CurIter = i;
    WriteInnerEval(-10, m_SamplesPerIter, '.');
    for (int j = 1; j <= m_SamplesPerIter; j++) {
      std::vector<double> X(static_cast<size_t>(n));
      std::vector<double> F(static_cast<size_t>(nF));
      for (int k = 0; k < n; k++) {
        ParameterABC* p = group->GetParamPtr(k);
        const double lower = p->GetLwrBnd();
        X[k] = lower + (p->GetUprBnd() - lower) * SignedUniformRandom();
      }
      // A run a stop kept from happening (also one interrupted) returns the
      // largest double for every objective: no sample for the archives.
      if (IsQuit()) continue;
      group->WriteParams(X.data());
      m_pModel->Execute(F.data(), nF);
      // Both tests are needed: a run that finished before the stop has real objectives and is
      // still filed, and without a stop a sample at the largest double is filed like the rest.
      if (IsQuit() && std::all_of(F.begin(), F.end(), [](double f) { return f >= DBL_MAX; }))
        continue;
      const int filed = UpdateArchive(X, F);
      WriteInnerEval(j, m_SamplesPerIter, (filed == 0) ? '+' : '-');
    }
    WriteInnerEval(-3, 0, '.');
    // The loop body runs only with at least one iteration, so the division by m_NumIterations
    // cannot be by zero.
    status.pct = static_cast<float>(i) * 100.0f / static_cast<float>(m_NumIterations);
    status.curIter = i;
    // The runs planned so far; a count beyond an int is shown as the largest one.
    status.numRuns = static_cast<int>(
        std::min<long long>(static_cast<long long>(m_SamplesPerIter) * i, INT_MAX));
    WriteMultiObjRecord(m_pModel, i, m_pNonDom, status.pct);
    WriteStatus(&status);
  }

  WriteMultiObjOptimal(m_pModel, m_pNonDom, m_pDom);
  // The final status replaces the planned number of runs with the model's own counter, which
  // differs when a stop cut the search short.
  status.numRuns = m_pModel->GetCounter();
  WriteStatus(&status);
  WriteAlgMetrics(this);
}

void SMOOTH::WriteMetrics(FILE* file) {
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(file, "Algorithm               : %s\n", kSmoothName);
  std::fprintf(file, "Max Iterations          : %d\n", m_NumIterations);
  std::fprintf(file, "Actual Iterations       : %d\n", m_CurIter);
  std::fprintf(file, "Samples per Iteration   : %d\n", m_SamplesPerIter);
  std::fprintf(file, "Non-Dominated Solutions : %d\n", m_NumNonDom);
  std::fprintf(file, "Dominated Solutions     : %d\n", m_NumDom);
  std::fprintf(file, "Sampling Method         : Uniform Random\n");
  m_pModel->WriteMetrics(file);
}
