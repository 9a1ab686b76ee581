/*
 * Carries a program from building the model to tearing it down, and supplies the steps that
 * programs share on the way. RunProgram and RunModelProgram both build the model first, stop if
 * its objective is refused, settle the warm start and only then start the work. The warm-start
 * step comes before the work because it sets the run counter and the note that the setup block
 * prints. The other functions work on a model the caller owns: they load a point into its
 * parameter group, write reports and matrices, or wrap a search in the regression statistics.
 */
#include "run/ProgramFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/NumberText.h"
#include "core/Processes.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/StringUtility.h"
#include "core/TextSize.h"
#include "model/EvaluationRecord.h"
#include "model/Model.h"
#include "model/ObservationGroup.h"
#include "parameters/InitialRows.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/ReportWriters.h"
#include "run/WarmStart.h"
#include "stats/StatsClass.h"

namespace {

// The highest run number of this process's own record (0 without one): an
// earlier run that repeated numbers must not make this one repeat them too.
int HighestOwnRun() {
  // Keeps the largest number instead of the last one: a record numbered 1, 2, 3, 1, 2 gives 3,
  // where its last line would give 2.
  class Highest : public RecordReader {
   public:
    void OnHeader(int /*file*/, const std::string& /*header*/) override {}
    bool OnLine(int /*file*/, const std::vector<std::string>& words) override {
      // A first word that is not a number reads as 0 and so cannot raise the maximum.
      highest = std::max(highest, std::atoi(words[0].c_str()));
      return true;
    }
    int highest = 0;
  };
  Highest reader;
  // Passing this process's number limits the scan to its own record, since run numbers are counted
  // per process.
  ScanRecords(&reader, ProcessNumber());
  return reader.highest;
}

// What a warm start does for this program, on the console and (for a
// program that starts afresh) in the setup block of its reports.
void AnnounceWarmStart(Model* model, bool resumes) {
  if (!model->CheckWarmStart()) return;
  // A resuming program returns before the counter is touched; here the numbering is moved on only
  // for a program that starts afresh.
  if (resumes) {
    std::printf("Vorlane will resume a pervious search.\n");
    return;
  }
  std::printf(
      "This program does not resume a previous search: it starts afresh and numbers its runs on "
      "from the record.\n");
  // Sets the flag that WriteFreshStartNote tests, so it has to happen before the setup block is
  // written.
  NoteFreshStart();
  // The record is appended to (the warm start keeps it), so its numbers go on.
  model->SetCounter(HighestOwnRun());
}

// The model, or null after the refusal of an objective the program cannot
// take.
std::unique_ptr<Model> BuildModel(const char* leastSquaresOnly) {
  auto model = std::make_unique<Model>();
  // The objective is known only once the model exists, so the model is built first and dropped
  // again on a refusal. A null leastSquaresOnly accepts any objective.
  if (leastSquaresOnly != nullptr && model->GetObjFuncId() != OBJ_FUNC_WSSE) {
    std::printf("%s\n", leastSquaresOnly);
    return nullptr;
  }
  return model;
}

}  // namespace

void RunProgram(const char* leastSquaresOnly, const AlgorithmMaker& make) {
  std::unique_ptr<Model> model = BuildModel(leastSquaresOnly);
  if (model == nullptr) return;
  // The algorithm gets a plain pointer and the model stays owned here. It is built before the
  // warm-start step because only the algorithm can say whether it resumes.
  std::unique_ptr<AlgorithmABC> algorithm = make(model.get());
  AnnounceWarmStart(model.get(), algorithm->ResumesOnWarmStart());
  if (model->GetObjFuncId() == OBJ_FUNC_WSSE) {
    algorithm->Calibrate();
  } else {
    algorithm->Optimize();
  }
  // The algorithm goes first: it works on the model.
  algorithm.reset();
}

void RunModelProgram(const char* leastSquaresOnly, bool resumes,
                     const std::function<void(Model*)>& body) {
  std::unique_ptr<Model> model = BuildModel(leastSquaresOnly);
  if (model == nullptr) return;
  AnnounceWarmStart(model.get(), resumes);
  body(model.get());
}

void TakeFirstInitialSet(ModelABC* model) {
  ParameterGroup* group = model->GetParamGroupPtr();
  // The row is read in full before anything is written, so the group changes in one step.
  const std::vector<double> point = ReadFirstInitialRow(group, GetVorFileName());
  group->WriteParams(point.data());
}

KeywordTable PenaltySettings::Keywords(PenaltySettings* s) {
  KeywordTable table;
  // The handler keeps the pointer s, so the settings must outlive the table. The line
  // "PenalizeInfeasibleParameters No 5" turns the penalty off and still stores the factor 5.
  table.Call(
      "PenalizeInfeasibleParameters",
      [s](char* line) {
        const char* rest = TextAfterFirstWord(line);
        char answer[TEXT_SIZE];
        FirstWordOf(rest, answer, TEXT_SIZE);
        MyStrLwr(answer);
        // The answer is in lower case by now and only its first two letters count; any other
        // answer leaves the flag as it was.
        if (std::strncmp(answer, "no", 2) == 0) s->m_bPenalize = false;
        const char* factorText = TextAfterFirstWord(rest);
        double factor = 0.0;
        switch (ParseNumberWord(factorText, &factor)) {
          case WordStatus::kMissing:
            // Without a factor the handler ends here and m_Factor keeps its value, 1 by default.
            return;
          case WordStatus::kMalformed:
            RefuseWord(factorText, "PenalizeInfeasibleParameters factor", "is not a number");
          case WordStatus::kNotFinite:
            RefuseWord(factorText, "PenalizeInfeasibleParameters factor", "is not a finite number");
          case WordStatus::kOk:
            break;
        }
        // A negative factor would reward a set for leaving its bounds.
        if (factor < 0.0) {
          char word[TEXT_SIZE];
          LogErrorF(ERR_PARSE,
                    "PenalizeInfeasibleParameters factor: |%s| must be at least 0; using 1",
                    FirstWordOf(factorText, word, TEXT_SIZE));
          factor = 1.0;
        }
        s->m_Factor = factor;
      },
      "text", "yes 1");
  return table;
}

void BeginAnalysisReport(ModelABC* model, const char* program, const char* title,
                         const char* trailer) {
  // One writer serves both the file and standard output, which keeps the two blocks identical.
  const auto write = [model, title, trailer](FILE* file) {
    ObservationGroup* obs = model->GetObsGroupPtr();
    std::fprintf(file, "Vorlane Setup\n");
    std::fprintf(file, "Model: %s\n", model->GetModelStr());
    std::fprintf(file, "Algorithm: %s\n", title);
    std::fprintf(file, "Objective Function: %s\n", model->GetObjFuncStr());
    std::fprintf(file, "Number of Parameters: %d\n", model->GetParamGroupPtr()->GetNumParams());
    std::fprintf(file, "Number of Observations: %d\n", (obs != nullptr) ? obs->GetNumObs() : 0);
    WriteFreshStartNote(file);
    if (trailer != nullptr) std::fprintf(file, "%s\n", trailer);
  };
  // Mode "w" empties the report of an earlier run; AppendToReport then adds to what is written
  // here.
  FILE* report = std::fopen(GetReportFileName(), "w");
  if (report == nullptr) FileOpenFailure(program, GetReportFileName());
  write(report);
  std::fclose(report);
  write(stdout);
}

void AppendToReport(const char* program, const std::function<void(FILE*)>& write) {
  FILE* report = std::fopen(GetReportFileName(), "a");
  if (report == nullptr) FileOpenFailure(program, GetReportFileName());
  write(report);
  std::fclose(report);
  write(stdout);
}

void WriteMatrixFile(const char* program, const char* name, double** matrix, int rows, int cols) {
  if (ProcessNumber() != 0) return;
  FILE* out = std::fopen(name, "w");
  if (out == nullptr) FileOpenFailure(program, name);
  for (int i = 0; i < rows; i++) {
    // Fourteen decimals give 15 significant digits: 0.1 becomes 1.00000000000000E-01. A blank
    // follows each value, the last of a row included.
    for (int j = 0; j < cols; j++) std::fprintf(out, "%.14E ", matrix[i][j]);
    std::fprintf(out, "\n");
  }
  std::fclose(out);
}

void CalibrateWithStats(AlgorithmABC* algorithm, ModelABC* model, StatsReport who) {
  auto stats = std::make_unique<StatsClass>(model);
  // Registered ahead of the search, so that the object can already be found through the registry
  // while Optimize runs.
  RegisterStatsPtr(stats.get());
  algorithm->Optimize();
  // Collective: every process enters it, and the statistics describe
  // process 0's point.
  stats->CalcStats();
  const int rank = ProcessNumber();
  if (rank == 0) {
    stats->AppendStats(true);
  } else if (who == StatsReport::kEveryProcess) {
    // The report is closed again before AppendStats runs, so that this line stands ahead of the
    // statistics in the file.
    if (FILE* report = std::fopen(GetReportFileName(), "a")) {
      std::fprintf(report,
                   "\nThe statistics below are those of the optimum of process 0 "
                   "(VorOutput0.txt), not of this process's optimal set.\n");
      std::fclose(report);
    }
    stats->AppendStats(false);
  }
}

std::vector<double> RecordedBestPoint(ModelABC* model) {
  ParameterGroup* group = model->GetParamGroupPtr();
  const int np = group->GetNumParams();
  // One slot more than there are parameters: with 3 parameters, slots 0 to 2 hold the point and
  // slot 3 its objective, which stays 0 when no record supplies one.
  std::vector<double> values(static_cast<size_t>(np) + 1, 0.0);
  // Without a record nothing is read, and the current values stand.
  group->ReadParams(values.data());
  const int lastRun = SimpleWarmStart(np, values.data());
  // Only the file-based model numbers its record lines.
  if (Model* fileModel = dynamic_cast<Model*>(model)) fileModel->SetCounter(lastRun);
  return values;
}

void WarmStartFromRecord(ModelABC* model) {
  const std::vector<double> values = RecordedBestPoint(model);
  // The vector also carries the objective behind the parameters; it is not part of the point.
  model->GetParamGroupPtr()->WriteParams(values.data());
}
