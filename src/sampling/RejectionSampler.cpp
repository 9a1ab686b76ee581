/*
 * Runs both samplers as one loop over batches kept in shared members. Optimize reads the settings
 * first, because the wanted count, the batch size and the loop bound follow from them; process 0
 * then fills m_Batch, EvaluateSamples scores it, AcceptSamples copies the winners into m_Accepted,
 * and Telescope may narrow the bounds the next batch is drawn from. m_NumAccepted ties the steps
 * together: it is the next free slot of m_Accepted, one of the loop's end tests and the row count
 * of the report. The two samplers share this path and differ in the reference objective, the input
 * section and the reported name.
 */
#include "sampling/RejectionSampler.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/Precision.h"
#include "core/Processes.h"
#include "core/ProgressWriters.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/SettingSizes.h"
#include "model/ObservationGroup.h"
#include "model/ParallelSchemes.h"
#include "model/SuperMUSE.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/ReportWriters.h"
#include "sampling/SamplingSteps.h"

namespace {
constexpr double kInfinity = std::numeric_limits<double>::infinity();
}  // namespace

RejectionSampler::RejectionSampler(ModelABC* model, bool metropolis)
    : m_pModel(model), m_bMetropolis(metropolis) {
  RegisterAlgPtr(this);
  IncCtorCount();
}

RejectionSampler::~RejectionSampler() { Destroy(); }

void RejectionSampler::Destroy() {
  // An explicit Destroy followed by the destructor must count once, so the flag is tested before
  // anything is cleared or IncDtorCount is called.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Batch.clear();
  m_Accepted.clear();
  m_MaxSamples = 0;
  m_NumAccepted = 0;
  m_NumDesired = 0;
  m_BurnIn = 0;
  m_MinWSSE = kInfinity;
  IncDtorCount();
}

const SectionMarkers& RejectionSamplerSettings::Sections(bool metropolis) {
  static const SectionMarkers rejection = {{"BeginRejectionSampler", "EndRejectionSampler"}};
  static const SectionMarkers mcmc = {{"BeginMetropolisSampler", "EndMetropolisSampler"}};
  return metropolis ? mcmc : rejection;
}

// Binds each keyword to a member of s, which must outlive the table, as the entries and the
// LikelihoodType handler keep pointers into it. Building the table already writes to s, so calling
// this resets settings that were read before.
KeywordTable RejectionSamplerSettings::Keywords(const char* section, RejectionSamplerSettings* s) {
  KeywordTable keywords(section);
  keywords.Int("SamplesPerIter", &s->m_SamplesPerIter, 10)
      .AtLeast(1)
      .OrDefault("Invalid setting. Defaulting to 10.")
      .Int("NumDesired", &s->m_NumDesired, 10)
      .AtLeast(1)
      .OrDefault("Invalid setting. Defaulting to 10.")
      .Int("BurnInSamples", &s->m_BurnIn, 0)
      .AtLeast(0)
      .OrDefault("Invalid setting. Defaulting to 0 (no burn in).")
      .BigInt("MaxSamples", &s->m_MaxSamples, 100)
      .AtLeast(1)
      .OrDefault("Invalid setting. Defaulting to 100.")
      // A candidate's objective is divided by it.
      .Real("MinWSSE", &s->m_MinWSSE, std::numeric_limits<double>::infinity())
      .Above(0.0)
      .Call(
          "LikelihoodType",
          [s](char* line) {
            const std::string type = KeywordTable::KeywordValue(line);
            // Anything but "beven" selects Stedinger, so an unknown word still leaves exactly one
            // of the two flags set; the message below only reports it.
            s->m_bStedinger = (type != "beven");
            s->m_bBeven = !s->m_bStedinger;
            if (type != "stedinger" && type != "beven") {
              LogErrorF(ERR_FILE_IO, "Unknown Likelihood Type |%s|, defaulting to Stedinger",
                        type.c_str());
            }
          },
          "choice (stedinger, beven)", "stedinger")
      // The exponent of the Beven likelihood: 0 or below would favour worse fits.
      .Real("ShapingFactor", &s->m_ShapingFactor, 0.5)
      .Above(0.0)
      .Real("TelescopeRate", &s->m_TelescopeRate, 1.0)
      .Between(0.0, 1.0);
  // The LikelihoodType entry has a handler instead of a bound member, so its default is set by
  // hand here.
  s->m_bStedinger = true;
  s->m_bBeven = false;
  return keywords;
}

void RejectionSampler::InitFromFile(const char* fileName) {
  m_NumAccepted = 0;
  const SectionMarkers& markers = Sections(m_bMetropolis);
  const char* begin = markers[0].first.c_str();
  // Building the table sets every default.
  const KeywordTable keywords = Keywords(begin, this);
  // The table is complete before the file is opened, so the early return below leaves valid
  // defaults rather than values of an earlier read.
  FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) {
    LogError(ERR_FILE_IO, "Couldn't open config. file. Using Defaults");
    return;
  }
  keywords.ReadSection(file, fileName, begin, markers[0].second.c_str());
  std::fclose(file);
}

// Likelihood of a candidate relative to the reference objective a; above 1 when wsse is below a,
// falling towards 0 as the fit gets worse. With a = 10 and wsse = 12, Stedinger with 10
// observations gives exp(0.5 * 10 * (1 - 1.2)) = exp(-1), about 0.37, while Beven with a shaping
// factor of 0.5 gives 1.2^-0.5, about 0.91. More observations make the Stedinger form stricter;
// the Beven form ignores their number.
double RejectionSampler::ComputeLikelihoodRatio(double wsse) const {
  // Metropolis measures against the sample accepted last, rejection against the fixed MinWSSE.
  // Both start at infinity, where wsse / a is 0 for a finite wsse, so the first Metropolis
  // candidate is not held back by a reference.
  const double a = m_bMetropolis ? m_LastAccepted : m_MinWSSE;
  if (!m_bStedinger && m_bBeven) return std::pow(wsse / a, -m_ShapingFactor);
  const double n = static_cast<double>(m_pModel->GetObsGroupPtr()->GetNumObs());
  return std::exp(0.5 * n * (1.0 - wsse / a));
}

// Tests the batch in order and appends what passes to m_Accepted. It relies on the fx values
// having been copied into m_Batch, which EvaluateSamples does just before each call.
int RejectionSampler::AcceptSamples() {
  const long long wanted = NumWanted();
  // Samples a stop kept from running hold the largest double as a stand-in,
  // which the default reference of +infinity would accept.
  const bool stopped = IsQuit();
  for (const SampleStruct& s : m_Batch) {
    // m_Accepted has exactly wanted slots, so this test also keeps the writes below inside the
    // vector when a batch holds more good samples than are still needed.
    if (m_NumAccepted >= wanted) break;
    if (stopped && s.fx >= DBL_MAX) continue;
    const double u = UniformRandom();
    if (ComputeLikelihoodRatio(s.fx) > u) {
      m_Accepted[m_NumAccepted].x = s.x;
      m_Accepted[m_NumAccepted].fx = s.fx;
      m_NumAccepted++;
      // Updated within the loop, so in Metropolis mode the next candidate of the same batch is
      // already compared with this one. The order of the batch therefore matters.
      m_LastAccepted = s.fx;
    }
  }
  return m_NumAccepted;
}

// Flattens the batch, has it evaluated and runs the acceptance test on the results. A single
// process without SuperMUSE accepts directly after the evaluation; otherwise the test is handed
// over as a callback that fills in the objectives first.
bool RejectionSampler::EvaluateSamples() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = group->GetNumParams();
  const int count = m_SamplesPerIter;
  std::vector<double> candidates(static_cast<size_t>(count) * np);
  for (int k = 0; k < count; k++) {
    // Row k of the flat array starts at k * np, the layout in which the evaluation gets count rows
    // of np values.
    std::copy(m_Batch[k].x.begin(), m_Batch[k].x.end(), candidates.begin() + k * np);
  }
  const bool serial = (NumProcesses() == 1 && !IsSuperMUSE());
  if (serial) WriteInnerEval(-16, count, '.');
  std::vector<double> results;
  bool stop;
  if (serial) {
    // The serial road shows a mark per sample; the evaluation is the same.
    stop = BlockEvaluate(m_pModel, candidates, count, np, results,
                         [count](int k) { WriteInnerEval(k + 1, count, '.'); });
    WriteInnerEval(-3, count, '.');
    for (int k = 0; k < count; k++) m_Batch[k].fx = results[static_cast<size_t>(k)];
    AcceptSamples();
  } else {
    int accepted = 0;
    stop = BlockEvaluateToRoot(
        m_pModel, candidates, count, np, results,
        [this, &results, count]() {
          for (int k = 0; k < count; k++) m_Batch[k].fx = results[static_cast<size_t>(k)];
          return AcceptSamples();
        },
        &accepted);
    // Optimize compares m_NumAccepted with the wanted count on every process, so the member takes
    // the count handed back by the call and does not rely on the callback having run here.
    m_NumAccepted = accepted;
  }
  return stop;
}

// Moves each bound towards the range covered by all samples accepted so far, burn-in included.
// With bounds 0 and 10, accepted values from 4 to 6 and a rate of 0.5, the new bounds are 0 + 4 *
// 0.5 = 2 and 10 - 4 * 0.5 = 8. The narrowing adds up over the batches, since each call starts
// from the bounds the last one set.
void RejectionSampler::Telescope() {
  // Written as a negated range so that a rate that is not a number also leaves the bounds alone.
  // Without an accepted sample there is no range to close in on.
  if (!(m_TelescopeRate > 0.0 && m_TelescopeRate < 1.0) || m_NumAccepted < 1) return;
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = group->GetNumParams();
  for (int j = 0; j < np; j++) {
    ParameterABC* p = group->GetParamPtr(j);
    const double lower = p->GetLwrBnd();
    const double upper = p->GetUprBnd();
    // The range starts inside out, low at the upper bound and high at the lower one, so the first
    // accepted sample sets both ends.
    double low = upper;
    double high = lower;
    for (int k = 0; k < m_NumAccepted; k++) {
      low = std::min(low, m_Accepted[k].x[j]);
      high = std::max(high, m_Accepted[k].x[j]);
    }
    p->SetLwrBnd(lower + (low - lower) * m_TelescopeRate);
    p->SetUprBnd(upper - (upper - high) * m_TelescopeRate);
  }
}

void RejectionSampler::Optimize() {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int np = group->GetNumParams();
  const int rank = ProcessNumber();
  InitFromFile(GetInFileName());
  // A budget of more batches than a count holds is one that never ends.
  const int bound =
      static_cast<int>(std::min<long long>(m_MaxSamples / m_SamplesPerIter + 1, INT_MAX));
  const long long wanted = NumWanted();

  // Every process keeps its own report; process 0's holds the record.
  WriteSetup(m_pModel, m_bMetropolis ? "Metropolis MCMC Sampler" : "Rejection Sampler");
  if (rank == 0) {
    WriteBanner(m_pModel, "gen   best value     ", "Num Found");
  }

  // Samples start from the group's values, so that a run stopped before its
  // first batch reports a real parameter set.
  std::vector<double> current(static_cast<size_t>(np) + 1, 0.0);
  group->ReadParams(current.data());
  current.resize(static_cast<size_t>(np));
  // Both arrays are sized by user settings and may be too large for memory, hence the text naming
  // the settings to blame. Swapping with an empty vector gives the storage back, which clear()
  // need not do.
  AllocateOrEnd(
      std::to_string(wanted) + " accepted samples (BurnInSamples + NumDesired) and " +
          std::to_string(m_SamplesPerIter) + " samples per batch (SamplesPerIter)",
      [&] {
        m_Accepted.assign(static_cast<size_t>(wanted), SampleStruct{current, kInfinity, np});
        m_Batch.assign(static_cast<size_t>(m_SamplesPerIter), SampleStruct{current, kInfinity, np});
      },
      [this] {
        std::vector<SampleStruct>().swap(m_Accepted);
        std::vector<SampleStruct>().swap(m_Batch);
      });
  SampleStruct bestSample{current, kInfinity, np};
  float percent = 0.0f;
  int reached = 0;

  bool stop = StopRequested();
  for (int iter = 1; !stop; iter++) {
    const int done = iter - 1;
    // The budget is tested between batches, so the last batch runs whole. With MaxSamples 95 and
    // 10 per batch, bound is 10 and the tenth batch starts at 90 samples and ends at 100; with
    // MaxSamples 100, bound is 11 and the eleventh pass stops here without drawing. The product is
    // taken in long long because it can exceed an int.
    if (m_NumAccepted >= wanted ||
        static_cast<long long>(done) * m_SamplesPerIter >= m_MaxSamples) {
      percent = 100.0f;
      if (rank == 0) WriteSamplingStatus(percent, bound, done, m_pModel->GetCounter());
      break;
    }
    // The other processes leave their batch undrawn: candidates come from process 0, which is also
    // the one place where Telescope changes the bounds.
    if (rank == 0) {
      for (SampleStruct& s : m_Batch) {
        for (int j = 0; j < np; j++) {
          ParameterABC* p = group->GetParamPtr(j);
          const double lower = p->GetLwrBnd();
          s.x[j] = lower + (p->GetUprBnd() - lower) * SignedUniformRandom();
        }
      }
    }
    stop = EvaluateSamples();
    if (rank == 0) {
      int batchBest = 0;
      for (int k = 1; k < m_SamplesPerIter; k++) {
        if (m_Batch[k].fx < m_Batch[batchBest].fx) batchBest = k;
      }
      // A batch that a stop left without one evaluated sample has no best;
      // the batch before keeps its place in the record and the report.
      const bool scored = m_Batch[batchBest].fx < DBL_MAX;
      if (scored) bestSample = m_Batch[batchBest];
      group->WriteParams(bestSample.x.data());
      Telescope();
      percent = static_cast<float>(iter) * 100.0f / static_cast<float>(bound);
      reached = iter;
      WriteSamplingStatus(percent, bound, iter, m_pModel->GetCounter());
      if (scored) WriteRecord(m_pModel, iter, bestSample.fx, m_NumAccepted);
    }
    // Leaving here keeps iter from being incremented past bound, which may be INT_MAX.
    if (iter >= bound) break;
  }

  if (rank != 0) return;
  // The last run may have been of another candidate, so the model is run once more at the set that
  // is about to be reported.
  group->WriteParams(bestSample.x.data());
  m_pModel->Execute();
  WriteOptimal(m_pModel, bestSample.fx);
  WriteSamplingStatus(percent, bound, reached, m_pModel->GetCounter());
  WriteAlgMetrics(this);
}

// Prints by way of the parameter group: the sample is written into the group, which then prints
// itself. The group is left holding this sample, so its former values are lost. The format must
// take exactly one int.
void RejectionSampler::WriteSampleRow(FILE* file, const char* format, int k,
                                      const SampleStruct& s) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  std::fprintf(file, format, k);
  WritePreciseNumber(file, s.fx);
  std::fprintf(file, "  ");
  group->WriteParams(s.x.data());
  group->Write(file, WRITE_SCI);
  std::fprintf(file, "\n");
}

void RejectionSampler::WriteMetrics(FILE* file) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(file, "Algorithm                : %s\n",
               m_bMetropolis ? "Metropolis MCMC Sampler" : "Rejection Sampler");
  if (m_bStedinger) {
    std::fprintf(file, "Likelihood Function      : Stedinger (formal likelihood)\n");
  } else {
    std::fprintf(file, "Likelihood Function      : Beven (pseudo likelihood)\n");
    std::fprintf(file, "Shaping Factor           : %0.2lf\n", m_ShapingFactor);
  }
  std::fprintf(file, "Min. WSSR                : %E\n", m_MinWSSE);
  std::fprintf(file, "Max Samples              : %lld\n", m_MaxSamples);
  std::fprintf(file, "Desired Burn In Samples  : %d\n", m_BurnIn);
  std::fprintf(file, "Desired Accepted Samples : %lld (including burn-in)\n", NumWanted());
  std::fprintf(file, "Desired Accepted Samples : %d (not including burn-in)\n", m_NumDesired);
  // Burn-in samples are the first ones accepted, so a short run may consist of nothing else: with
  // 5 wanted for burn-in and 3 accepted, b is 3 and the second table stays empty.
  const int b = std::min(m_BurnIn, m_NumAccepted);
  std::fprintf(file, "Actual Burn In Samples   : %d\n", b);
  std::fprintf(file, "Actual Accepted Samples  : %d (including burn-in)\n", m_NumAccepted);
  std::fprintf(file, "Actual Accepted Samples  : %d (not including burn-in)\n",
               std::max(0, m_NumAccepted - b));

  std::fprintf(file, "\nBurn_In_Sample  obj.function  ");
  group->Write(file, WRITE_BNR);
  std::fprintf(file, "\n");
  if (m_BurnIn < 1 || m_NumAccepted == 0)
    std::fprintf(file, "no burn in samples were collected\n\n");
  for (int k = 0; k < b; k++) WriteSampleRow(file, "%-4d            ", k, m_Accepted[k]);

  std::fprintf(file, "\nAccepted_Sample  obj.function  ");
  group->Write(file, WRITE_BNR);
  std::fprintf(file, "\n");
  if (m_NumAccepted <= b) std::fprintf(file, "no accepted samples were collected\n");
  for (int k = b; k < m_NumAccepted; k++) {
    // Numbering restarts at 1 after the burn-in, whose own rows count from 0: with b = 5 and 8
    // accepted, entries 5 to 7 are shown as 1 to 3.
    WriteSampleRow(file, "%-4d             ", k - b + 1, m_Accepted[k]);
  }
  m_pModel->WriteMetrics(file);
}
