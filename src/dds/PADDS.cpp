/*
 * Runs the serial multi-objective search and supplies the settings, perturbation and metrics
 * pieces it shares with the parallel one. Optimize spends its budget in three phases: the user's
 * sets, uniform random samples, then perturbations of an archived solution. In each phase a
 * candidate goes through F to the model and, unless it is dropped, into the archive. m_Select
 * carries over from one search step to the next how the solution to perturb is picked. Calc_Z has
 * to refresh the archive's weights after a change and before SelectFrom draws by them.
 */
#include "dds/PADDS.h"

#include <cfloat>
#include <cstdio>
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
#include "dds/DDSAlgorithm.h"
#include "model/ObjectiveFunction.h"
#include "parameters/InitialRows.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"
#include "run/ReportWriters.h"

namespace {
// Console progress codes: end of a phase, search, random samples, user sets.
constexpr int INNER_EVAL_DONE = -3;
constexpr int INNER_EVAL_SEARCH = -11;
constexpr int INNER_EVAL_RANDOM = -10;
constexpr int INNER_EVAL_USER = -13;

}  // namespace

// ---------------------------------------------------------------------------
// Pieces shared with the parallel search
// ---------------------------------------------------------------------------

KeywordTable PADDSSettings::Keywords(const char* section, PADDSSettings* s) {
  // The table keeps pointers into s, so s must still exist when the section is read.
  KeywordTable keywords(section);
  keywords.Real("PerturbationValue", &s->rVal)
      .Between(0.0, 1.0)
      .Int("MaxIterations", &s->maxIter)
      .AtLeast(1)
      .Choice<int>("SelectionMetric", &s->metric,
                   {{"random", SELECT_RANDOM},
                    {"crowdingdistance", SELECT_CROWDING},
                    {"estimatedhypervolumecontribution", SELECT_EST_HV}},
                   WordMatch::kEquals, SELECT_EXACT_HV);
  return keywords;
}

const SectionMarkers& PADDSSettings::Sections(bool parallel) {
  static const SectionMarkers serial = {{"BeginPADDSAlg", "EndPADDSAlg"},
                                        {"BeginPADDS", "EndPADDS"}};
  // ReadPADDSSettings stops at the first section it finds, so the parallel names stand first: an
  // input file holding both kinds of section gives the parallel search its own.
  static const SectionMarkers both = {{"BeginParallelPADDSAlg", "EndParallelPADDSAlg"},
                                      {"BeginParallelPADDS", "EndParallelPADDS"},
                                      {"BeginParaPADDSAlg", "EndParaPADDSAlg"},
                                      {"BeginParaPADDS", "EndParaPADDS"},
                                      {"BeginPADDSAlg", "EndPADDSAlg"},
                                      {"BeginPADDS", "EndPADDS"}};
  return parallel ? both : serial;
}

FILE* ReadPADDSSettings(const char* fileName, const SectionMarkers& sections,
                        PADDSSettings* settings) {
  *settings = PADDSSettings();
  FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) {
    LogError(ERR_FILE_IO, "Couldn't open PADDS config. file. Using Defaults");
    return nullptr;
  }
  for (const auto& section : sections) {
    const char* begin = section.first.c_str();
    // The table is built anew for each pair because it carries the begin marker. Sections after
    // the first one found are not read.
    if (PADDSSettings::Keywords(begin, settings)
            .ReadSection(file, fileName, begin, section.second.c_str())) {
      break;
    }
  }
  return file;
}

int PADDSNumObjectives(ModelABC* model, const char* program) {
  // Called without an output array and with a count of -1, just for the number of objectives it
  // returns.
  const int nF = model->GetObjFuncPtr()->CalcMultiObjFunc(nullptr, -1);
  if (nF < 1) {
    FatalAllF(ERR_BAD_ARGS,
              "%s needs an objective that gives one value per objective; the %s objective gives "
              "none (use gcop with one CostFunction per objective)",
              program, model->GetObjFuncStr());
  }
  return nF;
}

void WritePADDSMetrics(FILE* file, const ParetoArchive& archive, int maxIter, int curIter,
                       int numDVs, int seed, double rVal) {
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(
      file, "Algorithm               : PADDS - Pareto Archived Dynamically Dimensioned Search\n");
  std::fprintf(file, "Max Iterations          : %d\n", maxIter);
  std::fprintf(file, "Actual Iterations       : %d\n", curIter);
  std::fprintf(file, "Num Decision Variables  : %d\n", numDVs);
  std::fprintf(file, "Num Objectives          : %d\n", archive.m_NumObj);
  std::fprintf(file, "Random Seed             : %d\n", seed);
  std::fprintf(file, "Perturbation Value      : %lf\n", rVal);
  std::fprintf(file, "Non-Dominated Solutions : %d\n", archive.m_NumNonDom);
  std::fprintf(file, "Dominated Solutions     : %d\n", archive.m_NumDom);
  std::fprintf(file, "Selection Metric        : %s\n", SelectionMetricName(archive.m_SelectMetric));
}

void PADDSPerturb(ParetoArchive* archive, const std::vector<double>& x,
                  const std::vector<double>& lwr, const std::vector<double>& upr, double pn,
                  double r, double* cand) {
  const int np = static_cast<int>(x.size());
  // One draw is spent on a parameter even if it stays put, so reordering this loop or its calls
  // changes the random sequence of the whole run that follows.
  int moved = 0;
  for (int j = 0; j < np; j++) {
    cand[j] = x[j];
    if (UniformRandom() < pn) {
      cand[j] = archive->neigh_value_continuous(x[j], lwr[j], upr[j], r);
      moved++;
    }
  }
  // With ten parameters and pn = 0.1 nothing moves in about 35 of 100 calls (0.9 to the tenth
  // power). Without this step the model would then run x again unchanged.
  if (moved == 0) {
    // A draw of exactly 0 still names a parameter.
    const int j = DDSFallbackIndex(UniformRandom(), np);
    cand[j] = archive->neigh_value_continuous(x[j], lwr[j], upr[j], r);
  }
}

// One objective below DBL_MAX is enough to make the evaluation a result. An nF of 0 would give
// true; PADDSNumObjectives rules that out by ending runs with fewer than one objective.
bool IsStoppedEvaluation(const double* F, int nF) {
  for (int i = 0; i < nF; i++) {
    if (F[i] != DBL_MAX) return false;
  }
  return true;
}

std::string GetPADDSPnFileName() {
  const int rank = ProcessNumber();
  if (rank == 0) return "VorPADDSPn.txt";
  return "VorPADDSPn" + std::to_string(rank) + ".txt";
}

// Opens and closes the file on each call, so the trace can be followed during a run. If it cannot
// be opened the line is dropped and the search goes on.
void AppendPADDSPn(const std::string& name, int i, double pn) {
  if (FILE* trace = std::fopen(name.c_str(), "a")) {
    std::fprintf(trace, "%04d  %E\n", i, pn);
    std::fclose(trace);
  }
}

// ---------------------------------------------------------------------------
// PADDS
// ---------------------------------------------------------------------------

PADDS::PADDS(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  IncCtorCount();
}

PADDS::~PADDS() { Destroy(); }

void PADDS::Destroy() {
  // The destructor calls Destroy too; the flag keeps a second call from counting the object twice
  // in IncDtorCount.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  ClearArchive();
  m_pInitSets.clear();
  IncDtorCount();
}

void PADDS::InitFromFile(const char* fileName) {
  PADDSSettings settings;
  FILE* file = ReadPADDSSettings(fileName, PADDSSettings::Sections(false), &settings);
  // Copied before the test for a null file, so that an unreadable input file still replaces old
  // settings with the defaults.
  m_rVal = settings.rVal;
  m_MaxIter = settings.maxIter;
  m_SelectMetric = settings.metric;
  m_pInitSets.clear();
  m_NumInitSets = 0;
  if (file == nullptr) return;

  // ReadInitialRows takes the file name rather than the handle, so the handle is finished with
  // here.
  std::fclose(file);
  m_pInitSets = ReadInitialRows(m_pModel->GetParamGroupPtr(), fileName);
  m_NumInitSets = static_cast<int>(m_pInitSets.size());
}

// Both vectors of the node must already have their full length, as newNode gives them, because
// values are written through raw pointers.
void PADDS::F(ARCHIVE_STRUCT* a) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  group->WriteParams(a->X.data());
  // Integer kinds are rounded and bounds enforced on the way in: the archive
  // reports the set the model ran with.
  group->ReadParams(a->X.data());
  m_pModel->Execute(a->F.data(), a->nF);
}

void PADDS::Optimize() {
  InitFromFile(GetInFileName());
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = group->GetNumParams();
  const int nF = PADDSNumObjectives(m_pModel, "padds");
  m_NumDVs = np;
  m_NumObj = nF;
  m_UserSeed = GetRandomSeed();
  m_CurIter = 0;
  m_Select = 0;
  ClearArchive();

  WriteSetup(m_pModel, "PADDS - Pareto Archived Dynamically Dimensioned Search");
  WriteBanner(m_pModel, "gen   ", "trials remaining");

  const int nr = DDSNumInitSamples(m_MaxIter);
  std::vector<double> lwr(static_cast<size_t>(np)), upr(static_cast<size_t>(np));
  for (int j = 0; j < np; j++) {
    lwr[j] = group->GetParamPtr(j)->GetLwrBnd();
    upr[j] = group->GetParamPtr(j)->GetUprBnd();
  }

  // Whether the last evaluation's candidate entered the archive.
  bool entered = false;
  // Number of the last evaluation that ran, for the final status; 0 when none did.
  int last = 0;
  // Evaluation e of the candidate in node; false (the node freed) when a
  // stop kept the model from running.
  auto evaluate = [&](ARCHIVE_STRUCT* node, int e) {
    entered = false;
    m_CurIter++;
    WriteInnerEval(e, m_MaxIter, '.');
    F(node);
    // A stop can arrive while the model is running. If the objectives were still computed, the
    // evaluation counts and is kept; only one with nothing but DBL_MAX is taken back from
    // m_CurIter.
    if (IsQuit() && IsStoppedEvaluation(node->F.data(), nF)) {
      m_CurIter--;
      delete node;
      return false;
    }
    last = e;
    return true;
  };
  // The caller owns the returned node and must end it in one of three ways: evaluate frees it when
  // it returns false, file frees it after storing it, or the caller deletes it.
  auto newNode = [&](const double* x) {
    ARCHIVE_STRUCT* node = new ARCHIVE_STRUCT;
    node->X.assign(x, x + np);
    node->F.assign(static_cast<size_t>(nF), 0.0);
    node->nX = np;
    node->nF = nF;
    return node;
  };
  // Moves the node's vectors into the archive and frees the node, so it must not be read
  // afterwards. A result of 0 means the candidate entered the non-dominated set.
  auto file = [&](ARCHIVE_STRUCT* node) {
    const int result = UpdateArchive(std::move(node->X), std::move(node->F));
    delete node;
    return result;
  };

  WriteInnerEval(INNER_EVAL_USER, m_NumInitSets, '.');
  for (int i = 0; i < m_NumInitSets; i++) {
    if (IsQuit()) break;
    ARCHIVE_STRUCT* node = newNode(m_pInitSets[i].data());
    if (!evaluate(node, i + 1)) break;
    if (file(node) == 0) {
      entered = true;
      WriteInnerEval(INNER_EVAL_DONE, 0, '.');
      WriteMultiObjRecord(m_pModel, i + 1, m_pNonDom, m_MaxIter - (i + 1));
      if (i < m_NumInitSets - 1) WriteInnerEval(INNER_EVAL_USER, m_NumInitSets, '.');
    }
  }
  // After an accepted last evaluation the end of the phase has already been written, before its
  // record.
  if (!entered) WriteInnerEval(INNER_EVAL_DONE, 0, '.');

  WriteInnerEval(INNER_EVAL_RANDOM, nr, '.');
  std::vector<double> cand(static_cast<size_t>(np));
  for (int i = 1; i <= nr; i++) {
    if (IsQuit()) break;
    // Uniform between the bounds: with bounds 2 and 10, a draw of 0.25 gives 4.
    for (int j = 0; j < np; j++) cand[j] = lwr[j] + UniformRandom() * (upr[j] - lwr[j]);
    ARCHIVE_STRUCT* node = newNode(cand.data());
    const int e = m_NumInitSets + i;
    if (!evaluate(node, e)) break;
    if (file(node) == 0) {
      entered = true;
      WriteInnerEval(INNER_EVAL_DONE, 0, '.');
      WriteMultiObjRecord(m_pModel, e, m_pNonDom, m_MaxIter - e);
      if (i < nr) WriteInnerEval(INNER_EVAL_RANDOM, nr, '.');
    }
  }
  if (!entered) WriteInnerEval(INNER_EVAL_DONE, 0, '.');

  // What the first two phases leave of the budget: 100 iterations with 5 samples and 3 user sets
  // leave 92 steps. At zero or below the search loop does not run.
  const int N = m_MaxIter - nr - m_NumInitSets;
  // Needed before the loop: a first step that ends in status 2 without changing the archive is
  // followed by SelectFrom with no further refresh.
  Calc_Z(m_pNonDom);
  const std::string pnName = GetPADDSPnFileName();
  if (FILE* trace = std::fopen(pnName.c_str(), "w")) {
    std::fprintf(trace, "EVAL  Pn\n");
    std::fclose(trace);
  }
  WriteInnerEval(INNER_EVAL_SEARCH, N, '.');

  // With nothing archived (a stop before the first evaluation) there is no
  // solution to perturb.
  for (int k = 1; k <= N && m_pNonDom != nullptr; k++) {
    if (IsQuit()) break;
    // After -1 the solution is drawn by weight; otherwise the step starts from the one m_pNonDom
    // points to. c points into the archive, so it is only good until the next filing.
    ARCHIVE_STRUCT* c = (m_Select == -1) ? SelectFrom(m_pNonDom) : m_pNonDom;
    const double pn = DDSSelectionProbability(k, N);
    AppendPADDSPn(pnName, k, pn);
    PADDSPerturb(this, c->X, lwr, upr, pn, m_rVal, cand.data());
    ARCHIVE_STRUCT* node = newNode(cand.data());
    // Numbering goes on from the earlier phases: with 5 samples and 3 user sets, the first search
    // step is evaluation 9.
    const int e = nr + k + m_NumInitSets;
    if (!evaluate(node, e)) break;

    // This comparison has to come before filing, which empties node and may change the archive
    // that c belongs to.
    if (dominion_status(node, c) == 2) {
      // The next step draws its start by weight. No record is written in this branch, and entered
      // stays false even if the candidate is filed.
      m_Select = -1;
      if (file(node) == 0) Calc_Z(m_pNonDom);
    } else if (EqualsEveryMember(node->F)) {
      // A candidate whose objectives equal those of the whole archive is dropped, not filed, and
      // the next step starts from m_pNonDom again.
      m_Select = 0;
      delete node;
      Calc_Z(m_pNonDom);
    } else if (file(node) == 0) {
      entered = true;
      WriteInnerEval(INNER_EVAL_DONE, 0, '.');
      WriteMultiObjRecord(m_pModel, e, m_pNonDom, m_MaxIter - e);
      if (m_MaxIter - e > 0) WriteInnerEval(INNER_EVAL_SEARCH, 0, '.');
      // The roulette must never see the placeholder weight of a new member.
      Calc_Z(m_pNonDom);
    }
    WriteDDSStatus(static_cast<float>(e) * 100.0f / static_cast<float>(m_MaxIter), m_MaxIter, e, e);
  }

  // The last accepted candidate may have written its record already; otherwise the closing one is
  // written here with no trials remaining.
  if (!entered) {
    WriteInnerEval(INNER_EVAL_DONE, 0, '.');
    WriteMultiObjRecord(m_pModel, m_MaxIter, m_pNonDom, 0);
  }
  WriteMultiObjOptimal(m_pModel, m_pNonDom, m_pDom);
  if (m_CurIter == 0) WriteNoEvaluationNote();
  WriteDDSStatus(100.0f, m_MaxIter, last, m_pModel->GetCounter());
  WriteAlgMetrics(this);
}

void PADDS::Calibrate() { Optimize(); }

void PADDS::WriteMetrics(FILE* file) {
  WritePADDSMetrics(file, *this, m_MaxIter, m_CurIter, m_NumDVs, m_UserSeed, m_rVal);
  m_pModel->WriteMetrics(file);
}

void PADDS_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<PADDS>(); }
