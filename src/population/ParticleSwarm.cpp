/*
 * Searches with a swarm of moving points, each pulled towards its own best point and the best of
 * the whole swarm. Optimize reads the settings, builds the swarm, evaluates it once, then repeats
 * move, evaluate, update the bests and measure convergence. EvaluateSwarm fills the objective and
 * constraints of each particle by one of three routes. Process 0 alone moves the particles; the
 * others take the points over through the parallel evaluation and keep the same bests. The steps
 * that need no ParticleSwarm object are free functions working on the state passed to them.
 */
#include "population/ParticleSwarm.h"

#include <mpi.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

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
#include "model/SuperMUSE.h"
#include "parameters/InitialRows.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "population/ChromosomePool.h"
#include "population/LatinHypercube.h"
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"
#include "run/RegistryLookup.h"
#include "run/ReportWriters.h"
#include "stats/StatUtility.h"

namespace {
// These two go to WriteInnerEval in place of a particle number, one before the first particle and
// one after the last.
constexpr int INNER_EVAL_SWARM = -5;
constexpr int INNER_EVAL_DONE = -3;
constexpr int DEFAULT_SWARM_SIZE = 20;
// Lives for the whole process, shared by every swarm of the run.
double m_TelescopeProgress = 0.0;

// The convergence value of the swarm's objectives.
double PopulationConvergence(std::vector<double> values, double best) {
  // values is a private copy, so the caller's order does not depend on what CalcMedian does.
  return MedianConvergence(CalcMedian(values.data(), static_cast<int>(values.size())), best);
}
}  // namespace

// The settings are read and the particles made later, in Optimize; until then the swarm is empty.
ParticleSwarm::ParticleSwarm(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  IncCtorCount();
}

ParticleSwarm::~ParticleSwarm() { Destroy(); }

void ParticleSwarm::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Swarm.clear();
  m_Rows.clear();
  m_Trees.clear();
  m_BestIdx = 0;
  IncDtorCount();
}

// Returns the best point of the leading particle, not its current position. The swarm has to be
// built first; before any evaluation this is the start point of particle 0. The reference follows
// later changes to that particle.
const std::vector<double>& ParticleSwarm::GetBestPoint() const {
  return m_Swarm[static_cast<size_t>(m_BestIdx)].b;
}

const SectionMarkers& ParticleSwarmSettings::Sections() {
  static const SectionMarkers markers = {{"BeginParticleSwarm", "EndParticleSwarm"}};
  return markers;
}

// The table writes through to s, so s has to outlive it.
KeywordTable ParticleSwarmSettings::Keywords(ParticleSwarmSettings* s) {
  KeywordTable keywords(Sections()[0].first);
  AddSwarmKeywords(keywords, &s->m_SwarmSize, &s->m_MaxGens, s->m_Fly);
  keywords
      .Choice<int>("InitPopulationMethod", &s->m_InitMethod,
                   {{"random", INIT_RANDOM}, {"quadtree", INIT_QUADTREE}, {"lhs", INIT_LHS}},
                   WordMatch::kEquals)
      // A negative value never holds: every generation runs.
      .Real("ConvergenceVal", &s->m_StopVal)
      .AnyValue();
  return keywords;
}

// Without the file the defaults stay and no initial rows are read.
void ParticleSwarm::InitFromFile() {
  const char* name = GetInFileName();
  FILE* file = std::fopen(name, "r");
  if (file == nullptr) {
    LogErrorF(ERR_FILE_IO, "Couldn't open PSO config. file. Using Defaults");
    return;
  }
  Keywords(this).ReadSection(file, name, Sections()[0].first.c_str(), Sections()[0].second.c_str());
  std::fclose(file);
  m_Rows = ReadInitialRows(m_pModel->GetParamGroupPtr());
}

void WarmStartSwarm(ModelABC* model, ParticleStruct& first) {
  const std::vector<double> values = RecordedBestPoint(model);
  const int np = model->GetParamGroupPtr()->GetNumParams();
  // Position and best point are set together, so the best point never refers to the start that was
  // replaced. The objective stays unmeasured until the first evaluation.
  for (int j = 0; j < np; j++) first.x[j] = first.b[j] = values[j];
}

void ParticleSwarm::WarmStart() { WarmStartSwarm(m_pModel, m_Swarm[0]); }

// Places the particles in layers, each overwriting the one before: the chosen method for all of
// them, then the listed rows, then for particle 0 the recorded best point, then the extracted
// values. Each layer sets x and b alike.
void ParticleSwarm::BuildSwarm() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = group->GetNumParams();
  // The extra cell keeps the constraint vectors from being empty when there are no special
  // parameters.
  const size_t ns = static_cast<size_t>(group->GetNumSpecialParams()) + 1;
  std::unique_ptr<LatinHypercube> lhs;
  // Sized once here: the start below fills the particles in place.
  AllocateOrEnd(
      "a swarm of " + std::to_string(m_SwarmSize) + " particles (SwarmSize)",
      [&] {
        m_Swarm.assign(static_cast<size_t>(m_SwarmSize), NewSwarmParticle(np, ns));
        if (m_InitMethod == INIT_LHS) lhs = std::make_unique<LatinHypercube>(np, m_SwarmSize);
      },
      [&] {
        std::vector<ParticleStruct>().swap(m_Swarm);
        lhs.reset();
      });
  // One stratum per particle in each parameter's range, so 20 particles cover 20 equal slices of
  // every parameter once.
  if (m_InitMethod == INIT_LHS) {
    for (int k = 0; k < np; k++) {
      ParameterABC* p = group->GetParamPtr(k);
      lhs->InitRow(k, p->GetLwrBnd(), p->GetUprBnd());
    }
  }
  // Kept outside the loop so that the walk through the tree combinations goes on from one particle
  // to the next.
  int level = 0;
  int index = 0;
  bool treesExhausted = false;
  for (int i = 0; i < m_SwarmSize; i++) {
    // At rest and defined before any evaluation: no constraint measured, no
    // best yet.
    ParticleStruct& p = m_Swarm[static_cast<size_t>(i)];
    bool placed = false;
    if (m_InitMethod == INIT_QUADTREE && !treesExhausted) {
      if (m_Trees.empty()) {
        m_Trees.resize(static_cast<size_t>(np));
        for (int k = 0; k < np; k++) {
          ParameterABC* q = group->GetParamPtr(k);
          m_Trees[static_cast<size_t>(k)].Init(q->GetLwrBnd(), q->GetUprBnd());
        }
      }
      std::vector<double> combo = NextTreeCombo(m_Trees, level, index);
      if (combo.empty()) {
        LogErrorF(ERR_FILE_IO,
                  "Quad-tree start has no combination for particle %d; the rest of the "
                  "swarm is drawn at random",
                  i);
        // Stops further tries, so the message appears once and the remaining particles take the
        // uniform draw below.
        treesExhausted = true;
      } else {
        p.x = combo;
        placed = true;
      }
    }
    if (!placed) {
      for (int k = 0; k < np; k++) {
        if (m_InitMethod == INIT_LHS) {
          p.x[k] = lhs->SampleRow(k);
        } else {
          ParameterABC* q = group->GetParamPtr(k);
          const double lwr = q->GetLwrBnd();
          p.x[k] = lwr + (q->GetUprBnd() - lwr) * UniformRandom();
        }
      }
    }
    p.b = p.x;
  }
  // With 5 rows and 20 particles, particles 0 to 4 are replaced and 15 keep their generated start;
  // rows beyond the swarm size are ignored.
  for (size_t r = 0; r < m_Rows.size() && r < m_Swarm.size(); r++) {
    m_Swarm[r].x = m_Swarm[r].b = m_Rows[r];
  }
  if (m_pModel->CheckWarmStart()) WarmStart();
  if (group->m_bExtracted) {
    group->ReadParams(m_Swarm[0].x.data());
    m_Swarm[0].b = m_Swarm[0].x;
  }
}

// Adjusts a point before its run: first the telescopic correction of each coordinate towards the
// bounds and best, then the model's own corrections on the whole set. The group is left holding
// the corrected point, which the serial evaluation relies on when it calls Execute without writing
// the parameters again.
void CorrectSwarmPoint(ModelABC* model, std::vector<double>& point, const std::vector<double>& best,
                       double& progress, double step) {
  ParameterGroup* group = model->GetParamGroupPtr();
  const int np = group->GetNumParams();
  for (int j = 0; j < np; j++) {
    ParameterABC* p = group->GetParamPtr(j);
    point[j] = TelescopicCorrection(p->GetLwrBnd(), p->GetUprBnd(), best[j], progress, point[j]);
  }
  group->WriteParams(point.data());
  model->PerformParameterCorrections();
  // Read back so that the particle remembers the point that is really run; otherwise its best
  // point could be one that was never evaluated.
  for (int j = 0; j < np; j++) point[j] = group->GetParamPtr(j)->GetEstVal();
  progress += step;
}

void ParticleSwarm::MakeParameterCorrections(std::vector<double>& point,
                                             const std::vector<double>& best) {
  // One step per correction: 10 generations and 20 particles make 11 * 20 = 220 corrections with
  // the initial evaluation, so each adds 1/220 and a full run ends at 1.
  CorrectSwarmPoint(m_pModel, point, best, m_TelescopeProgress,
                    1.0 / ((m_MaxGens + 1.0) * m_SwarmSize));
}

void ParticleSwarm::EvalSwarmSerial() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  WriteInnerEval(INNER_EVAL_SWARM, m_SwarmSize, '.');
  for (int i = 0; i < m_SwarmSize; i++) {
    ParticleStruct& p = m_Swarm[static_cast<size_t>(i)];
    WriteInnerEval(i + 1, m_SwarmSize, '.');
    // The order matters: the corrections load the point into the group, the special parameters are
    // set from this particle's own best, the model runs, and only then do the constraints belong
    // to this point.
    MakeParameterCorrections(p.x, GetBestPoint());
    group->ConfigureSpecialParams(p.fb, p.cb.data());
    p.fx = m_pModel->Execute();
    group->GetSpecialConstraints(p.cx.data());
  }
  WriteInnerEval(INNER_EVAL_DONE, m_SwarmSize, '.');
}

void ParticleSwarm::EvalSwarmSuperMUSE() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = group->GetNumParams();
  // One flat array with particle i starting at i * np; the results come back in the same particle
  // order.
  std::vector<double> block(static_cast<size_t>(m_SwarmSize) * np, 0.0);
  for (int i = 0; i < m_SwarmSize; i++) {
    std::copy(m_Swarm[static_cast<size_t>(i)].x.begin(), m_Swarm[static_cast<size_t>(i)].x.end(),
              block.begin() + static_cast<long>(i) * np);
  }
  std::vector<double> results;
  // A failed batch has already been evaluated one by one by the batch itself.
  SuperMuseBatch(m_pModel, block, m_SwarmSize, np, results);
  for (int i = 0; i < m_SwarmSize; i++) {
    ParticleStruct& p = m_Swarm[static_cast<size_t>(i)];
    p.fx = results[static_cast<size_t>(i)];
    group->WriteParams(p.x.data());
    group->GetSpecialConstraints(p.cx.data());
  }
}

// Evaluates the swarm over the processes and leaves the same points, objectives and constraints on
// each of them. The objectives come from BlockEvaluate; the constraints are gathered here, because
// just the process that ran a particle can read them.
void ParticleSwarm::EvalSwarmParallel() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = group->GetNumParams();
  const int ns = group->GetNumSpecialParams();
  // The corrections advance shared progress and follow the moves, which are also made on process 0
  // alone.
  if (ProcessNumber() == 0) {
    for (ParticleStruct& p : m_Swarm) MakeParameterCorrections(p.x, GetBestPoint());
  }
  std::vector<double> block(static_cast<size_t>(m_SwarmSize) * np, 0.0);
  for (int i = 0; i < m_SwarmSize; i++) {
    std::copy(m_Swarm[static_cast<size_t>(i)].x.begin(), m_Swarm[static_cast<size_t>(i)].x.end(),
              block.begin() + static_cast<long>(i) * np);
  }
  // Constraint values of the particles this process ran, zero elsewhere.
  // A run's values are read when the process turns to its next particle
  // (its response values still hold that run), and once after the last.
  const size_t cells = static_cast<size_t>(m_SwarmSize) * static_cast<size_t>(ns) + 1;
  std::vector<double> own(cells, 0.0);
  int last = -1;
  auto record = [&]() {
    if (ns > 0 && last >= 0)
      group->GetSpecialConstraints(own.data() + static_cast<size_t>(last) * ns);
  };
  std::vector<double> results;
  BlockEvaluate(m_pModel, block, m_SwarmSize, np, results, [&](int j) {
    // Has to come before last changes. If a process runs particles 2 and 5, the call for 5 stores
    // the constraints of 2, and the call after the batch stores those of 5.
    record();
    last = j;
    ParticleStruct& p = m_Swarm[static_cast<size_t>(j)];
    group->ConfigureSpecialParams(p.fb, p.cb.data());
  });
  record();
  std::vector<double> all(cells, 0.0);
  // Every process knows the same count, so all of them make this call or none.
  if (ns > 0) {
    // A sum works as a gather here, because the cells of a particle are zero on the processes that
    // did not run it.
    MPI_Allreduce(own.data(), all.data(), static_cast<int>(cells), MPI_DOUBLE, MPI_SUM,
                  MPI_COMM_WORLD);
  }
  for (int i = 0; i < m_SwarmSize; i++) {
    ParticleStruct& p = m_Swarm[static_cast<size_t>(i)];
    // Takes the points back from the block, since the other processes neither moved nor corrected
    // their own copies and would otherwise record old positions as bests.
    std::copy(block.begin() + static_cast<long>(i) * np,
              block.begin() + static_cast<long>(i + 1) * np, p.x.begin());
    p.fx = results[static_cast<size_t>(i)];
    for (int k = 0; k < ns; k++) p.cx[k] = all[static_cast<size_t>(i) * ns + k];
  }
}

// Several processes take precedence over SuperMUSE, which is used only when the program runs as
// one process.
void ParticleSwarm::EvaluateSwarm() {
  if (NumProcesses() > 1) {
    EvalSwarmParallel();
  } else if (IsSuperMUSE()) {
    EvalSwarmSuperMUSE();
  } else {
    EvalSwarmSerial();
  }
}

// Compares the median of the current objectives, not of the personal bests, with the best ever
// found, so m_Best has to be updated first. Current objectives with a median of 12 and a best of
// 10 give about 0.167.
double ParticleSwarm::CalcPSOMedian() const {
  std::vector<double> f;
  f.reserve(m_Swarm.size());
  for (const ParticleStruct& p : m_Swarm) f.push_back(p.fx);
  return PopulationConvergence(f, m_Best);
}

void ParticleSwarm::WriteProgress(float pct, int t) {
  WriteStatus(pct, m_MaxGens, t, m_pModel->GetCounter());
}

// Moves one particle in three passes: new velocities and provisional positions, one common
// shortening factor, then the shortened move. t divides the smallest step below, so it has to be
// at least 1.
void MoveSwarmParticle(ParticleStruct& p, int t, const std::vector<double>& g,
                       ParameterGroup* group, const SwarmCoefficients& k, int& uprViols,
                       int& lwrViols) {
  const int np = group->GetNumParams();
  for (int j = 0; j < np; j++) {
    const double x = p.x[j];
    const double r1 = UniformRandom();
    const double r2 = UniformRandom();
    // With constrict 1, inertia 0.5, both weights 2, r1 = 0.5 and r2 = 0.25, a particle at 4 with
    // velocity 1, own best 6 and swarm best 9 gets 0.5 + 2 + 2.5 = 5 and moves to 9.
    double v =
        k.constrict * (k.inertia * p.v[j] + k.c1 * r1 * (p.b[j] - x) + k.c2 * r2 * (g[j] - x));
    const bool real = (std::strcmp(group->GetParamPtr(j)->GetType(), "real") == 0);
    // The smallest step keeps a particle from standing still. For a real parameter it is 1% of the
    // value and shrinks with the generations: 50 at generation 5 gives 0.1. It is 0 at a value of
    // 0. Other types keep 0.5 throughout.
    const double vmin = real ? std::fabs(x) * 0.01 / t : 0.5;
    if (vmin > std::fabs(v)) {
      const double r3 = UniformRandom();
      // r3 picks the direction with even odds, while r1 or r2 is used again to stretch the step
      // beyond vmin, to at most twice its length.
      v = (r3 >= 0.5) ? (1.0 + r1) * vmin : -(1.0 + r2) * vmin;
    }
    p.v[j] = v;
    p.x[j] = x + v;
  }
  // The whole move is shortened so that no coordinate goes further than
  // halfway to a bound it would cross.
  double s = 1.0;
  for (int j = 0; j < np; j++) {
    ParameterABC* q = group->GetParamPtr(j);
    const double o = p.x[j] - p.v[j];
    if (p.x[j] > q->GetUprBnd()) {
      uprViols++;
      // From 8 with velocity 6 and an upper bound of 10, s is 2 * 0.5 / 6 = 1/6, so the move ends
      // at 9. The smallest s wins and scales every coordinate, which keeps the direction of the
      // move.
      s = std::min(s, std::fabs((q->GetUprBnd() - o) * 0.5 / p.v[j]));
    }
    if (p.x[j] < q->GetLwrBnd()) {
      lwrViols++;
      s = std::min(s, std::fabs((q->GetLwrBnd() - o) * 0.5 / p.v[j]));
    }
  }
  for (int j = 0; j < np; j++) {
    // The old position is recovered while x and v still belong together, before v is scaled.
    const double o = p.x[j] - p.v[j];
    p.v[j] *= s;
    p.x[j] = o + p.v[j];
  }
}

// Keeps best equal to the fb of particle bestIdx: an objective below the swarm's best is also
// below the particle's own, so b is already updated when bestIdx turns to it. The strict tests
// leave a tie with the earlier holder.
void UpdateSwarmBests(std::vector<ParticleStruct>& swarm, double& best, int& bestIdx) {
  for (size_t i = 0; i < swarm.size(); i++) {
    ParticleStruct& p = swarm[i];
    if (p.fx < p.fb) {
      p.b = p.x;
      p.fb = p.fx;
      p.cb = p.cx;
    }
    if (p.fx < best) {
      best = p.fx;
      bestIdx = static_cast<int>(i);
    }
  }
}

// Here the first results become the personal bests unconditionally. The caller sets best and
// bestIdx beforehand; if no objective is below best, both stay as they were.
void InitSwarmBests(std::vector<ParticleStruct>& swarm, double& best, int& bestIdx) {
  for (ParticleStruct& p : swarm) {
    p.fb = p.fx;
    p.cb = p.cx;
    p.b = p.x;
  }
  for (size_t i = 0; i < swarm.size(); i++) {
    if (swarm[i].fx < best) {
      best = swarm[i].fx;
      bestIdx = static_cast<int>(i);
    }
  }
}

// Runs after the generation's move, so its result applies to the next one. With 10 generations the
// linear form gives w0 at t = 1, half of it at t = 6 and a tenth at t = 10. The other form
// multiplies each time: a rate of 0.1 gives 0.9, then 0.81 of the start.
void ReduceSwarmInertia(SwarmCoefficients& k, int t, int maxGens, double w0) {
  if (k.linRed) {
    k.redRate = static_cast<double>(t - 1) / maxGens;
    k.inertia = w0 * (1.0 - k.redRate);
  } else {
    k.inertia *= (1.0 - k.redRate);
  }
}

ParticleStruct NewSwarmParticle(int np, size_t ns) {
  ParticleStruct p;
  p.x.assign(static_cast<size_t>(np), 0.0);
  p.v.assign(static_cast<size_t>(np), 0.0);
  p.b.assign(static_cast<size_t>(np), 0.0);
  p.cx.assign(ns, 0.0);
  p.cb.assign(ns, 0.0);
  // The largest double marks an objective not yet measured, so an ordinary result is lower and
  // replaces it.
  p.fx = p.fb = DBL_MAX;
  return p;
}

// The handler for InertiaReductionRate holds k by reference, so k has to live as long as the table
// is used.
void AddSwarmKeywords(KeywordTable& keywords, int* swarmSize, int* generations,
                      SwarmCoefficients& k) {
  // No particle would be evaluated, and the best point would not exist.
  keywords.Int("SwarmSize", swarmSize)
      .AtLeast(1)
      .OrDefault(DEFAULT_SWARM_SIZE, "SwarmSize (%s) must be at least 1; using 20")
      .Int("NumGenerations", generations)
      .AtLeast(1);
  // A weight of 0 drops that pull (or the particle's memory of its last
  // move); a negative one would push the particles away.
  keywords.Real("ConstrictionFactor", &k.constrict)
      .Above(0.0)
      .Real("CognitiveParam", &k.c1)
      .AtLeast(0.0)
      .Real("SocialParam", &k.c2)
      .AtLeast(0.0)
      .Real("InertiaWeight", &k.inertia)
      .AtLeast(0.0)
      .Call(
          "InertiaReductionRate",
          [&k](char* line) {
            // The word is tested before the line is read as a number. The linear form works out
            // its own rate in each generation, so no value is stored here.
            if (KeywordTable::KeywordValue(line) == "linear") {
              k.linRed = true;
              return;
            }
            // 0 keeps the inertia; 1 drops it after the first generation.
            KeywordTable rate;
            // A one-keyword table applies the usual number reading and range check to the same
            // line.
            rate.Real("InertiaReductionRate", &k.redRate).Between(0.0, 1.0);
            rate.Take(line);
          },
          "linear or real (0 to 1)", "0.1");
}

void WriteSwarmCoefficients(FILE* file, const SwarmCoefficients& k) {
  std::fprintf(file, "Constriction Factor     : %.2lf\n", k.constrict);
  std::fprintf(file, "Cognitive Weight        : %.2lf\n", k.c1);
  std::fprintf(file, "Social Weight           : %.2lf\n", k.c2);
  std::fprintf(file, "Inertia Weight          : %.2lf\n", k.inertia);
  if (k.linRed) {
    std::fprintf(file, "Inertia Reduction Rate  : Linear reduction to zero\n");
  } else {
    std::fprintf(file, "Inertia Reduction Rate  : %.2lf\n", k.redRate);
  }
}

void ParticleSwarm::MoveParticle(ParticleStruct& p, int t) {
  MoveSwarmParticle(p, t, GetBestPoint(), m_pModel->GetParamGroupPtr(), m_Fly, m_UprViols,
                    m_LwrViols);
}

void ParticleSwarm::UpdateBests() { UpdateSwarmBests(m_Swarm, m_Best, m_BestIdx); }

// The settings come first because the swarm size, the starting method and the rows shape
// BuildSwarm. Every process goes through the same evaluations and updates, so all reach the same
// stop decisions on convergence; process 0 alone moves particles and writes the records.
void ParticleSwarm::Optimize() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const bool root = (ProcessNumber() == 0);
  InitFromFile();
  // Every process keeps its own report; process 0's holds the record.
  WriteSetup(m_pModel, "Particle Swarm Optimization");
  if (root) {
    WriteBanner(m_pModel, "gen   best value     ", "Convergence Value");
  }
  BuildSwarm();
  m_BestIdx = 0;
  m_Best = DBL_MAX;
  m_CurIter = 0;
  m_Pct = 0.0f;
  // Saved because the reductions overwrite the inertia, and the linear form needs the starting
  // value each time.
  const double w0 = m_Fly.inertia;
  bool evaluated = false;

  if (StopRequested()) {
    // Stopped before anything ran: the best point is where the group stands.
    group->ReadParams(m_Swarm[0].b.data());
  } else {
    EvaluateSwarm();
    m_pModel->Bookkeep(false);
    evaluated = true;
    InitSwarmBests(m_Swarm, m_Best, m_BestIdx);
    // Comes after the first evaluation, when the particles have measured objectives and
    // constraints to configure the special parameters from.
    group->EnableSpecialParams();
    m_CurStop = CalcPSOMedian();
    if (root) {
      group->WriteParams(GetBestPoint().data());
      WriteRecord(m_pModel, 0, m_Best, m_CurStop);
      WriteProgress(0.0f, 0);
    }

    for (int t = 1; t <= m_MaxGens; t++) {
      m_CurIter = t;
      if (StopRequested()) break;
      // Tested before the move, so a swarm that agreed in the last evaluation costs no further
      // runs.
      if (m_StopVal > m_CurStop) {
        m_Pct = 100.0f;
        break;
      }
      if (root) {
        for (ParticleStruct& p : m_Swarm) MoveParticle(p, t);
      }
      EvaluateSwarm();
      ReduceSwarmInertia(m_Fly, t, m_MaxGens, w0);
      // The bests come before the convergence value, which is measured against m_Best, and before
      // the group is set to the best point for the record.
      UpdateBests();
      m_CurStop = CalcPSOMedian();
      group->WriteParams(GetBestPoint().data());
      m_Pct = static_cast<float>(t) * 100.0f / static_cast<float>(m_MaxGens);
      if (root) {
        WriteRecord(m_pModel, t, m_Best, m_CurStop);
        WriteProgress(m_Pct, t);
      }
      m_pModel->Bookkeep(false);
    }
  }

  // Puts the starting inertia back, so that the metrics report the setting and not the reduced
  // value.
  m_Fly.inertia = w0;
  group->WriteParams(GetBestPoint().data());
  // The last run belonged to some particle of the swarm; running the best point again gives the
  // model the responses that go with the reported optimum.
  m_pModel->Execute();
  m_pModel->Bookkeep(true);
  if (root) {
    WriteOptimal(m_pModel, m_Best);
    if (!evaluated) WriteNoEvaluationNote();
    WriteProgress(m_Pct, m_CurIter);
    WriteAlgMetrics(this);
  }
  group->WriteParams(GetBestPoint().data());
}

void ParticleSwarm::Calibrate() { CalibrateWithStats(this, m_pModel); }

void ParticleSwarm::WriteMetrics(FILE* file) {
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(file, "Algorithm               : Particle Swarm Optimization\n");
  std::fprintf(file, "Desired Convergence Val : %E\n", m_StopVal);
  std::fprintf(file, "Actual Convergence Val  : %E\n", m_CurStop);
  std::fprintf(file, "Max Generations         : %d\n", m_MaxGens);
  std::fprintf(file, "Actual Generations      : %d\n", m_CurIter);
  std::fprintf(file, "Swarm Size              : %d\n", m_SwarmSize);
  WriteSwarmCoefficients(file, m_Fly);
  std::fprintf(file, "Initialization Method   : %s\n", InitMethodName(m_InitMethod));
  std::fprintf(file, "Upper Violations        : %d\n", m_UprViols);
  std::fprintf(file, "Lower Violations        : %d\n", m_LwrViols);
  m_pModel->WriteMetrics(file);
  // Uses the last measured value, so a swarm that meets the threshold in its final generation
  // counts as converged although the budget ended the loop.
  if (m_StopVal >= m_CurStop) {
    std::fprintf(file, "Algorithm successfully converged on a solution\n");
  } else {
    std::fprintf(file,
                 "Algorithm failed to converge on a solution, more generations may be needed\n");
  }
}

void PSO_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<ParticleSwarm>(); }
