/*
 * Keeps a genetic algorithm's population, evaluates it and breeds the next one. CreateComm has to
 * come first, then Initialize, which reads the settings and builds the start; after that
 * EvalFitness and CreateNxtGen alternate. m_Pop is the current generation and m_Next is scratch
 * space of the same size, filled with chromosomes from the start because breeding copies into
 * existing ones. Evaluation goes to several processes, a SuperMUSE batch or a plain loop, and each
 * route stores minus the objective as fitness.
 */
#include "population/ChromosomePool.h"

#include <cfloat>
#include <cstddef>
#include <limits>
#include <string>

#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/RandomNumbers.h"
#include "core/RunSettings.h"
#include "core/SettingSizes.h"
#include "model/ParallelSchemes.h"
#include "model/SuperMUSE.h"
#include "parameters/InitialRows.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "population/LatinHypercube.h"
#include "run/ReportWriters.h"
#include "stats/StatUtility.h"

namespace {
// Negative codes mark the start and end of a progress line, while members count from 1.
constexpr int INNER_EVAL_POPULATION = -4;
constexpr int INNER_EVAL_DONE = -3;
}  // namespace

const char* InitMethodName(int method) {
  switch (method) {
    case INIT_RANDOM:
      return "Random";
    case INIT_QUADTREE:
      return "Quad-Tree";
    case INIT_LHS:
      return "Latin Hypercube Sampling";
    default:
      return "Unknown";
  }
}

// Infinity lets the first finite farm result become the best.
ChromosomePool::ChromosomePool() : m_FarmBest(std::numeric_limits<double>::infinity()) {
  IncCtorCount();
}

void ChromosomePool::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Pop.clear();
  m_Next.clear();
  m_Trees.clear();
  m_Rows.clear();
  m_pComm.reset();
  m_pProto.reset();
  IncDtorCount();
}

// The settings reader and the population builder both use the communicator, so this comes before
// Initialize.
void ChromosomePool::CreateComm(ModelABC* model) {
  m_pModel = model;
  m_pComm = std::make_unique<ModelChromoComm>(model);
}

const SectionMarkers& ChromosomePoolSettings::Sections() {
  static const SectionMarkers markers = {{"BeginGeneticAlg", "EndGeneticAlg"}};
  return markers;
}

KeywordTable ChromosomePoolSettings::Keywords(ChromosomePoolSettings* s) {
  KeywordTable keywords(Sections()[0].first);
  keywords
      .Choice<bool>("ParallelMethod", &s->m_bAsync, {{"asynchronous", true}}, WordMatch::kEquals,
                    false)
      .Int("PopulationSize", &s->m_PopSize)
      .AtLeast(1)
      .OrRefuse("Invalid population size")
      .Real("MutationRate", &s->m_MutationRate)
      .Between(0.0, 1.0)
      .OrRefuse("Invalid mutation rate")
      // Breeding reads the first non-elite and writes from the elites on; the
      // upper limit (PopulationSize - 1) is held once both are read.
      .Int("Survivors", &s->m_Survivors)
      .AtLeast(0)
      .OrDefault(0.0, "Survivors (%s) must lie between 0 and PopulationSize - 1; using 0")
      .Int("NumGenerations", &s->m_NumGenerations)
      .AtLeast(1)
      .OrRefuse("Invalid number of generations")
      .Choice<int>("InitPopulationMethod", &s->m_InitMethod,
                   {{"random", INIT_RANDOM}, {"quadtree", INIT_QUADTREE}, {"lhs", INIT_LHS}},
                   WordMatch::kEquals)
      // A negative value never holds: every generation runs.
      .Real("ConvergenceVal", &s->m_ConvergenceVal)
      .AnyValue();
  return keywords;
}

// A file that cannot be opened leaves the defaults and reads no initial rows; a missing section
// also leaves the defaults but is logged, and the rows are still read.
void ChromosomePool::ReadSettings() {
  const char* name = GetInFileName();
  FILE* file = std::fopen(name, "r");
  if (file != nullptr) {
    const bool found = Keywords(this).ReadSection(file, name, Sections()[0].first.c_str(),
                                                  Sections()[0].second.c_str());
    std::fclose(file);
    if (!found) LogErrorF(ERR_FILE_IO, "Using default algorithm setup.");
    m_Rows = ReadInitialRows(m_pComm->GetParamGroupPtr());
  }
  // Checked after the whole section is read, since the two keywords can come in either order. At
  // least one member has to be bred: Crossover reads the member at index m_Survivors, so a
  // population of 20 allows at most 19.
  if (m_Survivors > m_PopSize - 1) {
    LogErrorF(ERR_FILE_IO, "Survivors (%d) must lie between 0 and PopulationSize - 1; using %d",
              m_Survivors, m_PopSize - 1);
    m_Survivors = m_PopSize - 1;
  }
}

void ChromosomePool::Initialize() {
  ReadSettings();
  AllocateOrEnd(
      "a population of " + std::to_string(m_PopSize) + " members (PopulationSize)",
      [this] { MakeInitialPopulation(); },
      [this] {
        // Swapping with an empty vector gives the storage back, whereas clear would keep the
        // capacity.
        std::vector<std::unique_ptr<Chromosome>>().swap(m_Pop);
        std::vector<std::unique_ptr<Chromosome>>().swap(m_Next);
      });
}

// Fills both generations from the prototype by the chosen method, then lets the user's initial
// rows replace the first members. Also resets the generation number and the mutation counts.
void ChromosomePool::MakeInitialPopulation() {
  m_Generation = 0;
  m_pProto.reset(m_pComm->CreateProto(m_MutationRate));
  const int n = m_pProto->GetNumGenes();
  m_MutationCounts.assign(static_cast<size_t>(n) + 1, 0);
  m_Pop.clear();
  m_Next.clear();
  // The slots are null here; each path through the loop below has to fill both vectors at its
  // index.
  m_Pop.resize(static_cast<size_t>(m_PopSize));
  m_Next.resize(static_cast<size_t>(m_PopSize));

  std::unique_ptr<LatinHypercube> lhs;
  if (m_InitMethod == INIT_LHS) {
    // The hypercube is sized for one sample per member in every row.
    lhs = std::make_unique<LatinHypercube>(n, m_PopSize);
    for (int j = 0; j < n; j++) {
      Gene* g = m_pProto->GetGenePtr(j);
      lhs->InitRow(j, g->GetLwr(), g->GetUpr());
    }
  }
  // Declared outside the loop so that the walk through the tree combinations carries on from
  // member to member.
  int level = 0;
  int index = 0;
  bool treesExhausted = false;
  std::vector<double> values(static_cast<size_t>(n) + 1, 0.0);
  for (int i = 0; i < m_PopSize; i++) {
    const size_t at = static_cast<size_t>(i);
    if (m_InitMethod == INIT_QUADTREE && !treesExhausted) {
      // The trees are built once, at the first member, each spanning the bounds of its gene.
      if (m_Trees.empty()) {
        m_Trees.resize(static_cast<size_t>(n));
        for (int j = 0; j < n; j++) {
          Gene* g = m_pProto->GetGenePtr(j);
          m_Trees[static_cast<size_t>(j)].Init(g->GetLwr(), g->GetUpr());
        }
      }
      std::vector<double> combo = NextTreeCombo(m_Trees, level, index);
      if (combo.empty()) {
        // The next level has more combinations than a count can hold.
        LogErrorF(ERR_FILE_IO,
                  "Quad-tree start has no combination for member %d; the rest of the "
                  "population is drawn at random",
                  i);
        // Ends the tree walk for good, so the message appears once; this member and the later ones
        // fall through to the random branch.
        treesExhausted = true;
      } else {
        m_Pop[at].reset(m_pProto->CreateChromo(combo.data()));
        m_Next[at].reset(m_pProto->CreateChromo(combo.data()));
        continue;
      }
    }
    if (m_InitMethod == INIT_LHS) {
      // Each row is sampled once per member and the values are used for both generations. A second
      // draw for m_Next would use up samples meant for other members.
      for (int j = 0; j < n; j++) values[static_cast<size_t>(j)] = lhs->SampleRow(j);
      m_Pop[at].reset(m_pProto->CreateChromo(values.data()));
      m_Next[at].reset(m_pProto->CreateChromo(values.data()));
    } else {
      m_Pop[at].reset(m_pProto->CreateRandomChromo());
      // The two random chromosomes differ, which does no harm because selection overwrites m_Next
      // before reading it.
      m_Next[at].reset(m_pProto->CreateRandomChromo());
    }
  }
  // Rows beyond the population size are ignored: 25 rows for 20 members leave 5 unused.
  for (size_t r = 0; r < m_Rows.size() && r < m_Pop.size(); r++) {
    SetChromosome(static_cast<int>(r), m_Rows[r].data());
  }
  // The extra generation is the initial population: 50 generations of 20 members give 51 * 20 =
  // 1020 evaluations. Widening before the product avoids int overflow.
  m_pComm->SetBudget((static_cast<long long>(m_NumGenerations) + 1) * m_PopSize);
}

// Replaces the objects, so pointers to the old member become invalid, and the new ones carry the
// prototype's fitness until evaluated.
void ChromosomePool::SetChromosome(int i, const double* values) {
  m_Pop[static_cast<size_t>(i)].reset(m_pProto->CreateChromo(values));
  m_Next[static_cast<size_t>(i)].reset(m_pProto->CreateChromo(values));
}

void ChromosomePool::ConvertChromosome(Chromosome* chromosome) {
  m_pComm->ConvertChromosome(chromosome);
}

// The earliest member wins a tie. The pointer belongs to the pool, and the answer is meaningful
// after an evaluation, because newly bred members still carry a parent's fitness.
Chromosome* ChromosomePool::GetBestFit() const {
  Chromosome* best = m_Pop[0].get();
  for (const auto& c : m_Pop) {
    if (c->GetFitness() > best->GetFitness()) best = c.get();
  }
  return best;
}

double ChromosomePool::CalcMedianFitness() const {
  std::vector<double> f;
  f.reserve(m_Pop.size());
  for (const auto& c : m_Pop) f.push_back(c->GetFitness());
  return CalcMedian(f.data(), static_cast<int>(f.size()));
}

// Lays the members out one after another, gene j of member m at m * n + j; with 3 genes, gene 1 of
// member 2 is at 7.
std::vector<double> ChromosomePool::PackPopulation() const {
  const int n = m_pProto->GetNumGenes();
  std::vector<double> block(static_cast<size_t>(m_PopSize) * n, 0.0);
  for (int m = 0; m < m_PopSize; m++) {
    for (int j = 0; j < n; j++) {
      block[static_cast<size_t>(m) * n + j] =
          m_Pop[static_cast<size_t>(m)]->GetGenePtr(j)->GetValue();
    }
  }
  return block;
}

// Each member is corrected just before its own run, so a best point found by one member already
// steers the next.
void ChromosomePool::EvalSerial() {
  WriteInnerEval(INNER_EVAL_POPULATION, m_PopSize, '.');
  for (int i = 0; i < m_PopSize; i++) {
    WriteInnerEval(i + 1, m_PopSize, '.');
    m_pComm->MakeParameterCorrections(m_Pop[static_cast<size_t>(i)].get());
    m_pComm->EvalFitness(m_Pop[static_cast<size_t>(i)].get());
  }
  WriteInnerEval(INNER_EVAL_DONE, m_PopSize, '.');
}

// Process 0 corrects the whole population before anything runs, so, unlike in the serial loop,
// results of this generation affect only the next one.
void ChromosomePool::EvalParallel() {
  const int n = m_pProto->GetNumGenes();
  const bool root = (ProcessNumber() == 0);
  if (root) {
    for (auto& c : m_Pop) m_pComm->MakeParameterCorrections(c.get());
  }
  std::vector<double> block = PackPopulation();
  std::vector<double> results;
  if (m_bAsync) {
    FarmSpec spec;
    spec.shareResults = true;
    spec.take = [this](int /*j*/, const double* result, int sender) {
      // m_FarmBest lasts across generations, so the best is saved only when a result beats every
      // earlier one of the run. The sender tells the model which process made it.
      if (result[0] < m_FarmBest) {
        m_FarmBest = result[0];
        m_pModel->SaveBest(sender);
      }
    };
    FarmEvaluate(m_pModel, block, m_PopSize, n, spec, results);
  } else {
    // The block comes back as process 0 sent it, so every process holds
    // process 0's population.
    BlockEvaluate(m_pModel, block, m_PopSize, n, results);
    for (int m = 0; m < m_PopSize; m++) {
      for (int j = 0; j < n; j++) {
        m_Pop[static_cast<size_t>(m)]->GetGenePtr(j)->SetValue(
            block[static_cast<size_t>(m) * n + j]);
      }
    }
  }
  const int size = NumProcesses();
  for (int m = 0; m < m_PopSize; m++) {
    // For block runs with four processes, slots 1, 2, 3, 5 and so on count as runs elsewhere,
    // while 0, 4, 8 are process 0's own.
    const double objective = results[static_cast<size_t>(m)];
    // A farm's worker or the block's owner of slot m made the run, unless
    // it was stopped (stopped runs carry the largest double and count nowhere).
    if (root && (m_bAsync || m % size != 0) && objective < DBL_MAX) m_RunsElsewhere++;
    m_Pop[static_cast<size_t>(m)]->SetFitness(-objective);
    // Process 0 corrects the next generation towards the best of every
    // result, whichever process computed it.
    if (root) m_pComm->TakeResult(block.data() + static_cast<size_t>(m) * n, objective);
  }
}

// The process count is tested first, so the SuperMUSE batch is used only in a single-process run.
void ChromosomePool::EvalFitness() {
  if (NumProcesses() > 1) {
    EvalParallel();
    return;
  }
  if (IsSuperMUSE()) {
    const int n = m_pProto->GetNumGenes();
    std::vector<double> block(static_cast<size_t>(m_PopSize) * n, 0.0);
    ParameterGroup* group = m_pComm->GetParamGroupPtr();
    for (int m = 0; m < m_PopSize; m++) {
      m_pComm->ConvertChromosome(m_Pop[static_cast<size_t>(m)].get());
      // Each candidate passes through the group, so the batch receives the values as the group
      // reports them, in the same member-after-member layout.
      group->ReadParams(block.data() + static_cast<size_t>(m) * n);
    }
    std::vector<double> results;
    // A failed batch has already been run serially by the batch itself.
    SuperMuseBatch(m_pModel, block, m_PopSize, n, results);
    for (int m = 0; m < m_PopSize; m++) {
      m_Pop[static_cast<size_t>(m)]->SetFitness(-results[static_cast<size_t>(m)]);
    }
    return;
  }
  EvalSerial();
}

// Puts the m_Survivors best members in the first slots, best first, and fills the others with
// tournament winners. With 20 members and 2 survivors, slots 0 and 1 are elites and 18 tournaments
// follow. Drawing is with replacement over the whole population, so elites can be parents too and
// a member can meet itself.
void ChromosomePool::TourneySelection(int size) {
  const int P = m_PopSize;
  const int E = m_Survivors;
  std::vector<bool> taken(static_cast<size_t>(P), false);
  for (int j = 0; j < E; j++) {
    // The first member not yet taken becomes the candidate whatever its fitness, so a pick is
    // always found while fewer elites than members are asked for.
    int pick = -1;
    for (int i = 0; i < P; i++) {
      if (taken[static_cast<size_t>(i)]) continue;
      if (pick < 0 || m_Pop[static_cast<size_t>(i)]->GetFitness() >
                          m_Pop[static_cast<size_t>(pick)]->GetFitness()) {
        pick = i;
      }
    }
    taken[static_cast<size_t>(pick)] = true;
    m_Next[static_cast<size_t>(j)]->Copy(m_Pop[static_cast<size_t>(pick)].get());
  }
  for (int i = E; i < P; i++) {
    Chromosome* winner = m_Pop[static_cast<unsigned>(MyRand()) % static_cast<unsigned>(P)].get();
    for (int t = 1; t < size; t++) {
      Chromosome* b = m_Pop[static_cast<unsigned>(MyRand()) % static_cast<unsigned>(P)].get();
      // The strict test leaves the earlier draw as winner on a tie.
      if (b->GetFitness() > winner->GetFitness()) winner = b;
    }
    m_Next[static_cast<size_t>(i)]->Copy(winner);
  }
  // The parents were gathered in m_Next because later tournaments still needed the old members;
  // only now can m_Pop be overwritten.
  for (int j = 0; j < P; j++)
    m_Pop[static_cast<size_t>(j)]->Copy(m_Next[static_cast<size_t>(j)].get());
}

// Mates each bred member with its right neighbour in a ring and leaves the elites alone. Going
// upwards, the neighbour is still unchanged when it is read.
void ChromosomePool::Crossover() {
  const int P = m_PopSize;
  const int E = m_Survivors;
  Chromosome* first = m_Next[0].get();
  // The last member mates with the first bred one, which has changed by then, so its original is
  // kept in m_Next[0], free again after selection. With 4 members and 1 elite the pairs are 1 with
  // 2, 2 with 3, and 3 with the saved 1.
  first->Copy(m_Pop[static_cast<size_t>(E)].get());
  for (int j = E; j < P - 1; j++) {
    m_Pop[static_cast<size_t>(j)]->Crossover(m_Pop[static_cast<size_t>(j) + 1].get());
  }
  m_Pop[static_cast<size_t>(P) - 1]->Crossover(first);
}

// Elites are skipped, so the best points reach the next generation as they were.
void ChromosomePool::Mutate() {
  for (int i = m_Survivors; i < m_PopSize; i++) {
    m_Pop[static_cast<size_t>(i)]->Mutate(m_MutationCounts.data());
  }
}

// Needs the fitnesses of the current generation, and selection has to come first because it moves
// the elites to the slots the other two steps spare. The bred members need a new evaluation before
// their fitness means anything.
void ChromosomePool::CreateNxtGen() {
  m_Generation++;
  TourneySelection(2);
  Crossover();
  Mutate();
}

// Writes the best member into the parameter group as a side effect. The mutation counts cover all
// generations since the population was built.
void ChromosomePool::WriteMetrics(FILE* file) {
  ConvertChromosome(GetBestFit());
  std::fprintf(file, "Population Size         : %d\n", m_PopSize);
  std::fprintf(file, "Number of Elites        : %d\n", m_Survivors);
  std::fprintf(file, "Initialization Method   : %s\n", InitMethodName(m_InitMethod));
  ParameterGroup* group = m_pComm->GetParamGroupPtr();
  for (int j = 0; j < m_pProto->GetNumGenes(); j++) {
    std::fprintf(file, "%-12s Mutations : %d\n", group->GetParamPtr(j)->GetName(),
                 m_MutationCounts[static_cast<size_t>(j)]);
  }
}
