/*
 * Runs a random sampling search that ends when enough kept sets lie below the threshold, when the
 * sample budget is used up or when a stop is requested. Optimize reads the settings first, since
 * the slice borders, the buffers and the kept list are sized from them, then repeats draw,
 * evaluate, file and report for each batch. Only process 0 files samples, so after each batch it
 * broadcasts the count of behavioural sets and every process judges the end of the loop by the
 * same number. The gathers and the broadcast are collective calls, which the processes must reach
 * in the same order.
 */
#include "sampling/GLUE.h"

#include <mpi.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/Precision.h"
#include "core/Processes.h"
#include "core/ProgramType.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/SettingSizes.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/ReportWriters.h"
#include "sampling/SamplingSteps.h"

namespace {
// Objective of a slot that holds no sample. It lies above DBL_MAX, so a finite objective that
// passes the check in UpdateKeptSets ranks ahead of an unfilled slot.
constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Parameter values of a sample not drawn yet.
constexpr double kUndrawn = -999.999;
}  // namespace

GLUE::GLUE(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  IncCtorCount();
}

GLUE::~GLUE() { Destroy(); }

void GLUE::Destroy() {
  // The destructor calls this again after an explicit Destroy; the flag keeps the destructor count
  // at one per object.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Samples.clear();
  m_Kept.clear();
  m_MaxSamples = 0;
  m_NumDesired = 0;
  m_NumFound = 0;
  m_SamplesPerIter = 0;
  m_Threshold = -1.0;
  m_SliceCounts.clear();
  m_SliceOffsets.clear();
  m_OwnValues.clear();
  m_Gathered.clear();
  IncDtorCount();
}

const SectionMarkers& GLUESettings::Sections() {
  static const SectionMarkers markers = {{"BeginGLUE", "EndGLUE"}};
  return markers;
}

KeywordTable GLUESettings::Keywords(GLUESettings* s) {
  KeywordTable keywords(Sections()[0].first);
  keywords.Int("SamplesPerIter", &s->m_SamplesPerIter, 10)
      .AtLeast(1)
      .OrDefault("Invalid GLUE setting. Defaulting to 10.")
      .Int("NumBehavioral", &s->m_NumDesired, 10)
      .AtLeast(1)
      .OrDefault("Invalid GLUE setting. Defaulting to 10.")
      .BigInt("MaxSamples", &s->m_MaxSamples, 100)
      .AtLeast(1)
      .OrDefault("Invalid GLUE setting. Defaulting to 100.")
      // Objectives of any sign are compared with it.
      .Real("Threshold", &s->m_Threshold, 1000.0)
      .AnyValue();
  return keywords;
}

void GLUE::InitFromFile(const char* fileName) {
  m_NumFound = 0;
  // Building the table sets every default.
  const KeywordTable keywords = Keywords(this);
  FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) {
    LogError(ERR_FILE_IO, "Couldn't open GLUE config. file. Using Defaults");
  } else {
    keywords.ReadSection(file, fileName, Sections()[0].first.c_str(), Sections()[0].second.c_str());
    std::fclose(file);
  }
  SetObjFuncThreshold(m_Threshold);
}

// Fills in fx for the batch. A lone process runs every sample itself and counts the batch in
// m_SerialCount; with several processes that count stays 0.
void GLUE::EvaluateSamples() {
  if (NumProcesses() > 1) {
    EvalSamplesParallel();
    return;
  }
  m_SerialCount++;
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  for (SampleStruct& s : m_Samples) {
    group->WriteParams(s.x.data());
    s.fx = m_pModel->Execute();
  }
}

// Collective: each process runs its own slice, then process 0 rebuilds the whole batch from one
// gather of objectives and one gather per parameter. The other processes keep only their own slice
// up to date, so the complete batch can be read on process 0 alone.
void GLUE::EvalSamplesParallel() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int rank = ProcessNumber();
  const int np = group->GetNumParams();
  const int own = m_EndSample - m_FirstSample;
  // One spare element keeps data() valid for an empty slice.
  if (m_OwnValues.empty()) m_OwnValues.assign(static_cast<size_t>(own) + 1, 0.0);
  // Both buffers are sized on the first batch and reused, which relies on the slice borders and
  // the batch size staying fixed for the run.
  if (m_Gathered.empty()) m_Gathered.assign(static_cast<size_t>(m_SamplesPerIter) + 1, 0.0);

  for (int k = m_FirstSample; k < m_EndSample; k++) {
    group->WriteParams(m_Samples[k].x.data());
    m_OwnValues[k - m_FirstSample] = m_pModel->Execute();
  }
  const double start = GetElapsedTics();
  // Counts and offsets matter only at the root; on the other processes they are still the zeros
  // set in Optimize, and MPI ignores them there.
  MPI_Gatherv(m_OwnValues.data(), own, MPI_DOUBLE, m_Gathered.data(), m_SliceCounts.data(),
              m_SliceOffsets.data(), MPI_DOUBLE, 0, MPI_COMM_WORLD);
  if (rank == 0) {
    for (int i = 0; i < m_SamplesPerIter; i++) m_Samples[i].fx = m_Gathered[i];
  }
  // Parameters travel one at a time, so the objective buffers serve again: pass j carries x[j] of
  // each sample in the slice. With a different np on some process the gathers would no longer pair
  // up.
  for (int j = 0; j < np; j++) {
    for (int k = m_FirstSample; k < m_EndSample; k++) {
      m_OwnValues[k - m_FirstSample] = m_Samples[k].x[j];
    }
    MPI_Gatherv(m_OwnValues.data(), own, MPI_DOUBLE, m_Gathered.data(), m_SliceCounts.data(),
                m_SliceOffsets.data(), MPI_DOUBLE, 0, MPI_COMM_WORLD);
    if (rank == 0) {
      for (int i = 0; i < m_SamplesPerIter; i++) m_Samples[i].x[j] = m_Gathered[i];
    }
  }
  m_MpiTime += GetElapsedTics() - start;
}

// Keeps m_Kept in ascending order of objective and m_NumDesired long, so m_Kept[0] is the best
// set. With kept values 3, 7, 9 a sample of 7 stops at index 2, pushes out the 9 and leaves 3, 7,
// 7.
void GLUE::UpdateKeptSets() {
  const int last = m_NumDesired - 1;
  for (const SampleStruct& s : m_Samples) {
    // A run the stop file prevented scores the largest double: it holds no
    // result and is never kept.
    if (s.fx >= DBL_MAX) continue;
    // A sample equal to a kept set goes behind it.
    int m = 0;
    while (m <= last && !(m_Kept[m].fx > s.fx)) m++;
    // No kept set is worse, so the sample is dropped. A NaN objective ends here too: no kept value
    // compares greater than it, so the search runs off the end.
    if (m > last) continue;
    // Shifts from the back, because going forward would copy the entry at m over those behind it.
    for (int k = last; k > m; k--) {
      m_Kept[k].x = m_Kept[k - 1].x;
      m_Kept[k].fx = m_Kept[k - 1].fx;
    }
    m_Kept[m].x = s.x;
    m_Kept[m].fx = s.fx;
  }
  // Counted afresh, since a new sample may have displaced a set that was already counted. Unfilled
  // slots are at infinity and never pass the test.
  m_NumFound = 0;
  for (const SampleStruct& k : m_Kept) {
    if (k.fx < m_Threshold) m_NumFound++;
  }
}

void GLUE::Optimize() {
  const double begin = GetElapsedTics();
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  InitFromFile(GetInFileName());

  double mpiStart = GetElapsedTics();
  const int size = NumProcesses();
  const int rank = ProcessNumber();
  // A budget of more batches than a count holds is one that never ends.
  const int limit =
      static_cast<int>(std::min<long long>(m_MaxSamples / m_SamplesPerIter + 1, INT_MAX));
  // Slices are contiguous because one ends on the same rounded-up expression the next begins with.
  // Ten samples on four processes give a share of 2.5 and borders 0, 3, 5, 8, 10; two samples on
  // four give 0, 1, 1, 2, 2, so a slice may be empty.
  const double share = static_cast<double>(m_SamplesPerIter) / size;
  m_FirstSample = static_cast<int>(std::ceil(rank * share));
  m_EndSample = static_cast<int>(std::ceil((rank + 1) * share));
  // Guards against a product that rounds to just above the batch size, which ceil would turn into
  // one sample too many.
  if (m_EndSample > m_SamplesPerIter) m_EndSample = m_SamplesPerIter;
  int own = m_EndSample - m_FirstSample;
  m_SliceCounts.assign(static_cast<size_t>(size), 0);
  m_SliceOffsets.assign(static_cast<size_t>(size), 0);
  MPI_Gather(&own, 1, MPI_INT, m_SliceCounts.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
  MPI_Gather(&m_FirstSample, 1, MPI_INT, m_SliceOffsets.data(), 1, MPI_INT, 0, MPI_COMM_WORLD);
  m_MpiTime += GetElapsedTics() - mpiStart;

  // Every process keeps its own report; process 0's holds the record.
  WriteSetup(m_pModel, "Generalized Likelihood Uncertainty Engine");
  if (rank == 0) {
    WriteBanner(m_pModel, "gen   best value     ", "Num Found");
  }

  const int np = group->GetNumParams();
  // Kept sets start from the group's values, so that a run which fills none
  // still evaluates and reports a real parameter set.
  std::vector<double> current(static_cast<size_t>(np) + 1, 0.0);
  group->ReadParams(current.data());
  // The spare element only gave ReadParams a valid pointer when there are no parameters; the sets
  // themselves need exactly np values.
  current.resize(static_cast<size_t>(np));
  AllocateOrEnd(
      "GLUE's " + std::to_string(m_NumDesired) + " kept sets (NumBehavioral) and " +
          std::to_string(m_SamplesPerIter) + " samples per batch (SamplesPerIter)",
      [&] {
        m_Kept.assign(static_cast<size_t>(m_NumDesired), SampleStruct{current, kInfinity, np});
        m_Samples.assign(
            static_cast<size_t>(m_SamplesPerIter),
            SampleStruct{std::vector<double>(static_cast<size_t>(np), kUndrawn), kInfinity, np});
      },
      [this] {
        // Swapping with an empty vector gives the memory back, while clear() would leave the
        // capacity in place.
        std::vector<SampleStruct>().swap(m_Kept);
        std::vector<SampleStruct>().swap(m_Samples);
      });
  m_SetupTime = GetElapsedTics() - begin;

  float percent = 0.0f;
  int reached = 0;
  for (int h = 1;; h++) {
    if (StopRequested()) break;
    // The second test counts the samples of the batches already run. With 100 samples in batches
    // of 10, limit is 11 and batch 11 is never started; with 105 the eleventh batch still runs in
    // full, giving 110 samples.
    if (m_NumFound == m_NumDesired ||
        static_cast<long long>(h - 1) * m_SamplesPerIter >= m_MaxSamples) {
      percent = 100.0f;
      break;
    }

    double t = GetElapsedTics();
    // Only the process's own slice is drawn; process 0 receives the other values through the
    // gathers in EvalSamplesParallel.
    for (int k = m_FirstSample; k < m_EndSample; k++) {
      for (int j = 0; j < np; j++) {
        ParameterABC* p = group->GetParamPtr(j);
        const double lower = p->GetLwrBnd();
        m_Samples[k].x[j] = lower + (p->GetUprBnd() - lower) * SignedUniformRandom();
      }
    }
    m_GenerateTime += GetElapsedTics() - t;

    t = GetElapsedTics();
    EvaluateSamples();
    m_EvaluateTime += GetElapsedTics() - t;

    t = GetElapsedTics();
    if (rank == 0) UpdateKeptSets();
    mpiStart = GetElapsedTics();
    // The test at the head of the loop uses this count. Were it known to process 0 alone, the
    // others would go on into a gather that process 0 never joins.
    MPI_Bcast(&m_NumFound, 1, MPI_INT, 0, MPI_COMM_WORLD);
    m_MpiTime += GetElapsedTics() - mpiStart;
    m_UpdateTime += GetElapsedTics() - t;

    percent = static_cast<float>(h) * 100.0f / static_cast<float>(limit);
    reached = h;
    if (rank == 0) {
      // The group still holds the last sample run, so the best kept set is loaded before the
      // record is written.
      group->WriteParams(m_Kept[0].x.data());
      WriteSamplingStatus(percent, limit, h, m_pModel->GetCounter());
      WriteRecord(m_pModel, h, m_Kept[0].fx, m_NumFound);
    }
    // Leaving here also keeps h from overflowing when limit was capped at INT_MAX.
    if (h >= limit) break;
  }

  if (rank == 0) {
    // Reruns the best set so that the model was last run on the reported optimum; the objective
    // printed is the stored one, not the result of this run. If no sample was kept, this is the
    // starting parameter set with an infinite objective.
    group->WriteParams(m_Kept[0].x.data());
    m_pModel->Execute();
    WriteOptimal(m_pModel, m_Kept[0].fx);
    WriteSamplingStatus(percent, limit, reached, m_pModel->GetCounter());
  }
  m_OverallTime = GetElapsedTics() - begin;
  if (rank == 0) WriteAlgMetrics(this);
}

void GLUE::WriteMetrics(FILE* file) {
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(file, "Algorithm               : Generalized Likelihood Uncertainty Estimation\n");
  std::fprintf(file, "Behavioral Threshold    : %E\n", m_Threshold);
  std::fprintf(file, "Max Samples             : %lld\n", m_MaxSamples);
  std::fprintf(file, "Actual Num. Behavorial  : %d\n", m_NumFound);
  std::fprintf(file, "Desired Num. Behavorial : %d\n", m_NumDesired);
  std::fprintf(file, "Seconds Spent on MPI    : %lf\n", m_MpiTime);
  std::fprintf(file, "Secs Spent in Setup     : %lf\n", m_SetupTime);
  std::fprintf(file, "Secs Spent in Evaluate  : %lf\n", m_EvaluateTime);
  std::fprintf(file, "Secs Spent in Generate  : %lf\n", m_GenerateTime);
  std::fprintf(file, "Secs Spent in Update    : %lf\n", m_UpdateTime);
  std::fprintf(file, "Secs required overall   : %lf\n", m_OverallTime);
  // MPI time is not subtracted, because it is already inside the other timers: the slice exchange
  // in setup, the gathers in evaluate and the broadcast in update.
  std::fprintf(file, "Secs not accounted for  : %lf\n\n",
               m_OverallTime - m_SetupTime - m_EvaluateTime - m_GenerateTime - m_UpdateTime);
  std::fprintf(file, "Serial Count            : %d\n\n", m_SerialCount);
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  std::fprintf(file, "Sample  obj.function  ");
  group->Write(file, WRITE_BNR);
  std::fprintf(file, "\n");
  // Sets that never received a sample hold no result.
  for (int i = 0; i < static_cast<int>(m_Kept.size()); i++) {
    if (!(m_Kept[i].fx < kInfinity)) continue;
    std::fprintf(file, "%-4d  ", i);
    WritePreciseNumber(file, m_Kept[i].fx);
    std::fprintf(file, "  ");
    // Values are printed through the group, so each kept set is loaded into it first; afterwards
    // the group holds the last set listed, not the best one.
    group->WriteParams(m_Kept[i].x.data());
    group->Write(file, WRITE_SCI);
    std::fprintf(file, "\n");
  }
  m_pModel->WriteMetrics(file);
}
