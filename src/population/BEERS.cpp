/*
 * Searches the parameter box by uniform random draws, keeps each accepted point in an archive and
 * reports the best one. Optimize evaluates a starting point, then for each further sample
 * refreshes P on the archive, rewrites the archive file, redraws until a point passes a random
 * test, runs the model and ranks the new node. The archive owns the nodes; m_pBest and the pNext
 * links are plain pointers into it. SetBounds has to run before a distance is taken, and
 * AssignModelProbs before WriteArchive or CalcProbabilities, since both read P.
 */
#include "population/BEERS.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "model/Model.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"

namespace {

// Negative codes mark the start and end of a progress line, so they cannot clash with sample
// numbers, which count from 1.
constexpr int INNER_EVAL_SAMPLES = -10;
constexpr int INNER_EVAL_DONE = -3;
// At this step a million rejections in a row would lift the threshold to 1.
constexpr double kThresholdStep = 0.000001;

// F starts at the largest double, so a node that has not been run cannot pass for a good one.
std::unique_ptr<ARCHIVE_STRUCT> MakeNode(int n) {
  auto node = std::make_unique<ARCHIVE_STRUCT>();
  node->F.assign(1, DBL_MAX);
  node->X.assign(static_cast<size_t>(n), 0.0);
  node->nX = n;
  node->nF = 1;
  node->Z = 0.0;
  return node;
}

void WriteBEERSStatus(float percent, int maxIter, int current, int runs) {
  WriteStatus(percent, maxIter, current, runs);
}

}  // namespace

// One name per rank keeps parallel processes from overwriting each other's archive.
std::string BEERSArchiveFileName() {
  const int rank = ProcessNumber();
  if (rank == 0) return "VorArchive.txt";
  return "VorArchive" + std::to_string(rank) + ".txt";
}

BEERS::BEERS(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  IncCtorCount();
}

BEERS::~BEERS() { Destroy(); }

// The destructor calls this too, so the flag makes a second call do nothing. m_pBest points into
// the archive and is reset with it; the sample counts go to zero, so metrics have to be written
// earlier.
void BEERS::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Lower.clear();
  m_Upper.clear();
  m_Range.clear();
  m_Archive.clear();
  m_pBest = nullptr;
  m_NumSamples = 0;
  m_NumSamplesTaken = 0;
  IncDtorCount();
}

const SectionMarkers& BEERSSettings::Sections() {
  static const SectionMarkers markers = {{"BeginBEERS", "EndBEERS"}};
  return markers;
}

KeywordTable BEERSSettings::Keywords(BEERSSettings* s) {
  KeywordTable keywords(Sections()[0].first);
  // The first sample is the starting point; 1 takes only that.
  keywords.Int("NumSamples", &s->m_NumSamples, 25).AtLeast(1);
  return keywords;
}

// The default is set first, so a file that cannot be opened costs only a log entry and the run
// goes on with 25 samples.
void BEERS::InitFromFile(const char* path) {
  m_NumSamples = 25;
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    LogError(ERR_FILE_IO, "Couldn't open BEERS config. file. Using Defaults");
    return;
  }
  Keywords(this).ReadSection(file, path, Sections()[0].first.c_str(), Sections()[0].second.c_str());
  std::fclose(file);
}

// m_Range is the divisor that brings each parameter to a 0 to 1 scale, so distances do not depend
// on units.
void BEERS::SetBounds(const std::vector<double>& lower, const std::vector<double>& upper) {
  m_Lower = lower;
  m_Upper = upper;
  m_Range.resize(lower.size());
  for (size_t j = 0; j < lower.size(); j++) m_Range[j] = upper[j] - lower[j];
}

double BEERS::NormalisedDistance(const std::vector<double>& x, const std::vector<double>& y) const {
  double sum = 0.0;
  for (size_t j = 0; j < x.size(); j++) {
    const double d = (x[j] - y[j]) / m_Range[j];
    sum += d * d;
  }
  return std::sqrt(sum);
}

// The best node gets P = 1 while best is positive: with best 2, a node with F 8 gets 0.25. That
// ratio has no use as a probability once best is zero or negative, so ranks take over, and a node
// beaten by three others gets 1 / (3 + 1) = 0.25.
void BEERS::AssignModelProbs(BEERSArchive* list, double best) {
  for (auto& node : *list) {
    node->P = (best <= 0.0) ? 1.0 / (node->Z + 1.0) : best / node->F[0];
  }
}

void BEERS::CalcProbabilities(const ARCHIVE_STRUCT& candidate, const BEERSArchive& list,
                              double dmax, double* w, double* t) const {
  // With w and t both 1 the caller's score is 1 whatever its weights, so the second sample is not
  // steered by the single point known so far.
  if (m_NumSamplesTaken < 2) {
    *w = 1.0;
    *t = 1.0;
    return;
  }
  *w = 1.0;
  double d = DBL_MAX;
  for (const auto& node : list) {
    const double dist = NormalisedDistance(candidate.X, node->X);
    if (dist < d) {
      d = dist;
      *w = node->P;
    }
  }
  *t = d / dmax;
}

// Z counts the nodes that beat this one, so the best has 0. Only pairs with newNode are compared,
// because the other ranks are already right among themselves. Example: F values 5 and 3 have ranks
// 1 and 0; adding 4 raises the 5 to rank 2, leaves the 3 at 0 and gives the new node 1.
void BEERS::AdjustRanks(ARCHIVE_STRUCT* newNode, BEERSArchive* list) {
  for (auto& node : *list) {
    if (node.get() == newNode) continue;
    if (newNode->F[0] >= node->F[0]) {
      newNode->Z += 1.0;
    } else {
      node->Z += 1.0;
    }
  }
}

// Each call replaces the whole file, one line per node: F, rank, P, then the parameters in group
// order.
void BEERS::WriteArchive() const {
  const std::string name = BEERSArchiveFileName();
  FILE* file = std::fopen(name.c_str(), "w");
  if (file == nullptr) {
    LogErrorF(ERR_FILE_IO, "Couldn't open %s for the archive", name.c_str());
    return;
  }
  for (const auto& node : m_Archive) {
    std::fprintf(file, "%E  ", node->F[0]);
    std::fprintf(file, "%04d  ", static_cast<int>(node->Z));
    std::fprintf(file, "%E  ", node->P);
    for (double x : node->X) std::fprintf(file, "%E  ", x);
    std::fprintf(file, "\n");
  }
  std::fclose(file);
}

// Takes the larger of the greatest distance between two nodes and the greatest found from 1000 * n
// random points to each node. Sampling can miss the farthest corner, so the result is an estimate
// from below.
double BEERS::EstimateMaxDistance(const BEERSArchive& list) const {
  double dmax = 0.0;
  for (size_t a = 0; a < list.size(); a++) {
    for (size_t b = a + 1; b < list.size(); b++) {
      dmax = std::fmax(dmax, NormalisedDistance(list[a]->X, list[b]->X));
    }
  }
  if (list.empty()) return dmax;
  const int n = list.front()->nX;
  for (int trial = 0; trial < 1000 * n; trial++) {
    for (const auto& node : list) {
      double sum = 0.0;
      for (int j = 0; j < n; j++) {
        // The uniform draw is already a scaled coordinate, so only the node's value needs scaling
        // here.
        const double d = UniformRandom() - (node->X[j] - m_Lower[j]) / m_Range[j];
        sum += d * d;
      }
      dmax = std::fmax(dmax, std::sqrt(sum));
    }
  }
  return dmax;
}

// The link is set before the move empties node. Growing the vector moves only the owning pointers,
// not the nodes, so m_pBest and the links stay valid.
void BEERS::Append(std::unique_ptr<ARCHIVE_STRUCT> node) {
  if (!m_Archive.empty()) m_Archive.back()->pNext = node.get();
  m_Archive.push_back(std::move(node));
}

// Overwrites the first node's coordinates, so Optimize has to append that node before calling
// this.
void BEERS::WarmStart() {
  const std::vector<double> values = RecordedBestPoint(m_pModel);
  const int np = m_pModel->GetParamGroupPtr()->GetNumParams();
  for (int j = 0; j < np; j++) m_Archive.front()->X[j] = values[j];
}

void BEERS::Optimize() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  InitFromFile(GetInFileName());
  WriteSetup(m_pModel, "BEERS - Balanced Exploration-Exploitation Random Search");
  WriteBanner(m_pModel, "iter   best_value     ", "Samples_Remaining");

  const int n = group->GetNumParams();
  std::vector<double> lower(static_cast<size_t>(n));
  std::vector<double> upper(static_cast<size_t>(n));
  for (int j = 0; j < n; j++) {
    lower[j] = group->GetParamPtr(j)->GetLwrBnd();
    upper[j] = group->GetParamPtr(j)->GetUprBnd();
  }
  SetBounds(lower, upper);
  m_Archive.clear();
  m_NumSamplesTaken = 0;

  Append(MakeNode(n));
  ARCHIVE_STRUCT* first = m_Archive.front().get();
  // The starting point has three sources, each overwriting the one before: a random draw, the
  // recorded best of a warm start, and the group's own values when m_bExtracted is set.
  for (int j = 0; j < n; j++) first->X[j] = UniformRandom() * m_Range[j] + m_Lower[j];
  if (m_pModel->CheckWarmStart()) WarmStart();
  if (group->m_bExtracted) group->ReadParams(first->X.data());

  WriteInnerEval(INNER_EVAL_SAMPLES, m_NumSamples, '.');
  WriteInnerEval(1, m_NumSamples, '.');
  group->WriteParams(first->X.data());
  first->F[0] = m_pModel->Execute();
  m_pBest = first;
  m_NumSamplesTaken = 1;

  WriteInnerEval(INNER_EVAL_DONE, m_NumSamples, '.');
  WriteRecord(m_pModel, 0, first->F[0], m_NumSamples - 1);
  WriteBEERSStatus(100.0f / static_cast<float>(m_NumSamples), m_NumSamples, 1,
                   m_pModel->GetCounter());
  WriteInnerEval(INNER_EVAL_SAMPLES, m_NumSamples, '.');

  // The diagonal of the scaled box, such as 2 for four parameters. No two points in the box lie
  // farther apart, so t stays at or below 1.
  m_Dmax = std::sqrt(static_cast<double>(n));
  // Tells whether the closing progress mark is still due after the loop; it ends up false only
  // when the last sample set a new best.
  bool lineOpen = true;
  if (m_NumSamples > 1) {
    // A quit request is seen between samples, so a started run is finished and the final report is
    // still written.
    while (!IsQuit()) {
      AssignModelProbs(&m_Archive, m_pBest->F[0]);
      WriteArchive();
      const int k = m_NumSamplesTaken;
      // The weight of quality against distance grows with each sample. With 25 samples it is 2/25
      // = 0.08 for the second and 1 for the last, where distance no longer counts.
      const double m = static_cast<double>(k + 1) / static_cast<double>(m_NumSamples);
      auto node = MakeNode(n);
      // Reset for each sample; otherwise the rejections of earlier samples would loosen the test
      // for this one.
      m_Threshold = 0.0;
      for (;;) {
        for (int j = 0; j < n; j++) node->X[j] = UniformRandom() * m_Range[j] + m_Lower[j];
        double w = 1.0;
        double t = 1.0;
        CalcProbabilities(*node, m_Archive, m_Dmax, &w, &t);
        // With m = 0.08, w = 0.25 and t = 0.5 the score is 0.02 + 0.46 = 0.48, so distance decides
        // early. With m = 0.92 the same point scores 0.23 + 0.04 = 0.27.
        const double score = w * m + t * (1.0 - m);
        if (std::fmax(m_Threshold, score) > UniformRandom()) break;
        // The threshold only grows, so a long run of rejections ends.
        m_Threshold += kThresholdStep;
      }
      group->WriteParams(node->X.data());
      node->F[0] = m_pModel->Execute();
      m_NumSamplesTaken = k + 1;
      WriteInnerEval(k + 1, m_NumSamples, '.');
      // The plain pointer is taken first because the move leaves node empty.
      ARCHIVE_STRUCT* added = node.get();
      Append(std::move(node));
      lineOpen = true;
      // A tie keeps the earlier point as best.
      if (m_pBest->F[0] > added->F[0]) {
        m_pBest = added;
        WriteInnerEval(INNER_EVAL_DONE, m_NumSamples, '.');
        WriteRecord(m_pModel, k + 1, added->F[0], m_NumSamples - (k + 1));
        WriteInnerEval(INNER_EVAL_SAMPLES, m_NumSamples, '.');
        lineOpen = (k + 1 < m_NumSamples);
      }
      // The new ranks take effect at the top of the next pass, when AssignModelProbs turns them
      // into P if the best objective is not positive.
      AdjustRanks(added, &m_Archive);
      WriteBEERSStatus(100.0f * static_cast<float>(k + 1) / static_cast<float>(m_NumSamples),
                       m_NumSamples, k + 1, m_pModel->GetCounter());
      if (k + 1 >= m_NumSamples) break;
    }
  }
  if (lineOpen) WriteInnerEval(INNER_EVAL_DONE, m_NumSamples, '.');

  // The group still holds the last sample, which need not be the best, so the best point is put
  // back before the report.
  group->WriteParams(m_pBest->X.data());
  WriteOptimal(m_pModel, m_pBest->F[0]);
  WriteBEERSStatus(
      100.0f * static_cast<float>(m_NumSamplesTaken) / static_cast<float>(m_NumSamples),
      m_NumSamples, m_NumSamplesTaken, m_pModel->GetCounter());
  WriteAlgMetrics(this);
}

// The actual count is below the desired one when the run was told to quit early.
void BEERS::WriteMetrics(FILE* file) {
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(file, "Algorithm               : Balanced Exploration-Exploitation Random Search\n");
  std::fprintf(file, "Desired Samples         : %d\n", m_NumSamples);
  std::fprintf(file, "Actual Samples          : %d\n", m_NumSamplesTaken);
  m_pModel->WriteMetrics(file);
}

void BEERS_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<BEERS>(); }
