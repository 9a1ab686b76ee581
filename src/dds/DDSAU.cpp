/*
 * Runs a series of DDS searches and keeps one evaluation of each as its sample. The constructor
 * reads the settings, and Optimize hands the series to a serial or a master-worker loop. In both,
 * PrepareSearch sets seed and budget, the search runs or an earlier run's files take its place,
 * ChooseSample picks the sample from the record files, and the files move to per-search names. The
 * working names such as "VorModel0.txt" serve one search after another, so sampling must come
 * before the moves, and the moves before the next search.
 */
#include "dds/DDSAU.h"

#include <mpi.h>

#include <cctype>
#include <cfloat>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "dds/DDSAlgorithm.h"
#include "dds/PDDSAlgorithm.h"
#include "model/Model.h"
#include "model/ParallelSchemes.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"

namespace {
constexpr const char* kSummaryFile = "VorOutputDDSAU.txt";

// The working names carry the process number and the kept names add the search: process 0 and
// search 3 give "VorModel0.txt" and "VorModel0_DDS3.txt".
std::string RecordName(int rank) { return "VorModel" + std::to_string(rank) + ".txt"; }
std::string ReportName(int rank) { return "VorOutput" + std::to_string(rank) + ".txt"; }
std::string SearchRecordName(int rank, int k) {
  return "VorModel" + std::to_string(rank) + "_DDS" + std::to_string(k) + ".txt";
}
std::string SearchReportName(int rank, int k) {
  return "VorOutput" + std::to_string(rank) + "_DDS" + std::to_string(k) + ".txt";
}

// Existence is tested by opening, so a file that is there but cannot be opened counts as missing.
bool Readable(const std::string& name) {
  FILE* file = std::fopen(name.c_str(), "r");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// Moves from onto to, replacing it; a missing from leaves nothing under to.
void MoveOnto(const std::string& from, const std::string& to) {
  // The C standard leaves a rename onto an existing name to the platform, so the target is removed
  // first. Neither result is checked.
  std::remove(to.c_str());
  std::rename(from.c_str(), to.c_str());
}

// The record lines of the files, in order, headers skipped; each keeps its
// line end. A missing file gives none.
template <class Visit>
void ForEachRecord(const std::vector<std::string>& files, Visit visit) {
  for (const std::string& name : files) {
    std::ifstream in(name);
    std::string line;
    if (!std::getline(in, line)) continue;  // header
    while (std::getline(in, line)) {
      int run = 0;
      double objective = 0.0;
      // A record starts with an integer and a real; blank lines and plain text fail this test and
      // are passed over.
      if (std::sscanf(line.c_str(), "%d %lf", &run, &objective) != 2) continue;
      visit(line + "\n", objective);
    }
  }
}

// For a ModelABC that is not a Model the cast gives null and nothing happens. Both loops call this
// after each search, so that the next one starts counting its runs from 0.
void ResetRecordCounter(ModelABC* model) {
  if (Model* fileModel = dynamic_cast<Model*>(model)) fileModel->SetCounter(0);
}
}  // namespace

DDSAU::DDSAU(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  ReadSection();
  // Has to follow ReadSection, which may have replaced the default threshold.
  SetObjFuncThreshold(m_Threshold);
  IncCtorCount();
}

DDSAU::~DDSAU() { Destroy(); }

// The two iteration limits are each checked against 1 here; which of them is the larger is settled
// in ReadSection. Threshold takes any value, so negative objectives can be told apart too.
KeywordTable DDSAUSettings::Keywords(DDSAUSettings* s) {
  KeywordTable keywords("Begin_DDSAU_Alg");
  keywords.Real("PerturbationValue", &s->m_rVal)
      .Between(0.0, 1.0)
      .OrRefuse("Bad Perturbation value specified for DDSAU Algorithm")
      .Int("NumSearches", &s->m_NumSearches)
      .AtLeast(0)
      .OrDefault(0.0)
      .Real("Threshold", &s->m_Threshold)
      .AnyValue()
      .Int("MinItersPerSearch", &s->m_MinIters)
      .AtLeast(1)
      .OrRefuse("Minimum DDSAU Algorithm iterations must be >0")
      .Int("MaxItersPerSearch", &s->m_MaxIters)
      .AtLeast(1)
      .OrRefuse("Maximum DDSAU Algorithm iterations must be >0")
      .YesNo("ParallelSearches", &s->m_bParallel)
      .YesNo("Randomize", &s->m_bRandomize)
      .Choice("ReviseAU", &s->m_bReviseAU, {{"no", false}, {"yes", true}}, WordMatch::kEquals);
  return keywords;
}

void DDSAU::ReadSection() {
  FILE* file = std::fopen(GetInFileName(), "r");
  if (file == nullptr) FileOpenFailure("DDSAU::CTOR", GetInFileName());
  const bool found =
      Keywords(this).ReadSection(file, GetInFileName(), "Begin_DDSAU_Alg", "End_DDSAU_Alg");
  std::fclose(file);
  // A missing section does not stop the run: the defaults of DDSAUSettings stay in force.
  if (!found) LogError(ERR_FILE_IO, "Using default DDSAU algorithm setup.");

  // PrepareSearch takes the difference of the limits as an unsigned span, so the minimum must not
  // exceed the maximum. Limits given as 70 and 30 are used as 30 and 70.
  if (m_MaxIters < m_MinIters) std::swap(m_MaxIters, m_MinIters);

  if (m_bParallel) {
    RequireFarmWorkers("ddsau with ParallelSearches");
  } else if (NumProcesses() > 1) {
    // The serial searches name process 0's files: several processes would
    // write and move the same files.
    FatalAllF(ERR_BAD_ARGS,
              "ddsau without ParallelSearches runs on one process only; give ParallelSearches "
              "yes in Begin_DDSAU_Alg to share the searches among %d processes",
              NumProcesses());
  }
}

void DDSAU::Destroy() {
  // The destructor calls Destroy again after an explicit call; the flag keeps the object from
  // being counted twice.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_pSamples.clear();
  m_pSampleVals.clear();
  IncDtorCount();
}

// Re-seeding comes before the budget draw so that the budget follows from the search's own seed.
// The perturbation value, the start choice and the budget overwrite whatever the inner search held
// before.
template <class Search>
void DDSAU::PrepareSearch(int k, Search* search, int seedStep) {
  SetTrialNumber(k);
  search->m_rVal = m_rVal;
  search->ResetUserSeed(GetRandomSeed() + seedStep);
  search->m_UserSuppliedInit = false;
  int budget = m_MinIters;
  // With equal limits no random number is drawn. With 30 and 70 the span is 41, and a draw of 100
  // gives 30 + 100 % 41 = 48. The + 1 makes the maximum itself reachable, and the unsigned
  // remainder cannot be negative.
  if (m_MaxIters != m_MinIters) {
    const unsigned span = static_cast<unsigned>(m_MaxIters - m_MinIters + 1);
    budget = m_MinIters + static_cast<int>(static_cast<unsigned>(MyRand()) % span);
  }
  search->m_MaxIter = budget;
}

void DDSAU::ChooseSample(int k, const std::vector<std::string>& records) {
  // Sized at the first call, with a placeholder for each planned search. One that never runs keeps
  // DBL_MAX, which lies above an ordinary threshold and so outside the behavioural list.
  if (m_pSamples.empty()) {
    m_pSamples.assign(static_cast<size_t>(m_NumSearches), "unknown\n");
    m_pSampleVals.assign(static_cast<size_t>(m_NumSearches), DBL_MAX);
  }
  bool any = false;
  std::string bestLine;
  double bestVal = DBL_MAX;
  unsigned behavioural = 0;
  ForEachRecord(records, [&](const std::string& line, double objective) {
    // The strict comparison keeps the earliest of several equal objectives; the flag lets the
    // first record in even when its objective is DBL_MAX.
    if (!any || objective < bestVal) {
      bestLine = line;
      bestVal = objective;
      any = true;
    }
    if (objective <= m_Threshold) behavioural++;
  });
  // A search without any evaluation (stopped, say) keeps "unknown".
  if (!any) return;

  m_pSamples[k] = bestLine;
  m_pSampleVals[k] = bestVal;
  // The random choice makes a second pass instead of storing lines: with 3 behavioural records and
  // a draw of 10, pick is 1 and the second of them replaces the best. With none behavioural, the
  // best line stays.
  if (m_bRandomize && behavioural > 0) {
    const unsigned pick = static_cast<unsigned>(MyRand()) % behavioural;
    unsigned seen = 0;
    ForEachRecord(records, [&](const std::string& line, double objective) {
      if (objective > m_Threshold) return;
      if (seen++ == pick) {
        m_pSamples[k] = line;
        m_pSampleVals[k] = objective;
      }
    });
  }
  // Counts searches, not evaluations: at most one per call, judged by the sample finally chosen.
  if (m_pSampleVals[k] <= m_Threshold) m_NumFound++;
}

void DDSAU::WriteSummaryHeader(FILE* file, const char* title) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  std::fprintf(file, "%s\n", title);
  std::fprintf(file, "Iter  Run   obj.function  ");
  for (int j = 0; j < group->GetNumParams(); j++) {
    std::fprintf(file, "%-12s  ", group->GetParamPtr(j)->GetName());
  }
  std::fprintf(file, "\n");
}

// The stored line brings its own newline, so the format has none. ChooseSample must have run
// before, since it sizes the list. The flush hands the sample to the system before the next,
// possibly long, search.
void DDSAU::WriteSummaryLine(FILE* file, int k) {
  std::fprintf(file, "%-4d  %s", k, m_pSamples[k].c_str());
  std::fflush(file);
}

// The first call clears the flag whatever the answer, so later calls return false. A search whose
// files are reused does not call this and leaves the flag alone.
bool DDSAU::TakesWarmStart(bool recordLeft) {
  const bool first = m_bNoneRun;
  m_bNoneRun = false;
  return first && m_pModel->CheckWarmStart() && recordLeft;
}

void DDSAU::Optimize() {
  if (m_pModel->CheckWarmStart()) {
    std::printf(
        "DDS-AU resumes only the search that was cut; every other search starts from random "
        "points.\n");
  }
  if (m_bParallel) {
    OptimizeParallel();
  } else {
    OptimizeSerial();
  }
  // The inner search is gone; the registry must not keep it.
  RegisterAlgPtr(this);
}

void DDSAU::OptimizeSerial() {
  FILE* summary = std::fopen(kSummaryFile, "w");
  if (summary == nullptr) FileOpenFailure("DDSAU::Optimize", kSummaryFile);
  WriteSummaryHeader(summary, "DDS for Approximation of Uncertainty (DDSAU)");

  // One object serves the whole series. Its constructor registers it as the current algorithm,
  // which Optimize puts right at the end.
  auto search = std::make_unique<DDSAlgorithm>(m_pModel);
  const std::vector<std::string> records = {RecordName(0)};
  for (int k = 0; k < m_NumSearches; k++) {
    // Also done for a search whose files are reused, so the seed moves on either way.
    PrepareSearch(k, search.get(), 1);
    const std::string recordK = SearchRecordName(0, k);
    const std::string reportK = SearchReportName(0, k);
    if (m_bReviseAU && Readable(recordK)) {
      std::printf("Using previous results located in %s\n", recordK.c_str());
      // Earlier results go back under the working names, so the sampling and moves below treat
      // both cases alike.
      MoveOnto(recordK, RecordName(0));
      MoveOnto(reportK, ReportName(0));
    } else {
      // In reuse mode this branch means that recordK could not be opened, so there is no record to
      // delete.
      if (!m_bReviseAU) std::remove(recordK.c_str());
      std::remove(reportK.c_str());
      // Finished searches move their record away, so one still under the working name was left by
      // a search that was cut. This must be tested before Optimize, which may write there.
      search->m_bWarmStartSearch = TakesWarmStart(Readable(RecordName(0)));
      search->Optimize();
    }
    ChooseSample(k, records);
    MoveOnto(RecordName(0), recordK);
    MoveOnto(ReportName(0), reportK);
    WriteSummaryLine(summary, k);
    ResetRecordCounter(m_pModel);
    // A stop ends the series in order: the samples so far are the result.
    if (StopRequested()) break;
  }
  WriteMetrics(summary);
  std::fclose(summary);
  search->Destroy();
  search.reset();
}

// Each process walks the same loop, as the broadcasts need them all. Process 0 alone opens the
// summary, moves the files and picks the sample; elsewhere m_pSamples stays empty.
void DDSAU::OptimizeParallel() {
  const int rank = ProcessNumber();
  const int numProcs = NumProcesses();
  FILE* summary = nullptr;
  if (rank == 0) {
    summary = std::fopen(kSummaryFile, "w");
    if (summary == nullptr) FileOpenFailure("DDSAU::Optimize", kSummaryFile);
    WriteSummaryHeader(summary, "Parallel DDS for Approximation of Uncertainty (PDDSAU)");
  }

  auto search = std::make_unique<PDDSAlgorithm>(m_pModel);
  // Budgets are drawn after each refill of the table, so it must cover the largest.
  search->CoverBudget(m_MaxIters);
  std::vector<std::string> records;
  for (int i = 0; i < numProcs; i++) records.push_back(RecordName(i));

  for (int k = 0; k < m_NumSearches; k++) {
    PrepareSearch(k, search.get(), numProcs);
    int found = 0;
    if (rank == 0) {
      for (int i = 0; i < numProcs; i++) found += Readable(SearchRecordName(i, k)) ? 1 : 0;
    }
    // All processes must take the same branch below, or those inside the parallel search would
    // wait for the others without end. Process 0's count therefore decides for all.
    MPI_Bcast(&found, 1, MPI_INT, 0, MPI_COMM_WORLD);
    // One missing record is enough to search anew: with 4 processes and 3 files found, those 3 are
    // deleted below.
    const bool reuse = m_bReviseAU && found == numProcs;
    if (reuse) {
      if (rank == 0) {
        for (int i = 0; i < numProcs; i++) {
          std::printf("Using previous results located in %s\n", SearchRecordName(i, k).c_str());
          MoveOnto(SearchRecordName(i, k), RecordName(i));
          MoveOnto(SearchReportName(i, k), ReportName(i));
        }
      }
    } else {
      if (rank == 0) {
        for (int i = 0; i < numProcs; i++) {
          std::remove(SearchRecordName(i, k).c_str());
          std::remove(SearchReportName(i, k).c_str());
        }
      }
      int left = 0;
      if (rank == 0) {
        for (int i = 0; i < numProcs; i++) left += Readable(RecordName(i)) ? 1 : 0;
      }
      MPI_Bcast(&left, 1, MPI_INT, 0, MPI_COMM_WORLD);
      search->m_bWarmStartSearch = TakesWarmStart(left > 0);
      search->Optimize();
    }
    if (rank == 0) {
      // Reads the working files in rank order, so it must finish before they are renamed.
      ChooseSample(k, records);
      for (int i = 0; i < numProcs; i++) {
        MoveOnto(RecordName(i), SearchRecordName(i, k));
        MoveOnto(ReportName(i), SearchReportName(i, k));
      }
      WriteSummaryLine(summary, k);
    }
    ResetRecordCounter(m_pModel);
    // Every process meets here after each search, process 0's moves done.
    if (StopRequested()) break;
  }
  if (rank == 0) {
    WriteMetrics(summary);
    std::fclose(summary);
  }
  search->Destroy();
  search.reset();
}

void DDSAU::WriteMetrics(FILE* file) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(file, "Algorithm                : DDS for Approximating Uncertainty (DDSAU)\n");
  std::fprintf(file, "Perturbation Value       : %0.2lf\n", m_rVal);
  std::fprintf(file, "Desired # of Samples     : %d\n", m_NumSearches);
  std::fprintf(file, "Actual # of Samples      : %d\n", m_NumFound);
  std::fprintf(file, "Min DDS Evals per Sample : %d\n", m_MinIters);
  std::fprintf(file, "Max DDS Evals per Sample : %d\n", m_MaxIters);
  std::fprintf(file, "Behavioral Threshold     : %E\n", m_Threshold);
  std::fprintf(file, "Randomize samples?       : %s\n", m_bRandomize ? "yes" : "no");
  std::fprintf(file, "Revise Previous DDS AU?  : %s\n", m_bReviseAU ? "yes" : "no");
  std::fprintf(file, "\nList of Behavioral Solutions\n");
  std::fprintf(file, "Iter  Run   obj.function  ");
  for (int j = 0; j < group->GetNumParams(); j++) {
    std::fprintf(file, "%12s  ", group->GetParamPtr(j)->GetName());
  }
  std::fprintf(file, "\n");
  for (size_t i = 0; i < m_pSamples.size(); i++) {
    // Other samples are left out but the search numbers are kept, so the list may read 0, 2, 5.
    if (m_pSampleVals[i] <= m_Threshold) {
      std::fprintf(file, "%-4d  %s", static_cast<int>(i), m_pSamples[i].c_str());
    }
  }
}

void DDSAU_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<DDSAU>(); }
