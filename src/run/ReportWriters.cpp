/*
 * Writes the run's results as text, for the most part twice: into this process's report and onto
 * standard output. A typical writer opens the report through OpenReport and hands a function to
 * ToReportAndStdout, which runs it on both and closes the report, so finished records are on file
 * between calls. WriteSetup deletes the old report and therefore has to come before the records of
 * a run. The non-dominated solutions and the grid samples also go to files of their own. Flags and
 * counters kept here hold the fresh-start note, the logged failures, the melting line position and
 * the grid numbering.
 */
#include "run/ReportWriters.h"

#include <mpi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/AlgorithmABC.h"
#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/ProgramType.h"
#include "core/RandomNumbers.h"
#include "core/TextSize.h"
#include "model/KindRegistry.h"
#include "model/ObjectiveFunction.h"
#include "model/ObservationGroup.h"
#include "model/ResponseVarGroup.h"
#include "model/SuperMUSE.h"
#include "parameters/ParameterGroup.h"
#include "run/RegistryLookup.h"

namespace {

constexpr const char* HYPHENS_74 =
    "--------------------------------------------------------------------------";

// GetReportFileName returns this buffer and refills it on each call, so callers must not change or
// free it.
char m_ReportName[TEXT_SIZE];
bool m_bOpenFailureLogged = false;
// Goes from false to true through NoteFreshStart and is not reset here, so later setup blocks
// carry the note too.
bool m_bFreshStart = false;

// Opens the report for appending. A report that cannot be opened is logged
// once per process; the writers then go on with standard output alone.
FILE* OpenReport() {
  const char* name = GetReportFileName();
  FILE* file = std::fopen(name, "a");
  if (file == nullptr && !m_bOpenFailureLogged) {
    // Later failures pass silently, or a long search would log the same message at each record.
    // The open itself is still tried every time, so writing resumes if the file becomes available.
    m_bOpenFailureLogged = true;
    LogErrorF(ERR_FILE_IO, "Couldn't open %s, report records go to standard output only", name);
  }
  return file;
}

// Writes a record to the report (when it opened) and then to standard output.
template <typename Writer>
void ToReportAndStdout(FILE* report, Writer write) {
  // Takes over the report handle and closes it. The writer runs twice when the report opened and
  // once when it did not, so it must not count or change anything.
  if (report != nullptr) {
    write(report);
    std::fclose(report);
  }
  write(stdout);
}

ParameterGroup* ParamGroupOf(ModelABC* model) {
  return (model == nullptr) ? nullptr : model->GetParamGroupPtr();
}

ObservationGroup* ObsGroupOf(ModelABC* model) {
  return (model == nullptr) ? nullptr : model->GetObsGroupPtr();
}

ObjectiveFunction* ObjFuncOf(ModelABC* model) {
  return (model == nullptr) ? nullptr : model->GetObjFuncPtr();
}

// Columns of the response variables marked for the record.
void WriteRespVarColumns(FILE* file, ModelABC* model, int mode) {
  // Not every objective has response variables; without them no column is written, in the banner
  // and in the records alike, which keeps the two aligned.
  ObjectiveFunction* obj = ObjFuncOf(model);
  if (obj == nullptr) return;
  if (ResponseVarGroup* group = obj->GetResponseVarGroup()) group->Write(file, mode);
}

}  // namespace

const char* GetReportFileName() {
  // The process number keeps parallel processes apart: process 3 writes VorOutput3.txt.
  std::snprintf(m_ReportName, sizeof(m_ReportName), "VorOutput%d.txt", ProcessNumber());
  return m_ReportName;
}

// Turns a date in the form of __DATE__ into version numbers: "Mar  5 2024" gives year 24, month 3
// and day 5. A null date gives three zeros, an unknown month name gives month 0, and a text
// shorter than 11 characters leaves day and year at 0.
void GetBuildVersion(const char* buildDate, int* year, int* month, int* day) {
  static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  *year = 0;
  *month = 0;
  *day = 0;
  if (buildDate == nullptr) return;
  for (int m = 0; m < 12; m++) {
    // Only the first three letters are compared, since the day and year follow in the same text.
    if (std::strncmp(buildDate, months[m], 3) == 0) {
      *month = m + 1;
      break;
    }
  }
  // "Mmm dd yyyy", the day padded with a blank below 10.
  if (std::strlen(buildDate) >= 11) {
    *day = std::atoi(buildDate + 4);
    *year = std::atoi(buildDate + 7) - 2000;
  }
}

void WriteDisclaimerWithStamp(FILE* file, const char* buildDate, const char* buildTime) {
  int year, month, day;
  GetBuildVersion(buildDate, &year, &month, &day);
  std::fprintf(file, "%s\n", HYPHENS_74);
  // Two digits with leading zeros, so a build of 5 March 2024 shows as 24.03.05.
  std::fprintf(file, " VORLANE version %02d.%02d.%02d (Built %s @ %s)\n", year, month, day,
               buildDate, buildTime);
  std::fprintf(file, "\n");
  std::fprintf(file, " A computer program for model-independent calibration and optimization.\n");
  std::fprintf(file, "\n");
  std::fprintf(file, " Vorlane is written and maintained by the Vorlane developers.\n");
  std::fprintf(file, " Please report problems and suggestions to the Vorlane project.\n");
  std::fprintf(file, "\n");
  std::fprintf(file, " This program is provided as is, without warranty of any kind.\n");
  std::fprintf(file, "%s\n", HYPHENS_74);
  std::fprintf(file, "\n");
}

// __DATE__ and __TIME__ are fixed when this source is compiled, so the version shown moves on only
// when this file is built again.
void WriteDisclaimer(FILE* file) { WriteDisclaimerWithStamp(file, __DATE__, __TIME__); }

// Also works without a model, a group or an algorithm name: missing texts come out blank and
// missing counts as 0, so the labels stay in place.
void WriteSetupToFile(FILE* file, ModelABC* model, const char* algName) {
  ParameterGroup* params = ParamGroupOf(model);
  ObservationGroup* obs = ObsGroupOf(model);
  ObjectiveFunction* obj = ObjFuncOf(model);
  std::fprintf(file, "Vorlane Setup\n");
  std::fprintf(file, "Model                  : %s\n", model ? model->GetModelStr() : "");
  std::fprintf(file, "Algorithm              : %s\n", algName ? algName : "");
  if (!ProgramTypeNote().empty()) std::fprintf(file, "%s\n", ProgramTypeNote().c_str());
  std::fprintf(file, "Objective Function     : %s\n", model ? model->GetObjFuncStr() : "");
  std::fprintf(file, "Number of Parameters   : %d\n", params ? params->GetNumParams() : 0);
  std::fprintf(file, "Number of Tied Params  : %d\n", params ? params->GetNumTiedParams() : 0);
  std::fprintf(file, "Number of Observations : ");
  if (obs != nullptr) {
    std::fprintf(file, "%d\n", obs->GetNumObs());
  } else {
    std::fprintf(file, "0\n");
  }
  // The warm start reads this line back: the label must stay as it is.
  std::fprintf(file, "Seed for Random Nums.  : %u\n", static_cast<uint32_t>(GetRandomSeed()));
  // Prints nothing unless NoteFreshStart was called earlier, so the warm start must be settled
  // before the setup is written.
  WriteFreshStartNote(file);
  if (obj != nullptr) obj->WriteSetupToFile(file);
  std::fprintf(file, "\n");
}

void NoteFreshStart() { m_bFreshStart = true; }

void WriteFreshStartNote(FILE* file) {
  if (!m_bFreshStart) return;
  std::fprintf(file, "Warm Start             : not resumed, this program starts afresh\n");
}

void WriteSetup(ModelABC* model, const char* algName) {
  // OpenReport appends, so the report of an earlier run has to be deleted first or the new setup
  // would land behind it.
  std::remove(GetReportFileName());
  ToReportAndStdout(OpenReport(), [&](FILE* out) {
    WriteDisclaimer(out);
    WriteSetupToFile(out, model, algName);
    WriteSuperMuseSetupToFile(out);
  });
}

void WriteSetupNoDisclaimer(ModelABC* model, const char* algName) {
  // Nothing is removed here: the block is added to whatever the report already holds.
  ToReportAndStdout(OpenReport(), [&](FILE* out) { WriteSetupToFile(out, model, algName); });
}

// Writes the column headings for the lines of WriteRecordToFile. Both go through observations,
// response variables and parameters in that order, so a change to one must be made in the other.
void WriteBannerToFile(FILE* file, ModelABC* model, const char* title, const char* trailer) {
  std::fprintf(file, "Vorlane Run Record\n");
  // The title has no line end of its own: it heads the leading columns, and the other headings
  // continue on the same line.
  if (title != nullptr) std::fputs(title, file);
  if (ObservationGroup* obs = ObsGroupOf(model)) obs->Write(file, WRITE_BNR, nullptr);
  WriteRespVarColumns(file, model, WRITE_BNR);
  if (ParameterGroup* params = ParamGroupOf(model)) params->Write(file, WRITE_BNR);
  std::fprintf(file, "%s\n", trailer ? trailer : "");
}

void WriteBanner(ModelABC* model, const char* title, const char* trailer) {
  ToReportAndStdout(OpenReport(),
                    [&](FILE* out) { WriteBannerToFile(out, model, title, trailer); });
}

void WriteRecordToFile(FILE* file, ModelABC* model, int iter, double objFunc, double last) {
  // The number is padded to four places and followed by two blanks, six characters in all up to
  // 9999; a longer number pushes the columns to the right.
  std::fprintf(file, "%-4d  %E  ", iter, objFunc);
  if (ObservationGroup* obs = ObsGroupOf(model)) obs->Write(file, WRITE_SCI, nullptr);
  WriteRespVarColumns(file, model, WRITE_SCI);
  if (ParameterGroup* params = ParamGroupOf(model)) params->Write(file, WRITE_SCI);
  // The closing value stands under the trailer of the banner and ends the line.
  std::fprintf(file, "%E\n", last);
}

void WriteRecord(ModelABC* model, int iter, double objFunc, double last) {
  ToReportAndStdout(OpenReport(),
                    [&](FILE* out) { WriteRecordToFile(out, model, iter, objFunc, last); });
}

void WriteOptimalToFile(FILE* file, ModelABC* model, double objFunc) {
  std::fprintf(file, "\nOptimal Parameter Set\n");
  std::fprintf(file, "Objective Function : %E\n", objFunc);
  if (ParameterGroup* params = ParamGroupOf(model)) params->Write(file, WRITE_OPT);
}

namespace {
// The registered kind of the model's objective, when it is one of those
// registered from above the model.
const ObjectiveKind* KindOf(ModelABC* model) {
  // The objective is tested before the look-up, so a kind that is found always comes with an
  // objective to pass to its writers.
  return (model == nullptr || ObjFuncOf(model) == nullptr) ? nullptr
                                                           : FindObjective(model->GetObjFuncId());
}
}  // namespace

void WriteCostToFile(FILE* file, ModelABC* model) {
  const ObjectiveKind* kind = KindOf(model);
  // A kind may leave out any of its writers. Returning before the heading keeps an empty section
  // out of the report.
  if (kind == nullptr || kind->writeCost == nullptr) return;
  std::fprintf(file, "\nCost Breakdown\n");
  kind->writeCost(ObjFuncOf(model), file, WRITE_DEC);
}

void WriteConstraintsToFile(FILE* file, ModelABC* model) {
  const ObjectiveKind* kind = KindOf(model);
  if (kind == nullptr || kind->writeConstraints == nullptr) return;
  std::fprintf(file, "\nSummary of Constraints\n");
  // The same writer is called twice, first for the headings and then for the values.
  kind->writeConstraints(ObjFuncOf(model), file, WRITE_BNR);
  kind->writeConstraints(ObjFuncOf(model), file, WRITE_SCI);
}

void WriteWellsToFile(FILE* file, ModelABC* model) {
  const ObjectiveKind* kind = KindOf(model);
  if (kind == nullptr || kind->writeWells == nullptr) return;
  std::fprintf(file, "\nSummary of Optimal Wells\n");
  kind->writeWells(ObjFuncOf(model), file, WRITE_BNR);
  kind->writeWells(ObjFuncOf(model), file, WRITE_DEC);
}

void WriteOptimal(ModelABC* model, double objFunc) {
  // The four parts share one writer, so the report gets them as one block before standard output
  // does.
  ToReportAndStdout(OpenReport(), [&](FILE* out) {
    WriteOptimalToFile(out, model, objFunc);
    WriteCostToFile(out, model);
    WriteConstraintsToFile(out, model);
    WriteWellsToFile(out, model);
  });
}

void WriteAlgMetrics(AlgorithmABC* algorithm) {
  if (algorithm == nullptr) return;
  ToReportAndStdout(OpenReport(), [&](FILE* out) { algorithm->WriteMetrics(out); });
}

void WriteNoEvaluationNote() {
  ToReportAndStdout(OpenReport(), [](FILE* out) {
    std::fputs(
        "No model evaluation was made: the search was stopped before its first evaluation.\n", out);
  });
}

namespace {
// Console progress state of the melting and line-search writers, and the
// running number of grid samples (never reset within a run).
bool m_bMeltAtLineStart = false;
// Also tells WriteGrid whether the file has been started: 0 means that no sample has been written
// yet.
int m_GridSample = 0;
bool m_bNonDomFailureLogged = false;
bool m_bGridFailureLogged = false;

// Opens a record file of its own; a failure is logged once per file kind and
// the writer then leaves that file out.
FILE* OpenRecordFile(const char* name, const char* mode, bool* logged) {
  // The caller owns the returned handle, and supplies the flag so that a failure of one kind of
  // file does not silence the message of another.
  FILE* file = std::fopen(name, mode);
  if (file == nullptr && !*logged) {
    *logged = true;
    LogErrorF(ERR_FILE_IO, "Couldn't open %s, its records are not written", name);
  }
  return file;
}

void WriteArchiveValues(FILE* file, ModelABC* model, const ARCHIVE_STRUCT* node) {
  // The stated count is trusted only within the vector: a count of 3 with 2 stored values writes
  // 2, and a negative count writes none. The parameter values below are limited in the same way.
  const size_t nF = std::min(node->F.size(), static_cast<size_t>(node->nF < 0 ? 0 : node->nF));
  const size_t nX = std::min(node->X.size(), static_cast<size_t>(node->nX < 0 ? 0 : node->nX));
  for (size_t i = 0; i < nF; i++) std::fprintf(file, "%E  ", node->F[i]);
  ParameterGroup* params = ParamGroupOf(model);
  const int np = (params != nullptr) ? params->GetNumParams() : 0;
  for (size_t i = 0; i < nX; i++) {
    double x = node->X[i];
    // Archive entries are in search space, so those with a parameter are converted to output
    // values; entries beyond the parameter count are written as they are.
    if (static_cast<int>(i) < np) x = params->GetParamPtr(static_cast<int>(i))->ConvertOutVal(x);
    std::fprintf(file, "%E  ", x);
  }
}

// Column headers above the multi-objective tables.
void WriteMultiObjHeaders(FILE* file, ModelABC* model) {
  if (ObservationGroup* obs = ObsGroupOf(model)) obs->Write(file, WRITE_BNR, nullptr);
  WriteRespVarColumns(file, model, WRITE_BNR);
  if (ParameterGroup* params = ParamGroupOf(model)) params->Write(file, WRITE_BNR);
  std::fprintf(file, "\n");
}

int WriteArchiveTable(FILE* file, ModelABC* model, const ARCHIVE_STRUCT* list) {
  int count = 0;
  // The list is only read. An empty list writes no line and returns 0, which the totals of the
  // final report then show.
  for (const ARCHIVE_STRUCT* node = list; node != nullptr; node = node->pNext, count++) {
    WriteArchiveValues(file, model, node);
    std::fprintf(file, "\n");
  }
  return count;
}
}  // namespace

// Serves three purposes chosen by its arguments: code 0 announces the melting, code -1 together
// with evals -1 closes it, and other values print one progress mark. The report stays open over
// several writes, which is why ToReportAndStdout, closing it after one, is not used.
void WriteMelt(int code, int evals, char marker) {
  FILE* report = OpenReport();
  auto both = [&](auto write) {
    if (report != nullptr) write(report);
    write(stdout);
  };
  if (code == 0) {
    both([&](FILE* f) {
      std::fprintf(f, "\nBeginning melting operation (requires %d evals)\n", evals);
    });
    m_bMeltAtLineStart = true;
  } else if (code == -1 && evals == -1) {
    const bool atStart = m_bMeltAtLineStart;
    both([&](FILE* f) {
      // Ends a progress line that is still open: after mark 25 a line end comes first, after mark
      // 20 the line has already been ended.
      if (!atStart) std::fprintf(f, "\n");
      std::fprintf(f, "Melting operation is complete\n\n");
    });
    m_bMeltAtLineStart = true;
  } else {
    // Code 9 with marker '.' prints "   9..." and leaves the line open for the next mark.
    both([&](FILE* f) { std::fprintf(f, "%4d%c%c%c", code, marker, marker, marker); });
    m_bMeltAtLineStart = false;
    // Breaks the line after each tenth code, so marks counted from 1 stand ten to a line.
    if (code % 10 == 0) {
      both([](FILE* f) { std::fprintf(f, "\n"); });
      m_bMeltAtLineStart = true;
    }
  }
  if (report != nullptr) std::fclose(report);
}

void WriteMultiObjRecordToFile(FILE* file, ModelABC* model, int gen, ARCHIVE_STRUCT* list,
                               double last) {
  // A blank line sets one generation off from the one before. An empty archive writes nothing more
  // than that.
  std::fprintf(file, "\n");
  for (const ARCHIVE_STRUCT* node = list; node != nullptr; node = node->pNext) {
    std::fprintf(file, "%-4d  ", gen);
    WriteArchiveValues(file, model, node);
    std::fprintf(file, "%E\n", last);
  }
}

void WriteMultiObjRecord(ModelABC* model, int gen, ARCHIVE_STRUCT* list, double last) {
  // The three outputs do not depend on one another: if a file cannot be opened, the others still
  // get the record.
  if (FILE* report = OpenReport()) {
    WriteMultiObjRecordToFile(report, model, gen, list, last);
    std::fclose(report);
  }
  char name[TEXT_SIZE];
  std::snprintf(name, sizeof(name), "VorNonDomSolutions%d.txt", ProcessNumber());
  // Mode "w" replaces the file at each call, so it holds the latest generation only, while the
  // report collects them all.
  if (FILE* file = OpenRecordFile(name, "w", &m_bNonDomFailureLogged)) {
    // The title is six characters wide, like the padded generation number that starts each line.
    WriteBannerToFile(file, model, "gen   ", "alg_conv_code");
    WriteMultiObjRecordToFile(file, model, gen, list, last);
    std::fclose(file);
  }
  WriteMultiObjRecordToFile(stdout, model, gen, list, last);
}

void WriteMultiObjOptimalToFile(FILE* file, ModelABC* model, ARCHIVE_STRUCT* nonDom,
                                ARCHIVE_STRUCT* dom) {
  std::fprintf(file, "\nNon-Dominated Solutions\n");
  WriteMultiObjHeaders(file, model);
  // The tables are counted while they are written, which is why the totals come after both of
  // them.
  const int numNonDom = WriteArchiveTable(file, model, nonDom);
  std::fprintf(file, "\nDominated Solutions\n");
  WriteMultiObjHeaders(file, model);
  const int numDom = WriteArchiveTable(file, model, dom);
  std::fprintf(file, "\nNumber of Non-Dominated Solutions : %d\n", numNonDom);
  std::fprintf(file, "\nNumber of Dominated Solutions     : %d\n", numDom);
}

void WriteMultiObjOptimal(ModelABC* model, ARCHIVE_STRUCT* nonDom, ARCHIVE_STRUCT* dom) {
  ToReportAndStdout(OpenReport(), [&](FILE* out) {
    WriteMultiObjOptimalToFile(out, model, nonDom, dom);
    WriteCostToFile(out, model);
    WriteConstraintsToFile(out, model);
    WriteWellsToFile(out, model);
  });
}

// Appends a batch of samples to this process's comma-separated file. Numbering runs on over the
// calls: a first batch of 4 rows takes 0 to 3, and the next begins at 4.
void WriteGrid(GridStruct* grid, int count) {
  if (grid == nullptr) return;
  char name[TEXT_SIZE];
  std::snprintf(name, sizeof(name), "VorGrid%d.csv", ProcessNumber());
  const int n = grid->numParams;
  // Starts the file anew with its heading line. A batch without rows leaves the number at 0, so
  // the next call starts the file again.
  if (m_GridSample == 0) {
    std::remove(name);
    FILE* file = OpenRecordFile(name, "w", &m_bGridFailureLogged);
    if (file == nullptr) return;
    std::fprintf(file, "Run,obj. function,");
    for (int j = 0; j < n; j++) {
      const char* param = GetParameterName(j);
      // A missing name becomes an empty cell and the comma is still written, so later headings
      // keep their columns.
      std::fprintf(file, "%s%s", (param != nullptr) ? param : "", (j + 1 < n) ? "," : "");
    }
    std::fprintf(file, "\n");
    std::fclose(file);
  }
  FILE* file = OpenRecordFile(name, "a+", &m_bGridFailureLogged);
  if (file == nullptr) return;
  // Takes the smallest of the three sizes: a count of 10 with 8 points and 9 values writes 8 rows,
  // so no row reads past either vector.
  const int rows =
      std::min(count, static_cast<int>(std::min(grid->points.size(), grid->values.size())));
  for (int i = 0; i < rows; i++) {
    const size_t r = static_cast<size_t>(i);
    // The number goes up only for rows that are really written.
    std::fprintf(file, "%d,%E,", m_GridSample++, grid->values[r]);
    const std::vector<double>& point = grid->points[r];
    for (int j = 0; j < n && static_cast<size_t>(j) < point.size(); j++) {
      // The text lies in a shared buffer that the next call overwrites, so it is printed before
      // the loop goes on. It has the form the parameter itself would write.
      const char* text = GetParameterValStr(j, point[static_cast<size_t>(j)]);
      std::fprintf(file, "%s%s", (text != nullptr) ? text : "", (j + 1 < n) ? "," : "");
    }
    std::fprintf(file, "\n");
  }
  std::fclose(file);
}
