/*
 * Searches in up to three stages that share one budget: user-given rows, a Latin hypercube batch
 * over the whole box, then batches of random steps around the best point. Evaluate runs a point
 * and leaves it in the parameter group, from which InsertParamSet reads it back, files it in
 * m_List by objective and adapts the step sizes and directions of later batches. The head of
 * m_List is thus the best point so far and the centre of the next step. SizeBatches splits the
 * budget and runs again once the user's rows are spent.
 */
#include "sampling/SamplingAlgorithm.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/ProgressWriters.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "parameters/InitialRows.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "population/LatinHypercube.h"
#include "run/ProgramFrame.h"
#include "run/ReportWriters.h"
#include "sampling/SamplingSteps.h"

namespace {
constexpr const char* kSamplingName = "Sampling Method";
constexpr const char* kUserRowsCaller = "SamplingAlgorithm::UserDefinedEvaluations()";
}  // namespace

// The order matters: the input file gives the budget, the budget gives the batch sizes, and those
// size m_Points. The first batch takes the extra samples as well, so it is the largest.
SamplingAlgorithm::SamplingAlgorithm(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  IncCtorCount();
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  m_NumParams = group->GetNumParams();
  InitFromFile(GetInFileName());
  SizeBatches(m_MaxEvals);
  m_Points.assign(static_cast<size_t>(m_SamplesPerIter + m_ExtraSamples),
                  Sample{std::vector<double>(static_cast<size_t>(m_NumParams), 0.0), DBL_MAX});
  m_Lower.resize(static_cast<size_t>(m_NumParams));
  m_Upper.resize(static_cast<size_t>(m_NumParams));
  m_StdDev.resize(static_cast<size_t>(m_NumParams));
  m_FwdWeight.assign(static_cast<size_t>(m_NumParams), 0.5);
  for (int i = 0; i < m_NumParams; i++) {
    ParameterABC* p = group->GetParamPtr(i);
    m_Lower[i] = p->GetLwrBnd();
    m_Upper[i] = p->GetUprBnd();
    // A quarter of the range is the starting step, 2.5 for bounds 0 and 10. The first sample filed
    // replaces it with one derived from its own value.
    m_StdDev[i] = (m_Upper[i] - m_Lower[i]) * 0.25;
  }
}

SamplingAlgorithm::~SamplingAlgorithm() { Destroy(); }

void SamplingAlgorithm::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_List.clear();
  m_Points.clear();
  m_StdDev.clear();
  m_FwdWeight.clear();
  m_Lower.clear();
  m_Upper.clear();
  m_Start.clear();
  IncDtorCount();
}

const SectionMarkers& SamplingAlgorithmSettings::Sections() {
  static const SectionMarkers markers = {{"BeginSamplingAlg", "EndSamplingAlg"}};
  return markers;
}

KeywordTable SamplingAlgorithmSettings::Keywords(SamplingAlgorithmSettings* s) {
  KeywordTable keywords(Sections()[0].first);
  keywords.Int("MaxEvaluations", &s->m_MaxEvals).AtLeast(1).OrDefault(1.0);
  return keywords;
}

// A file that cannot be opened ends in the failure call, whereas a missing section is only logged
// and leaves the members at their defaults.
void SamplingAlgorithm::InitFromFile(const char* fileName) {
  FILE* file = std::fopen(fileName, "r");
  // Every process reads the same input file, so every one fails alike.
  if (file == nullptr) FileOpenFailureAll("SamplingAlgorithm::CTOR", fileName);
  const bool found = Keywords(this).ReadSection(file, fileName, Sections()[0].first.c_str(),
                                                Sections()[0].second.c_str());
  std::fclose(file);
  if (!found) LogError(ERR_FILE_IO, "Using default algorithm setup.");
}

// Splits the budget into about as many iterations as samples per iteration, with nothing lost: 27
// gives 5 iterations of 5 samples and 2 extra. The first batch then takes 5 + 2 and four more take
// 5 each, 27 in all. The budget must be at least 1, or the divisions are by zero.
void SamplingAlgorithm::SizeBatches(int budget) {
  m_NumIters = static_cast<int>(std::sqrt(static_cast<double>(budget)));
  m_SamplesPerIter = budget / m_NumIters;
  m_ExtraSamples = budget % m_NumIters;
}

const std::vector<double>& SamplingAlgorithm::BestValues() const {
  // A head at the largest double means that nothing has scored yet, so the starting values stand
  // in for it.
  if (!m_List.empty() && m_List.front().objective < DBL_MAX) return m_List.front().values;
  return m_Start;
}

double SamplingAlgorithm::BestObjective() const {
  return m_List.empty() ? DBL_MAX : m_List.front().objective;
}

// Files the point now held by the parameter group, so it must follow the Evaluate of that point
// before anything else writes to the group. The list stays sorted by rising objective.
const SamplingAlgorithm::Sample& SamplingAlgorithm::InsertParamSet(double objective) {
  Sample sample{std::vector<double>(static_cast<size_t>(m_NumParams), 0.0), objective};
  m_pModel->GetParamGroupPtr()->ReadParams(sample.values.data());

  const bool wasEmpty = m_List.empty();
  const bool newBest = wasEmpty || objective < m_List.front().objective;
  if (newBest) {
    // Shrinks from 1 at iteration 0 towards 0 as the iterations are used up: with 5 iterations, a
    // best value of 8 found in iteration 2 gives a step size of 8 * 0.6 = 4.8.
    const double scale = static_cast<double>(m_NumIters - m_CurIter) / m_NumIters;
    for (int i = 0; i < m_NumParams; i++) {
      // The value itself, not its magnitude: a negative value gives a
      // negative step size, which the step limit then no longer bounds.
      m_StdDev[i] = sample.values[i] * scale;
      // Keeps going the way that paid off: a value that fell from 3 to 2 gets weight 0, downwards,
      // and one that rose or stayed gets 1. The old best is still at the head here, so this has to
      // come before the insertion.
      if (!wasEmpty) m_FwdWeight[i] = (m_List.front().values[i] > sample.values[i]) ? 0.0 : 1.0;
    }
  } else {
    // A sample that brought no improvement turns every direction round, 0 to 1 and back; a weight
    // of 0.5 stays as it is.
    for (double& w : m_FwdWeight) w = 1.0 - w;
  }

  // Passes equal objectives too, so of two equal samples the earlier stays in front, in line with
  // the strict comparison that decides on a new best.
  auto it = m_List.begin();
  while (it != m_List.end() && !(it->objective > objective)) ++it;
  return *m_List.insert(it, std::move(sample));
}

// Returns false when a stop kept the run from happening; such a point is neither counted nor to be
// filed. The largest double without a stop is an ordinary bad result and counts.
bool SamplingAlgorithm::Evaluate(const std::vector<double>& point, double* objective) {
  m_pModel->GetParamGroupPtr()->WriteParams(point.data());
  *objective = m_pModel->Execute();
  if (*objective >= DBL_MAX && IsQuit()) return false;
  m_AlgCount++;
  return true;
}

void SamplingAlgorithm::UserDefinedEvaluations() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = m_NumParams;
  // The rows come from the input file itself, not from a temporary copy.
  const std::vector<std::vector<double>> rows = ReadInitialRows(group, GetVorFileName());
  if (rows.empty()) return;

  // Each row is filed at its own objective, so the head of the list is the
  // best of them whatever their order in the file.
  const int count = static_cast<int>(rows.size());
  WriteInnerEval(-13, count, '.');
  for (int k = 0; k < count; k++) {
    double f = 0.0;
    if (Evaluate(rows[k], &f)) InsertParamSet(f);
    WriteInnerEval(k + 1, 0, '.');
  }
  WriteInnerEval(-3, 0, '.');

  m_bFirst = false;
  // More rows than the budget still leave 1, the least SizeBatches can divide by.
  const int left = (m_MaxEvals - count < 1) ? 1 : m_MaxEvals - count;
  SizeBatches(left);
  // A smaller budget can need larger batches: 100 gives 10 iterations of 10 samples, but after one
  // user row 99 gives 9 of 11. Without the resize the later batches would run past the end of
  // m_Points.
  const size_t needed = static_cast<size_t>(std::max(m_SamplesPerIter, m_ExtraSamples));
  if (m_Points.size() < needed) {
    m_Points.resize(needed, Sample{std::vector<double>(static_cast<size_t>(np), 0.0), DBL_MAX});
  }

  group->WriteParams(BestValues().data());
  WriteRecord(m_pModel, -1, BestObjective(), 100.0);
  WriteSamplingStatus(0.0f, m_NumIters, -1, m_pModel->GetCounter());
}

// Fills the first count points, so m_Points must already hold that many. The range of each
// parameter is set before any of them is sampled.
void SamplingAlgorithm::GenerateInitialSamples(int count) {
  LatinHypercube lhs(m_NumParams, count);
  for (int i = 0; i < m_NumParams; i++) lhs.InitRow(i, m_Lower[i], m_Upper[i]);
  for (int k = 0; k < count; k++) {
    for (int i = 0; i < m_NumParams; i++) m_Points[k].values[i] = lhs.SampleRow(i);
  }
  lhs.Destroy();
}

void SamplingAlgorithm::Optimize() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = m_NumParams;
  m_CurIter = 0;
  // Until something evaluated scores, the best point is where the group
  // stands, so that a run stopped early reports real values.
  m_Start.assign(static_cast<size_t>(np), 0.0);
  group->ReadParams(m_Start.data());

  WriteSetup(m_pModel, kSamplingName);
  WriteBanner(m_pModel, "iter  obj. function  ", "relative change");

  UserDefinedEvaluations();

  // Stage 2: one Latin hypercube batch over the whole box.
  const bool warm = m_pModel->CheckWarmStart();
  int m = m_SamplesPerIter + m_ExtraSamples;
  double reference = 0.0;
  // A resumed run or one with extracted values has one known point to start from, so a single
  // evaluation takes the place of the batch.
  if (warm || group->m_bExtracted) {
    m = 1;
  } else if (!m_bFirst) {
    // The user's rows serve as the first batch, leaving just the remainder of the division, which
    // may be 0 and then skips this stage.
    m = m_ExtraSamples;
    reference = BestObjective();
  }
  if (m > 0) {
    GenerateInitialSamples(m);
    // The generated point is a placeholder here: WarmStart puts the recovered values into the
    // group, and they overwrite it.
    if (warm) {
      WarmStart();
      group->ReadParams(m_Points[0].values.data());
    }
    if (group->m_bExtracted) group->ReadParams(m_Points[0].values.data());

    WriteInnerEval(-12, m, '.');
    for (int k = 0; k < m; k++) {
      double f = 0.0;
      if (Evaluate(m_Points[k].values, &f)) InsertParamSet(f);
      m_Points[k].objective = f;
      WriteInnerEval(k + 1, 0, '.');
    }
    WriteInnerEval(-3, 0, '.');

    double change = 100.0;
    if (!m_bFirst) {
      const double best = BestObjective();
      // Percentage gained over the user's rows: from 50 to 40 gives 20, and no gain gives 0.
      change = (reference > best) ? std::fabs((reference - best) / reference) * 100.0 : 0.0;
    }
    group->WriteParams(BestValues().data());
    WriteRecord(m_pModel, 0, BestObjective(), change);
    WriteSamplingStatus(0.0f, m_NumIters, 0, m_pModel->GetCounter());
  }

  // Stage 3: batches of random steps around the best point.
  m_CurIter = 1;
  // The first batch counts as one iteration, so this stage runs at most m_NumIters - 1 batches; a
  // budget of 1 to 3 gives one iteration and skips it.
  if (m_NumIters > 1) {
    // Every process runs the same number of batches, so all of them reach the
    // collective stop test together.
    while (!StopRequested()) {
      const double oldBest = BestObjective();
      WriteInnerEval(-10, m_SamplesPerIter, '.');
      // The largest step, in units of the step size, tightens with each batch: of 10 iterations
      // the first allows the whole factor and the ninth 0.2 of it.
      const double limit =
          static_cast<double>(m_NumIters - m_CurIter + 1) / m_NumIters * m_StepLimitFactor;
      for (int k = 0; k < m_SamplesPerIter; k++) {
        std::vector<double>& point = m_Points[k].values;
        // Read anew for each sample, so an improvement becomes the centre for the rest of the same
        // batch.
        const std::vector<double> best = BestValues();
        for (int i = 0; i < np; i++) {
          const double b = best[i];
          const double s = m_StdDev[i];
          double direction;
          double t;
          // The weight acts as the chance of stepping upwards: 0.5 goes either way, while 0 and 1
          // settle the direction.
          if (m_FwdWeight[i] > SignedUniformRandom()) {
            direction = 1.0;
            // Distance to the bound in units of the step size. With b = 4, an upper bound of 10
            // and s = 2, t is 3; a limit of 1.5 then caps the full step at 4 + 1.5 * 2 = 7.
            t = (m_Upper[i] - b) / s;
          } else {
            direction = -1.0;
            t = (b - m_Lower[i]) / s;
          }
          // Not a number (a zero step) takes the limit.
          const double r = (t < limit) ? t : limit;
          // A negative step size makes t negative and so below the limit, and r * s becomes the
          // whole distance to the bound: b = -4, bound 10 and s = -2 give -7 * -2 = 14, reaching
          // 10 at most.
          point[i] = SignedUniformRandom() * direction * r * s + b;
        }
        double f = 0.0;
        if (Evaluate(point, &f)) InsertParamSet(f);
        WriteInnerEval(k + 1, 0, '.');
      }
      WriteInnerEval(-3, 0, '.');
      const double change = std::fabs((oldBest - BestObjective()) / oldBest) * 100.0;

      group->WriteParams(BestValues().data());
      WriteRecord(m_pModel, m_CurIter, BestObjective(), change);
      WriteSamplingStatus(static_cast<float>(m_CurIter) * 100.0f / static_cast<float>(m_NumIters),
                          m_NumIters, m_CurIter, m_pModel->GetCounter());
      m_CurIter++;
      m_pModel->Bookkeep(false);
      // Tested before the loop asks for a stop again, so a completed run leaves with m_CurIter
      // equal to m_NumIters, the count the metrics show.
      if (m_CurIter >= m_NumIters) break;
    }
  }

  m_pModel->Bookkeep(true);
  // The last sample run is rarely the best, so the model is run again at the best point before
  // that is reported.
  group->WriteParams(BestValues().data());
  m_pModel->Execute();
  WriteOptimal(m_pModel, BestObjective());
  WriteAlgMetrics(this);
}

// Each process samples on its own, so each reports the statistics too.
void SamplingAlgorithm::Calibrate() {
  CalibrateWithStats(this, m_pModel, StatsReport::kEveryProcess);
}

void SamplingAlgorithm::WarmStart() { WarmStartFromRecord(m_pModel); }

void SamplingAlgorithm::WriteMetrics(FILE* file) {
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(file, "Algorithm            : %s\n", kSamplingName);
  std::fprintf(file, "Max Evaluations      : %d\n", m_MaxEvals);
  std::fprintf(file, "Iterations           : %d\n", m_CurIter);
  std::fprintf(file, "Samples per Iter     : %d\n", m_SamplesPerIter);
  // The batches use up whatever the user's rows left, so the difference is the number of rows: 100
  // - 9 * 11 - 0 = 1. This holds as long as the rows leave at least one evaluation.
  std::fprintf(file, "User Defined Samples : %d\n",
               m_MaxEvals - m_NumIters * m_SamplesPerIter - m_ExtraSamples);
  std::fprintf(file, "Extra Samples        : %d\n", m_ExtraSamples);
  std::fprintf(file, "Algorithm Evals      : %d\n\n", m_AlgCount);
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  std::fprintf(file, "\nParameter Standard Deviations (final estimate)\n");
  for (int i = 0; i < m_NumParams; i++) {
    group->GetParamPtr(i)->Write(file, WRITE_BNR);
    std::fprintf(file, " : %E\n", m_StdDev[i]);
  }
  std::fprintf(file, "\nParameter Forward Weights (at final iteration)\n");
  for (int i = 0; i < m_NumParams; i++) {
    group->GetParamPtr(i)->Write(file, WRITE_BNR);
    std::fprintf(file, " : %E\n", m_FwdWeight[i]);
  }
  m_pModel->WriteMetrics(file);
}
