/*
 * Visits the points of a regular grid spanned between the parameter bounds, one mini-grid at a
 * time, and remembers the lowest-valued point. The grid is not stored as a whole: each point has a
 * number, counted from 0, and its coordinates are worked out from that number when a mini-grid is
 * filled. InitFromFile must come first, as it sets the sizes, steps and radices the other steps
 * use. Optimize then evaluates the filled batch, records it and fills the next one, with m_Best
 * carrying the best parameters and, in one extra last entry, their objective.
 */
#include "sampling/GridAlgorithm.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/NumberText.h"
#include "core/Processes.h"
#include "core/ProgressWriters.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/SettingSizes.h"
#include "model/ParallelSchemes.h"
#include "model/SuperMUSE.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/ProgramFrame.h"
#include "sampling/SamplingSteps.h"
#include "stats/StatUtility.h"

namespace {
constexpr const char* kGridName = "Grid Algorithm (Exhaustive Search)";
constexpr int kDefaultDimension = 2;
}  // namespace

GridAlgorithm::GridAlgorithm(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  IncCtorCount();
}

GridAlgorithm::~GridAlgorithm() { Destroy(); }

void GridAlgorithm::Destroy() {
  // A second call, as from the destructor after an explicit Destroy, must not raise the destructor
  // count again.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Grid = GridStruct();
  m_Dims.clear();
  m_Lower.clear();
  m_Radix.clear();
  m_Best.clear();
  m_GridSize = 0;
  m_Remaining = 0;
  m_NumMiniGrids = 0;
  m_CurIter = 0;
  IncDtorCount();
}

const SectionMarkers& GridSettings::Sections() {
  static const SectionMarkers markers = {{"BeginGridAlg", "EndGridAlg"}};
  return markers;
}

// Depends on values already in s: the length of m_Dims tells how many dimensions to read, and
// m_MiniGridSize is the default named in the fallback text. InitFromFile therefore sets both
// before it calls this.
KeywordTable GridSettings::Keywords(GridSettings* s) {
  KeywordTable keywords(Sections()[0].first);
  const std::string fallback =
      "Invalid EvalsPerIter (%s), defaulting to " + std::to_string(s->m_MiniGridSize);
  keywords
      .Call(
          "Dimensions",
          [s](char* line) {
            const int np = static_cast<int>(s->m_Dims.size());
            const char* text = std::strstr(line, "Dimensions") + std::strlen("Dimensions");
            char word[TEXT_SIZE];
            for (int i = 0; i < np; i++) {
              int j = ExtractString(text, word);
              j = ValidateExtraction(j, i, np, "GridAlgorithm::InitFromFile()");
              double value = 0.0;
              // A value of 2.5 differs from its truncated value 2 and is refused; a whole number
              // below 2 is only logged and replaced further down.
              if ((ParseNumberWord(word, &value) != WordStatus::kOk) ||
                  (value != std::trunc(value))) {
                FatalAllF(ERR_PARSE, "Dimensions, value %d: |%s| is not a whole number", i + 1,
                          word);
              }
              // More levels than a count holds cannot fit into a grid either.
              if (value > static_cast<double>(INT_MAX)) {
                FatalAllF(ERR_GRID_SIZE,
                          "Invalid grid size: Dimensions, value %d: |%s| gives more than %d points",
                          i + 1, word, INT_MAX);
              }
              int dim = kDefaultDimension;
              // A single level would make the divisor of the step in InitFromFile zero, so
              // anything below 2 becomes 2.
              if (value < kDefaultDimension) {
                LogErrorF(ERR_FILE_IO, "Invalid grid dimension (%s), defaulting to 2", word);
              } else {
                dim = static_cast<int>(value);
              }
              s->m_Dims[static_cast<size_t>(i)] = dim;
              text += j;
            }
          },
          "integers, one per parameter (at least 2)", "2 each")
      .Int("EvalsPerIter", &s->m_MiniGridSize)
      .AtLeast(1)
      .OrDefault(fallback.c_str());
  return keywords;
}

void GridAlgorithm::InitFromFile(const char* fileName) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = group->GetNumParams();
  // The default batch grows with the parameters and the processes: 3 parameters on 4 processes
  // give 120 points. A setting in the file replaces it.
  m_MiniGridSize = 10 * np * NumProcesses();
  m_Dims.assign(static_cast<size_t>(np), kDefaultDimension);

  FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) {
    LogError(ERR_FILE_IO, "Couldn't open Grid config. file. Using Defaults");
  } else {
    Keywords(this).ReadSection(file, fileName, Sections()[0].first.c_str(),
                               Sections()[0].second.c_str(), SectionEnd::kBeginsWith);
    std::fclose(file);
  }

  // The product is formed in 64 bits so that a large grid is refused instead
  // of wrapping round to a small or negative size.
  m_GridSize = 1;
  for (int d : m_Dims) {
    // Before each step the size is at most INT_MAX, and so is d, so the product stays below 2^62
    // and cannot overflow before the check sees it.
    m_GridSize *= d;
    if (m_GridSize > INT_MAX) {
      FatalAllF(ERR_GRID_SIZE, "Invalid grid size: the grid holds more than %d points", INT_MAX);
    }
  }
  if (m_GridSize < 1) FatalAllF(ERR_FILE_IO, "Invalid grid size: %lld", m_GridSize);

  // The cast cannot lose digits, since the grid size was just limited to INT_MAX.
  if (m_MiniGridSize > m_GridSize) m_MiniGridSize = static_cast<int>(m_GridSize);
  // m_MiniGridSize shrinks for a short last batch, while the full size is still needed to number
  // the points and for the final metrics.
  m_FirstMiniGridSize = m_MiniGridSize;
  // Rounds up so that a partial last batch counts: 125 points in batches of 60 give (125 + 59) /
  // 60 = 3.
  m_NumMiniGrids = static_cast<int>((m_GridSize + m_MiniGridSize - 1) / m_MiniGridSize);

  m_Grid.numParams = np;
  AllocateOrEnd(
      "a mini-grid of " + std::to_string(m_MiniGridSize) + " points (EvalsPerIter)",
      [&] {
        m_Grid.points.assign(static_cast<size_t>(m_MiniGridSize), std::vector<double>(np, 0.0));
        m_Grid.values.assign(static_cast<size_t>(m_MiniGridSize), DBL_MAX);
      },
      [this] { m_Grid = GridStruct(); });
  m_Grid.steps.assign(static_cast<size_t>(np), 0.0);
  m_Lower.assign(static_cast<size_t>(np), 0.0);
  m_Radix.assign(static_cast<size_t>(np), 1);
  for (int i = 0; i < np; i++) {
    ParameterABC* p = group->GetParamPtr(i);
    m_Lower[i] = p->GetLwrBnd();
    // Both bounds are grid levels, so n levels leave n - 1 gaps: 5 levels from 0 to 10 give a step
    // of 2.5.
    m_Grid.steps[i] = (p->GetUprBnd() - p->GetLwrBnd()) / (m_Dims[i] - 1);
  }
  // m_Radix[i] is the product of the dimensions from i to the last, hence the backward loop.
  // Dimensions 3, 4, 5 give 60, 20, 5.
  for (int i = np - 1; i >= 0; i--) {
    m_Radix[i] = m_Dims[i] * ((i == np - 1) ? 1 : m_Radix[i + 1]);
  }
}

// Reads k as a number with one digit per parameter, the last parameter varying fastest. With
// dimensions 3, 4, 5 and k = 37 the levels are 37 / 20 = 1, then 37 % 20 = 17 and 17 / 5 = 3, then
// 37 % 5 = 2; the level times the step is added to the lower bound.
double GridAlgorithm::GetGridVal(long long k, int i) const {
  const int np = static_cast<int>(m_Dims.size());
  long long level = k % m_Radix[i];
  if (i < np - 1) level /= m_Radix[i + 1];
  return m_Lower[i] + static_cast<double>(level) * m_Grid.steps[i];
}

// Writes points first to first + size - 1 and resets their objectives, so no result of the
// previous batch stays beside a new point. A size of 0, as after the last batch, changes nothing.
void GridAlgorithm::FillMiniGrid(long long first, int size) {
  const int np = m_Grid.numParams;
  for (int j = 0; j < size; j++) {
    for (int i = 0; i < np; i++) m_Grid.points[j][i] = GetGridVal(first + j, i);
    m_Grid.values[j] = DBL_MAX;
  }
}

// Packs the batch row by row, so parameter i of point j sits at j * np + i, and copies the results
// back in the same order. The returned flag tells the caller to stop; entries at DBL_MAX may then
// be points that were not run.
bool GridAlgorithm::EvaluateGrid() {
  const int np = m_Grid.numParams;
  const int size = m_MiniGridSize;
  std::vector<double> candidates(static_cast<size_t>(size) * np);
  for (int j = 0; j < size; j++) {
    std::copy(m_Grid.points[j].begin(), m_Grid.points[j].end(),
              candidates.begin() + static_cast<long>(j) * np);
  }
  std::vector<double> results;
  bool stop;
  // Progress marks are written only when a single process works without SuperMUSE; the other
  // branch hands BlockEvaluate no callback.
  if (NumProcesses() == 1 && !IsSuperMUSE()) {
    WriteInnerEval(-8, size, '.');
    stop = BlockEvaluate(m_pModel, candidates, size, np, results,
                         [size](int j) { WriteInnerEval(j + 1, size, '.'); });
    WriteInnerEval(-3, size, '.');
  } else {
    stop = BlockEvaluate(m_pModel, candidates, size, np, results);
  }
  for (int j = 0; j < size; j++) m_Grid.values[j] = results[static_cast<size_t>(j)];
  return stop;
}

void GridAlgorithm::Optimize() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = group->GetNumParams();
  const int rank = ProcessNumber();
  InitFromFile(GetInFileName());

  // Until a grid point improves on it, the best point is where the group
  // stands, so that a run stopped early reports real values.
  m_Best.assign(static_cast<size_t>(np) + 1, DBL_MAX);
  // Fills the first np entries; the extra one behind them is the objective, at DBL_MAX so that any
  // smaller result replaces it.
  group->ReadParams(m_Best.data());
  m_Best[np] = DBL_MAX;
  m_Remaining = m_GridSize;
  m_CurIter = 0;
  FillMiniGrid(0, m_MiniGridSize);

  // Every process keeps its own report; process 0's holds the record.
  WriteSetup(m_pModel, kGridName);
  if (rank == 0) {
    WriteBanner(m_pModel, "iter   best value     ", "Median Value");
  }

  bool stop = StopRequested();
  // A warm-start or extracted point is evaluated on its own, before the grid,
  // so that every grid point is still visited.
  const bool warm = m_pModel->CheckWarmStart();
  if (warm) WarmStart();
  // This point counts neither as an iteration nor against m_Remaining, so the numbering of the
  // grid points is unaffected. A stop during it skips the loop below.
  if (!stop && (warm || group->m_bExtracted)) {
    std::vector<double> start(static_cast<size_t>(np));
    group->ReadParams(start.data());
    std::vector<double> value;
    stop = BlockEvaluate(m_pModel, start, 1, np, value);
    if (value[0] < m_Best[np]) {
      std::copy(start.begin(), start.end(), m_Best.begin());
      m_Best[np] = value[0];
    }
  }

  // The flag is tested only at the head, so a batch that was stopped part way is still searched
  // for a better point and recorded before the loop ends.
  while (!stop) {
    m_CurIter++;
    stop = EvaluateGrid();
    // A stop can come inside the batch: the points it kept from running hold
    // the largest double as a stand-in, which is no result. The decision is
    // the broadcast one, so every process leaves out the same points.
    std::vector<double> ran;
    ran.reserve(static_cast<size_t>(m_MiniGridSize));
    for (int j = 0; j < m_MiniGridSize; j++) {
      const double value = m_Grid.values[j];
      if (stop && value >= DBL_MAX) continue;
      ran.push_back(value);
      // The strict comparison keeps the earlier of two equal points, so a start point evaluated
      // before the grid wins a tie.
      if (value < m_Best[np]) {
        std::copy(m_Grid.points[j].begin(), m_Grid.points[j].end(), m_Best.begin());
        m_Best[np] = value;
      }
    }
    // A batch the stop kept from running at all is no iteration.
    if (ran.empty()) {
      // Takes back the increment at the head of the loop. Leaving here also means CalcMedian is
      // never given an empty list.
      m_CurIter--;
      break;
    }
    m_Remaining -= m_MiniGridSize;
    // Must come before FillMiniGrid, which overwrites these points, and before m_MiniGridSize is
    // cut to the size of the next batch.
    if (rank == 0) WriteGrid(&m_Grid, m_MiniGridSize);
    const double median = CalcMedian(ran.data(), static_cast<int>(ran.size()));
    group->WriteParams(m_Best.data());

    // With 125 points in batches of 60, 5 remain after the second batch, so the third holds 5;
    // after that the size becomes 0.
    if (m_Remaining < m_MiniGridSize) m_MiniGridSize = static_cast<int>(m_Remaining);
    // The offset uses the full batch size: in that example the third batch starts at 2 * 60 = 120,
    // whereas the shortened size would give 2 * 5 = 10 and visit old points again.
    FillMiniGrid(static_cast<long long>(m_CurIter) * m_FirstMiniGridSize, m_MiniGridSize);

    if (rank == 0) {
      WriteRecord(m_pModel, m_CurIter, m_Best[np], median);
      WriteSamplingStatus(
          static_cast<float>(m_CurIter) * 100.0f / static_cast<float>(m_NumMiniGrids),
          m_NumMiniGrids, m_CurIter, m_pModel->GetCounter());
    }
    m_pModel->Bookkeep(false);
    if (m_CurIter >= m_NumMiniGrids) break;
  }

  // Every process reruns the best point before the closing Bookkeep, but the value reported is the
  // stored m_Best[np]. Without any improvement these are the values the group held when Optimize
  // began.
  group->WriteParams(m_Best.data());
  m_pModel->Execute();
  m_pModel->Bookkeep(true);
  if (rank == 0) {
    // The loop may have left the size of a short or empty batch here; WriteMetrics is to print the
    // regular one.
    m_MiniGridSize = m_FirstMiniGridSize;
    WriteOptimal(m_pModel, m_Best[np]);
    WriteSamplingStatus(static_cast<float>(m_CurIter) * 100.0f / static_cast<float>(m_NumMiniGrids),
                        m_NumMiniGrids, m_CurIter, m_pModel->GetCounter());
    WriteAlgMetrics(this);
  }
}

void GridAlgorithm::Calibrate() { CalibrateWithStats(this, m_pModel); }

void GridAlgorithm::WarmStart() { WarmStartFromRecord(m_pModel); }

void GridAlgorithm::WriteMetrics(FILE* file) {
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(file, "Algorithm               : %s\n", kGridName);
  std::fprintf(file, "Max Iterations          : %d\n", m_NumMiniGrids);
  std::fprintf(file, "Actual Iterations       : %d\n", m_CurIter);
  std::fprintf(file, "Grid Size               : %lld\n", m_GridSize);
  std::fprintf(file, "Grid Dimensions         : ");
  for (size_t i = 0; i < m_Dims.size(); i++) {
    std::fprintf(file, "%s%d", (i == 0) ? "" : " by ", m_Dims[i]);
  }
  std::fprintf(file, "\n");
  std::fprintf(file, "Mini Grid Size          : %d\n", m_MiniGridSize);
  if (NumProcesses() > 1) {
    // Derived from the points left over, so it counts whole mini-grids; the separate start point
    // and the closing rerun are not included.
    std::fprintf(file, "Total Evals             : %lld\n", m_GridSize - m_Remaining);
  } else {
    m_pModel->WriteMetrics(file);
  }
}
