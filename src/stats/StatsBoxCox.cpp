// The search for the best Box-Cox lambda: a nested run of the serial
// deliverable that minimises the built-in "BoxCox()" model over lambda.
#include <mpi.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "model/ModelCommand.h"
#include "model/Observation.h"
#include "model/ObservationGroup.h"
#include "stats/StatsClass.h"

namespace {
const char* kFolder = "BoxCoxModel";
// These paths repeat the name in kFolder, and BoxCoxIn.tpl recurs in the file pair of
// kNestedInput, so a change to one has to reach the others.
const char* kTemplate = "./BoxCoxModel/BoxCoxIn.tpl";
const char* kInput = "./BoxCoxModel/vorIn.txt";
const char* kReport = "./BoxCoxModel/VorOutput0.txt";
// The optimal-set line of the nested run's one parameter.
const char* kLambdaLine = "lambda             : ";

// The parameter name lambda has to agree with the word in the first template line and with
// kLambdaLine, which picks the result out of the report.
const char* const kNestedInput[] = {
    "ProgramType Powell",
    "ObjectiveFunction GCOP",
    "",
    "ModelSubdir    .",
    "NumDigitsOfPrecision 16",
    "",
    "BeginFilePairs",
    "BoxCoxIn.tpl ; BoxCoxIn.txt",
    "EndFilePairs",
    "",
    "CheckSensitivities no",
    "ModelExecutable BoxCox()",
    "",
    "BeginParams",
    "lambda 1 -3 +3 none none none",
    "EndParams",
    "",
    "BeginResponseVars",
    "F(x)    BoxCoxOut.txt ; ObjFunc   0   2   '='",
    "EndResponseVars",
    "",
    "BeginGCOP",
    "CostFunction F(x)",
    "PenaltyFunction APM",
    "EndGCOP",
    "",
    "BeginConstraints",
    "EndConstraints",
    "",
    "BeginPowellAlg",
    "ConvergenceVal 1E-10",
    "MaxIterations 200",
    "EndPowellAlg",
    "",
    "Begin1dSearch",
    "1dSearchConvergeVal 1.000000E-006",
    "1dSearchMethod Brent",
    "End1dSearch",
};

// Each search resumes behind the inserted text, so a replacement that contains the searched text
// is not replaced again. An empty from would match at each position and never end.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t p = text.find(from); p != std::string::npos; p = text.find(from, p + to.size())) {
    text.replace(p, from.size(), to);
  }
}

// The serial deliverable beside the running one, by an absolute path, so
// that the shell finds it from inside the nested folder.
std::string SerialDeliverablePath() {
  std::string path;
  char buffer[PATH_MAX + 1];
  const ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (n > 0) {
    // readlink writes no terminating null, so the path is cut to the n characters it reports.
    path.assign(buffer, static_cast<size_t>(n));
  } else if (realpath(GetVorExePath(), buffer) != nullptr) {
    path = buffer;
  } else {
    path = GetVorExePath();
  }
  // Sorpix goes first, so that a combined name is reduced in two steps: SorpixMPI becomes
  // VorlaneMPI and then Vorlane.
  ReplaceAll(path, "Sorpix", "Vorlane");
  ReplaceAll(path, "VorlaneMPI", "Vorlane");
  ReplaceAll(path, "VorlaneFMPI", "Vorlane");
  return path;
}

void NotComputed(const char* why) {
  LogErrorF(ERR_FILE_IO, "%s Best BoxCox lamba value not computed.", why);
}
}  // namespace

// Process 0 writes the data and an input file, runs the nested search through the shell and reads
// lambda back from its report; the other processes switch the statistic off and return.
// m_BestLambda is set to 0 first, so each early return leaves 0.
void StatsClass::CalcBestBoxCox() {
  m_BestLambda = 0.0;
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  if (rank != 0) {
    m_bBestBoxCox = false;
    return;
  }
  ObservationGroup* obs = (m_pModel != nullptr) ? m_pModel->GetObsGroupPtr() : nullptr;
  if (obs == nullptr) {
    NotComputed("The model has no observations!");
    return;
  }

  // The search writes nine files into its folder and runs there: a link
  // would send them into some other folder, over what that folder holds.
  struct stat entry;
  // lstat looks at the link itself, where stat would follow it and report the target folder. A
  // missing entry passes the test and is made below.
  if (lstat(kFolder, &entry) == 0 && !S_ISDIR(entry.st_mode)) {
    LogErrorF(ERR_FILE_IO,
              "The best Box-Cox search writes into the folder |./%s|, which is %s: nothing is "
              "written. Best BoxCox lamba value not computed.",
              kFolder, S_ISLNK(entry.st_mode) ? "a symbolic link" : "not a folder");
    return;
  }
  MakeFolder(kFolder);
  FILE* tpl = std::fopen(kTemplate, "w");
  if (tpl == nullptr) {
    NotComputed("Unable to create BoxCoxIn.tpl!");
    return;
  }
  std::fprintf(tpl, "LAMBDA=lambda\nNUM_DATA_POINTS=%d\n", m_NumObs);
  for (int i = 0; i < m_NumObs; i++) {
    Observation* o = obs->GetObsPtr(i);
    std::fprintf(tpl, "%E\t%E\t%E\n", o->GetMeasuredVal(false, false),
                 o->GetComputedVal(false, false), GetObsWeight(o));
  }
  std::fclose(tpl);

  FILE* in = std::fopen(kInput, "w");
  if (in == nullptr) {
    NotComputed("Unable to create vorIn.txt!");
    return;
  }
  for (const char* line : kNestedInput) std::fprintf(in, "%s\n", line);
  // Both files have to be closed before the nested run starts, as text still in this process's
  // buffers would be absent from what that run reads.
  std::fclose(in);

  // A report left by an earlier search must not pass for this one's.
  std::remove(kReport);
  // With && a failed cd also ends in a nonzero status, so the deliverable does not start in the
  // wrong folder.
  const std::string command =
      std::string("cd ") + kFolder + " && " + ShellQuote(SerialDeliverablePath()) + " > /dev/null";
  std::fflush(stdout);
  const int status = std::system(command.c_str());
  if (status != 0) {
    char why[TEXT_SIZE];
    // On Linux an exit code of 1 arrives as the raw status 256 and is reported as 1; a run ended
    // by a signal, or a failed system call (-1), is reported by its raw value.
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : status;
    std::snprintf(why, sizeof(why), "The nested run in %s failed (status %d)!", kFolder, code);
    NotComputed(why);
    return;
  }

  const int size = GetMaxLineSizeInFile(kReport);
  FILE* report = std::fopen(kReport, "r");
  if (report == nullptr) {
    NotComputed("Unable to open VorOutput0.txt!");
    return;
  }
  std::vector<char> line(static_cast<size_t>(size > 2 ? size : 2) + 1, '\0');
  bool found = false;
  while (std::fgets(line.data(), static_cast<int>(line.size()), report) != nullptr) {
    if (std::strncmp(line.data(), kLambdaLine, std::strlen(kLambdaLine)) != 0) continue;
    found = (std::sscanf(line.data(), "lambda             :  %lf", &m_BestLambda) == 1);
    break;
  }
  std::fclose(report);
  if (!found) {
    m_BestLambda = 0.0;
    NotComputed("No lambda line in the nested run's VorOutput0.txt!");
  }
}
