/*
 * Answers each objective evaluation with either the complex model or one of its surrogates. The
 * constructor reads the temporary surrogate file, builds the models into one index space with the
 * complex model at 0, and deletes the file. Execute runs every model on the first evaluation, or
 * each time when unbiased, and otherwise draws one at random by weight; the weights come from
 * ranking the best AICc values. Bookkeep merges those values across processes, and WriteMetrics
 * prints the result.
 */
#include "model/DecisionModule.h"

#include <mpi.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/Processes.h"
#include "core/RandomNumbers.h"
#include "core/RunSettings.h"
#include "core/StringUtility.h"
#include "core/TextSize.h"
#include "model/Model.h"
#include "model/Observation.h"
#include "model/ObservationGroup.h"
#include "model/SurrogateModel.h"
#include "model/SurrogateParameterGroup.h"
#include "parameters/ParameterGroup.h"

namespace {
// Only the first evaluation of the process evaluates every model in the
// biased scheme.
bool m_bFirstEval = true;

}  // namespace

const SectionMarkers& DecisionSettings::Sections() {
  static const SectionMarkers markers = {{kBeginSurrogateModels, kEndSurrogateModels}};
  return markers;
}

KeywordTable DecisionSettings::Keywords(DecisionSettings* s) {
  KeywordTable table(Sections()[0].first);
  table
      .Call(
          "SelectionScheme", {"unbiased", "biased-but-random"},
          [s](char* line) {
            // Remembers that the keyword was present, so the constructor reports an unknown scheme
            // only when a word was really given.
            s->m_bSchemeGiven = true;
            s->m_Scheme = KeywordTable::KeywordValue(line);
            s->m_bBiased = (s->m_Scheme != "unbiased");
          },
          "biased-but-random")
      // 0 leaves the complex model alone.
      .Int("NumberOfSurrogates", &s->m_NumSurrogates, 0)
      .AtLeast(0);
  return table;
}

DecisionModule::DecisionModule(ModelABC* complexModel) {
  m_pComplex = dynamic_cast<Model*>(complexModel);
  m_NumModels = 1;
  m_TotalEvals = 0;
  const std::string srgFile = GetSrgFileName();
  FILE* file = std::fopen(srgFile.c_str(), "r");
  if (file == nullptr) FileOpenFailure("DecisionModule::CTOR", srgFile.c_str());

  Keywords(this).TakeEach(file);
  if (m_Scheme == "unbiased") {
    std::printf("Selection scheme is unbiased, all models evaluated every time\n");
  } else if (m_Scheme == "biased-but-random") {
    std::printf("Selection scheme is biased-but-random\n");
  } else if (m_bSchemeGiven) {
    std::printf("Unknown selection scheme: %s\n", m_Scheme.c_str());
    std::printf("defaulting to biased-but-random.\n");
  }
  // Every declared surrogate needs its block; the count of models is known
  // only once they are all there.
  for (int i = 1; i <= m_NumSurrogates; i++) {
    char marker[64];
    std::snprintf(marker, sizeof(marker), "Begin_S%d_Model", i);
    // Each search starts from the top, so the blocks may stand in any order in the file.
    std::rewind(file);
    FindToken(file, marker, srgFile.c_str());
    std::snprintf(marker, sizeof(marker), "End_S%d_Model", i);
    std::rewind(file);
    FindToken(file, marker, srgFile.c_str());
  }
  std::fclose(file);
  m_NumModels = m_NumSurrogates + 1;

  m_Models.assign(static_cast<size_t>(m_NumModels), nullptr);
  m_Models[0] = complexModel;
  // Surrogate numbers start at 1 because index 0 belongs to the complex model, so S1 sits at index
  // 1.
  for (int i = 1; i < m_NumModels; i++) {
    char name[32];
    std::snprintf(name, sizeof(name), "S%d", i);
    const std::string block = GetDynFileName(name);
    m_Surrogates.push_back(std::make_unique<SurrogateModel>(block.c_str(), complexModel, name));
    m_Models[static_cast<size_t>(i)] = m_Surrogates.back().get();
  }
  GetDynFileName(nullptr);

  const size_t n = static_cast<size_t>(m_NumModels);
  m_Evals.assign(n, 0);
  // The largest double stands for no result yet, so the first smaller AICc replaces it.
  m_BestAICc.assign(n, DBL_MAX);
  m_BestWSSE.assign(n, DBL_MAX);
  m_CurAICc.assign(n, DBL_MAX);
  m_CurWSSE.assign(n, DBL_MAX);
  // Equal weights until the first evaluation ranks the models.
  m_Weights.assign(n + 1, 1);
  m_Weights[n] = m_NumModels;
  std::remove(srgFile.c_str());
  IncCtorCount();
}

DecisionModule::~DecisionModule() { Destroy(); }

void DecisionModule::Destroy() {
  // The destructor calls this again after an explicit Destroy; the flag keeps the destruction from
  // being counted twice.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Models.clear();
  for (auto& surrogate : m_Surrogates) surrogate.reset();
  m_Surrogates.clear();
  m_Evals.clear();
  m_BestAICc.clear();
  m_BestWSSE.clear();
  m_CurAICc.clear();
  m_CurWSSE.clear();
  m_Weights.clear();
  IncDtorCount();
}

int DecisionModule::GetNumModelParams(int i) {
  if (i == 0) {
    ParameterGroup* group = m_pComplex->GetParamGroupPtr();
    return (group != nullptr) ? group->GetNumParams() : 0;
  }
  // The cast holds because the constructor puts only SurrogateModel objects behind index 0.
  auto* surrogate = static_cast<SurrogateModel*>(m_Models[static_cast<size_t>(i)]);
  return surrogate->GetSurrogateParamGroupPtr()->GetNumTiedParams();
}

// With f = 10, n = 10 observations and k = 2 the logarithm is 0, and 6 + 24 / 6 gives 10. The last
// term is the small-sample correction, which grows as k nears n - 2.
double DecisionModule::CalcAICc(double f, int k) const {
  ObservationGroup* obs = m_pComplex->GetObsGroupPtr();
  const double n = (obs != nullptr) ? obs->GetNumObs() : 0.0;
  const double k1 = k + 1.0;
  return n * std::log(f / n) + 2.0 * k1 + 2.0 * k1 * (k + 2.0) / (n - k - 2.0);
}

// Ties share a rank because the comparisons are strict: for 5, 3, 5 with order 1 the ranks are 2,
// 1, 2.
int DecisionModule::GetRank(int i, const double* values, int n, int order) {
  if (n <= 0 || (order != 0 && order != 1)) return 1;
  int rank = 1;
  for (int j = 0; j < n; j++) {
    if (order == 1 && values[j] < values[i]) rank++;
    if (order == 0 && values[j] > values[i]) rank++;
  }
  return rank;
}

int DecisionModule::GetRank(int i, const int* values, int n, int order) {
  if (n <= 0 || (order != 0 && order != 1)) return 1;
  int rank = 1;
  for (int j = 0; j < n; j++) {
    if (order == 1 && values[j] < values[i]) rank++;
    if (order == 0 && values[j] > values[i]) rank++;
  }
  return rank;
}

void DecisionModule::ComputeWeights() {
  int sum = 0;
  for (int i = 0; i < m_NumModels; i++) {
    // Order 0 counts the models with a higher AICc, so the lowest AICc gets the largest weight:
    // 10, 20, 30 become weights 3, 2, 1 with sum 6. No weight falls below 1, so every model can
    // still be drawn.
    const int w = GetRank(i, m_BestAICc.data(), m_NumModels, 0);
    m_Weights[static_cast<size_t>(i)] = w;
    sum += w;
  }
  m_Weights[static_cast<size_t>(m_NumModels)] = sum;
}

void DecisionModule::HandOver(int i) {
  ModelABC* surrogate = m_Models[static_cast<size_t>(i)];
  m_pComplex->SetObjFuncVal(surrogate->GetObjFuncVal());
  ObservationGroup* from = surrogate->GetObsGroupPtr();
  ObservationGroup* to = m_pComplex->GetObsGroupPtr();
  if (from == nullptr || to == nullptr) return;
  // By name: the sensitivity check may have taken observations out of the
  // complex model's group after the surrogates copied it.
  for (int j = 0; j < to->GetNumObs(); j++) {
    Observation* target = to->GetObsPtr(j);
    const Observation* source = from->GetObsPtr(j);
    // The same position is tried first; the search by name runs only when the two lists have
    // drifted apart.
    if (source == nullptr || std::strcmp(source->GetName(), target->GetName()) != 0) {
      source = from->GetObsPtr(target->GetName());
    }
    if (source != nullptr) target->SetComputedVal(source->GetComputedVal(false, false));
  }
}

// Counts the run but copies nothing to the complex model. The hand-over is left to the callers, so
// Execute can run all models first and pass on only the chosen one's values.
double DecisionModule::EvalModel(int i) {
  double f;
  if (i == 0) {
    f = m_pComplex->StdExecute(0.0);
  } else {
    f = m_Models[static_cast<size_t>(i)]->Execute();
  }
  m_Evals[static_cast<size_t>(i)]++;
  m_TotalEvals++;
  return f;
}

double DecisionModule::EvalComplex() { return EvalModel(0); }

double DecisionModule::EvalSurrogate(int i) {
  const double f = EvalModel(i);
  HandOver(i);
  return f;
}

double DecisionModule::Execute() {
  int chosen = 0;
  double f;
  if (m_bFirstEval || !m_bBiased) {
    // Every model once, in index order. The chosen model's run of this pass
    // is its answer: it is not run a second time.
    for (int i = 0; i < m_NumModels; i++) {
      const size_t s = static_cast<size_t>(i);
      m_CurWSSE[s] = EvalModel(i);
      m_CurAICc[s] = CalcAICc(m_CurWSSE[s], GetNumModelParams(i));
      // The first pass seeds the best values of every model, since the update at the end of
      // Execute covers only the chosen one.
      if (m_bFirstEval) {
        m_BestWSSE[s] = m_CurWSSE[s];
        m_BestAICc[s] = m_CurAICc[s];
      }
    }
    for (int j = 1; j < m_NumModels; j++) {
      if (m_CurAICc[0] >= m_CurAICc[static_cast<size_t>(j)]) chosen = j;
    }
    // The flag belongs to the process, not to this object, so a later DecisionModule starts with
    // the weighted draw if it is biased.
    m_bFirstEval = false;
    f = m_CurWSSE[static_cast<size_t>(chosen)];
    // The complex model ran last but the surrogates after it; whichever
    // answers, the complex model must hold its values.
    if (chosen > 0) {
      HandOver(chosen);
    } else {
      m_pComplex->SetObjFuncVal(f);
    }
  } else {
    const unsigned int r =
        static_cast<unsigned int>(MyRand()) % static_cast<unsigned int>(GetWeightSum());
    // The last model is the default when no running sum exceeds r. With weights 3, 2, 1 the sum is
    // 6: r = 4 passes 3 and stops below 5, choosing model 1, while r = 5 falls through to model 2.
    chosen = m_NumModels - 1;
    unsigned int running = 0;
    for (int i = 0; i < m_NumModels - 1; i++) {
      running += static_cast<unsigned int>(m_Weights[static_cast<size_t>(i)]);
      if (r < running) {
        chosen = i;
        break;
      }
    }
    f = (chosen == 0) ? EvalComplex() : EvalSurrogate(chosen);
  }

  // The chosen model's best AICc so far, and the objective that gave it.
  const size_t d = static_cast<size_t>(chosen);
  const double aicc = CalcAICc(f, GetNumModelParams(chosen));
  if (m_BestAICc[d] > aicc) {
    m_BestAICc[d] = aicc;
    m_BestWSSE[d] = f;
  }
  if (m_bBiased) ComputeWeights();
  return f;
}

void DecisionModule::ShareWeights() {
  const int size = NumProcesses();
  if (size <= 1 || !m_bBiased) return;
  // Each process broadcasts in turn and the others keep the smaller value, so after the loop all
  // processes hold the same bests and compute the same weights. All of them must enter this with
  // the same number of models.
  for (int root = 0; root < size; root++) {
    for (size_t j = 0; j < m_BestAICc.size(); j++) {
      double value = m_BestAICc[j];
      MPI_Bcast(&value, 1, MPI_DOUBLE, root, MPI_COMM_WORLD);
      if (value < m_BestAICc[j]) m_BestAICc[j] = value;
      value = m_BestWSSE[j];
      MPI_Bcast(&value, 1, MPI_DOUBLE, root, MPI_COMM_WORLD);
      if (value < m_BestWSSE[j]) m_BestWSSE[j] = value;
    }
  }
  ComputeWeights();
}

void DecisionModule::CollectMetrics() {
  const int size = NumProcesses();
  if (size <= 1) return;
  const int rank = ProcessNumber();
  // Process 0 adds the counts of processes 1 and up to its own; the others take part only because
  // a broadcast needs every process. A second call would add the same counts again.
  for (int root = 1; root < size; root++) {
    int value = m_TotalEvals;
    MPI_Bcast(&value, 1, MPI_INT, root, MPI_COMM_WORLD);
    if (rank == 0) m_TotalEvals += value;
    for (size_t j = 0; j < m_Evals.size(); j++) {
      value = m_Evals[j];
      MPI_Bcast(&value, 1, MPI_INT, root, MPI_COMM_WORLD);
      if (rank == 0) m_Evals[j] += value;
    }
  }
}

// The same value of final is needed on all processes, or the broadcasts no longer pair up.
void DecisionModule::Bookkeep(bool final) {
  ShareWeights();
  if (final) CollectMetrics();
}

void DecisionModule::WriteMetrics(FILE* file) {
  if (m_bBiased) {
    std::fprintf(file, "Selection Scheme       : biased-but-random\n");
    std::fprintf(file, "Complex Selection Weight   : %d\n", m_Weights[0]);
    for (int i = 1; i < m_NumModels; i++) {
      std::fprintf(file, "S%02d Selection Weight   : %d\n", i, m_Weights[static_cast<size_t>(i)]);
    }
  } else {
    std::fprintf(file, "Selection Scheme       : unbiased\n");
  }
  std::fprintf(file, "Complex Evals           : %d\n", m_Evals[0]);
  std::fprintf(file, "Complex Best AICc       : %lf\n", m_BestAICc[0]);
  std::fprintf(file, "Complex Best WSSE       : %lf\n", m_BestWSSE[0]);
  for (int i = 1; i < m_NumModels; i++) {
    const size_t s = static_cast<size_t>(i);
    std::fprintf(file, "S%02d Evals               : %d\n", i, m_Evals[s]);
    std::fprintf(file, "S%02d Best AICc           : %lf\n", i, m_BestAICc[s]);
    std::fprintf(file, "S%02d Best WSSE           : %lf\n", i, m_BestWSSE[s]);
  }
  std::fprintf(file, "Total Evals             : %d\n", m_TotalEvals);
}
