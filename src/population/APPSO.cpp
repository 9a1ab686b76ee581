/*
 * Runs a particle swarm whose model evaluations are farmed out to several processes. Process 0
 * alone builds, moves and ranks the particles, while the other processes enter the same passes
 * with blank candidates and receive tasks. Each generation moves the swarm, evaluates it through
 * the farm, lowers the inertia and updates the bests, after which the record and progress are
 * written. Every process must make the same sequence of evaluation and bookkeeping calls, so the
 * loop is shared and only the swarm work is restricted to process 0.
 */
#include "population/APPSO.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/RandomNumbers.h"
#include "core/RunSettings.h"
#include "core/SettingSizes.h"
#include "model/Model.h"
#include "model/ParallelSchemes.h"
#include "parameters/InitialRows.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"
#include "run/RegistryLookup.h"
#include "run/ReportWriters.h"
#include "stats/StatUtility.h"

namespace {
constexpr int INNER_EVAL_SWARM = -5;
}  // namespace

APPSO::APPSO(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  IncCtorCount();
}

APPSO::~APPSO() { Destroy(); }

// Guarded by m_bDestroyed, so an explicit call followed by the destructor raises the destructor
// count once.
void APPSO::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Swarm.clear();
  m_Rows.clear();
  m_SwarmSize = 0;
  m_BestIdx = 0;
  IncDtorCount();
}

const SectionMarkers& APPSOSettings::Sections() {
  static const SectionMarkers markers = {{"BeginAPPSO", "EndAPPSO"}};
  return markers;
}

// The table is given the addresses of the fields of s, so reading a section writes straight into
// the settings; s must outlive the table.
KeywordTable APPSOSettings::Keywords(APPSOSettings* s) {
  KeywordTable keywords(Sections()[0].first);
  AddSwarmKeywords(keywords, &s->m_SwarmSize, &s->m_MaxGens, s->m_Fly);
  return keywords;
}

void APPSO::InitFromFile() {
  const char* name = GetInFileName();
  FILE* file = std::fopen(name, "r");
  if (file == nullptr) {
    // A missing file is logged but does not end the run: the settings keep the values they already
    // had and no initial rows are read.
    LogErrorF(ERR_FILE_IO, "Couldn't open APPSO config. file. Using Defaults");
  } else {
    Keywords(this).ReadSection(file, name, Sections()[0].first.c_str(),
                               Sections()[0].second.c_str());
    std::fclose(file);
    m_Rows = ReadInitialRows(m_pModel->GetParamGroupPtr());
  }
  // Only process 0 keeps the swarm; every process learns whether it fits.
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = group->GetNumParams();
  const size_t ns = static_cast<size_t>(group->GetNumSpecialParams()) + 1;
  AllocateOrEnd(
      "a swarm of " + std::to_string(m_SwarmSize) + " particles (SwarmSize)",
      [&] {
        if (ProcessNumber() == 0) {
          m_Swarm.assign(static_cast<size_t>(m_SwarmSize), NewSwarmParticle(np, ns));
        }
      },
      [this] { std::vector<ParticleStruct>().swap(m_Swarm); });
}

void APPSO::WarmStart() { WarmStartSwarm(m_pModel, m_Swarm[0]); }

// Later sources overwrite earlier ones: random positions first, then initial rows, then the warm
// start, then extracted values. The last two both go to particle 0, so extracted values win there.
void APPSO::BuildSwarm() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = group->GetNumParams();
  // The particles were sized when the settings were read, at rest and with
  // defined values before the first pass, so that the special parameters
  // configured in it see them.
  for (ParticleStruct& p : m_Swarm) {
    for (int j = 0; j < np; j++) {
      ParameterABC* q = group->GetParamPtr(j);
      // Scales the draw to the parameter's bounds: with bounds 2 and 10, a draw of 0.25 gives 2 +
      // 8 * 0.25 = 4.
      p.x[j] = q->GetLwrBnd() + (q->GetUprBnd() - q->GetLwrBnd()) * UniformRandom();
    }
    // The best position starts as the current one, because the first evaluation pass already uses
    // BestPoint() before any best has been ranked.
    p.b = p.x;
  }
  // With 5 rows and 3 particles only the first 3 rows are used; with fewer rows than particles the
  // rest stay random.
  const size_t rows = std::min(m_Rows.size(), m_Swarm.size());
  for (size_t i = 0; i < rows; i++) {
    for (int j = 0; j < np; j++) m_Swarm[i].x[j] = m_Rows[i][static_cast<size_t>(j)];
    m_Swarm[i].b = m_Swarm[i].x;
  }
  if (m_pModel->CheckWarmStart()) WarmStart();
  if (group->m_bExtracted) {
    group->ReadParams(m_Swarm[0].x.data());
    m_Swarm[0].b = m_Swarm[0].x;
  }
}

// Must be entered by every process in the same pass. Returns whether the farm was told to stop,
// which ends the generation loop.
bool APPSO::EvaluateSwarm() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = group->GetNumParams();
  const int ns = group->GetNumSpecialParams();
  const bool root = (ProcessNumber() == 0);
  std::vector<double> candidates;
  if (root) {
    WriteInnerEval(INNER_EVAL_SWARM, m_SwarmSize, '.');
    candidates.reserve(static_cast<size_t>(m_SwarmSize) * np);
    for (ParticleStruct& p : m_Swarm) {
      // Correction comes before the copy into candidates, so the farm gets the corrected
      // positions. The last argument is one over the number of corrections in a full run: 9
      // generations and 20 particles give 1 / (10 * 20) = 0.005.
      CorrectSwarmPoint(m_pModel, p.x, BestPoint(), m_TelescopeProgress,
                        1.0 / ((m_MaxGens + 1.0) * m_SwarmSize));
      candidates.insert(candidates.end(), p.x.begin(), p.x.end());
    }
  } else {
    // Workers pass a block of the same size as process 0's, filled with zeros since they hold no
    // particles.
    candidates.assign(static_cast<size_t>(m_SwarmSize) * np, 0.0);
  }

  FarmSpec spec;
  spec.extraWork = {1, ns};
  // One slot for the objective followed by one per special parameter constraint; take reads them
  // back in that order.
  spec.resultSize = ns + 1;
  spec.synchReceives = SynchReceives();
  spec.packExtra = [this](int j, std::vector<std::vector<double>>& extra) {
    const ParticleStruct& p = m_Swarm[static_cast<size_t>(j)];
    extra[0][0] = p.fb;
    std::copy(p.cb.begin(), p.cb.end(), extra[1].begin());
  };
  spec.prepare = [group](const std::vector<std::vector<double>>& extra, bool first) {
    if (first) group->EnableSpecialParams();
    group->ConfigureSpecialParams(extra[0][0], extra[1].data());
  };
  spec.collect = [group, ns](double* extraResults) {
    // The spare element keeps the buffer non-empty when there are no special parameters; only the
    // first ns values are passed on.
    std::vector<double> c(static_cast<size_t>(ns) + 1, 0.0);
    group->GetSpecialConstraints(c.data());
    std::copy(c.begin(), c.begin() + ns, extraResults);
  };
  spec.take = [this, ns](int j, const double* result, int /*sender*/) {
    // A stopped run counts nowhere and carries the largest double.
    if (result[0] < DBL_MAX) m_Taken++;
    ParticleStruct& p = m_Swarm[static_cast<size_t>(j)];
    p.fx = result[0];
    for (int k = 0; k < ns; k++) p.cx[k] = result[k + 1];
  };
  std::vector<double> results;
  const bool stop = FarmEvaluate(m_pModel, candidates, m_SwarmSize, np, spec, results);
  if (root) {
    // A stop leaves particles unevaluated: they carry the largest double.
    for (int i = 0; i < m_SwarmSize; i++) {
      // Results lie in rows of ns + 1 values, so with ns = 2 the objective of particle 3 is at
      // index 9.
      m_Swarm[i].fx = results[static_cast<size_t>(i) * (ns + 1)];
    }
  }
  return stop;
}

void APPSO::MoveParticle(ParticleStruct& p, int t) {
  MoveSwarmParticle(p, t, BestPoint(), m_pModel->GetParamGroupPtr(), m_Fly, m_UprViols, m_LwrViols);
}

void APPSO::UpdateBests() { UpdateSwarmBests(m_Swarm, m_Best, m_BestIdx); }

// Uses the current objectives, not the personal bests, so it shows how far the swarm has
// converged. Particles left unevaluated by a stop take part with the largest double.
double APPSO::CalcPSOMedian() const {
  std::vector<double> f;
  for (const ParticleStruct& p : m_Swarm) f.push_back(p.fx);
  return CalcMedian(f.data(), static_cast<int>(f.size()));
}

// Adds the runs taken from the farm to the model's own counter, which lacks the workers' runs
// until the final bookkeeping.
void APPSO::WriteProgress(float pct, int t) {
  WriteStatus(pct, m_MaxGens, t, m_pModel->GetCounter() + m_Taken);
}

void APPSO::Optimize() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  InitFromFile();
  if (NumProcesses() < 2) {
    FatalAllF(ERR_USER_ABORT, "APPSO requires at least 2 processors");
  }
  const bool root = (ProcessNumber() == 0);
  m_BestIdx = 0;
  m_Best = DBL_MAX;
  m_CurIter = 0;
  m_Taken = 0;
  // Every process keeps its own report; process 0's holds the record.
  WriteSetup(m_pModel, "Particle Swarm Optimization");
  if (root) {
    WriteBanner(m_pModel, "gen   best value     ", "Convergence Value");
    BuildSwarm();
  } else {
    // The farm hands the workers their tasks; they keep no swarm.
    m_Swarm.assign(1, ParticleStruct());
  }
  // Kept because the inertia is lowered during the loop; the reduction works from this starting
  // value and the metrics report it.
  const double w0 = m_Fly.inertia;

  bool stop = EvaluateSwarm();
  m_pModel->Bookkeep(false);
  if (root) {
    InitSwarmBests(m_Swarm, m_Best, m_BestIdx);
    group->EnableSpecialParams();
    group->WriteParams(BestPoint().data());
    WriteRecord(m_pModel, 0, m_Best, CalcPSOMedian());
    WriteProgress(0.0f, 0);
  }

  // Every process learns of a stop from the same pass of the farm, so all
  // of them leave the loop in the same generation.
  for (int t = 1; t <= m_MaxGens && !stop; t++) {
    // Set before the evaluation, so a generation cut short by a stop still counts as the last one
    // reached.
    m_CurIter = t;
    if (root) {
      for (ParticleStruct& p : m_Swarm) MoveParticle(p, t);
    }
    stop = EvaluateSwarm();
    if (root) {
      // Takes effect in the next generation's move; generation 1 flies with the full starting
      // inertia.
      ReduceSwarmInertia(m_Fly, t, m_MaxGens, w0);
      UpdateBests();
      group->WriteParams(BestPoint().data());
      WriteRecord(m_pModel, t, m_Best, CalcPSOMedian());
      WriteProgress(static_cast<float>(t) * 100.0f / static_cast<float>(m_MaxGens), t);
    }
    m_pModel->Bookkeep(false);
  }

  m_Fly.inertia = w0;
  m_pModel->Bookkeep(true);
  // Process 0's count now holds the workers' runs.
  m_Taken = 0;
  if (root) {
    group->WriteParams(BestPoint().data());
    // Runs the model once more at the best point, since the last evaluation was generally of some
    // other particle, before the optimum is reported.
    m_pModel->Execute();
    WriteOptimal(m_pModel, m_Best);
    WriteProgress(static_cast<float>(m_CurIter) * 100.0f / static_cast<float>(m_MaxGens),
                  m_CurIter);
    WriteAlgMetrics(this);
  }
}

void APPSO::Calibrate() { CalibrateWithStats(this, m_pModel); }

// Actual Generations is below Max Generations when a stop ended the loop early.
void APPSO::WriteMetrics(FILE* file) {
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(file,
               "Algorithm               : Asynchronous Parallel Particle Swarm Optimization\n");
  std::fprintf(file, "Max Generations         : %d\n", m_MaxGens);
  std::fprintf(file, "Actual Generations      : %d\n", m_CurIter);
  std::fprintf(file, "Swarm Size              : %d\n", m_SwarmSize);
  WriteSwarmCoefficients(file, m_Fly);
  std::fprintf(file, "Initialization Method   : Random\n");
  std::fprintf(file, "Upper Violations        : %d\n", m_UprViols);
  std::fprintf(file, "Lower Violations        : %d\n", m_LwrViols);
  m_pModel->WriteMetrics(file);
}

void APPSO_Program(int /*argc*/, char** /*argv*/) {
  // A run that evaluated nothing must not end like a finished one.
  if (NumProcesses() < 2) FatalAllF(ERR_USER_ABORT, "APPSO requires at least 2 processors");
  RunAlgorithm<APPSO>();
}
