#include "localsearch/LocalSearchSteps.h"

#include <mpi.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/RunSettings.h"
#include "parameters/ParameterGroup.h"
#include "run/ReportWriters.h"

void ReadAlgSection(const char* where, const char* begin, const char* end,
                    std::initializer_list<AlgKeyword> keywords) {
  const char* name = GetInFileName();
  FILE* file = std::fopen(name, "r");
  if (file == nullptr) FileOpenFailure(where, name);
  if (!CheckToken(file, begin)) {
    LogError(ERR_FILE_IO, "Using default algorithm setup.");
    std::fclose(file);
    return;
  }
  FindToken(file, end, name);
  std::rewind(file);
  FindToken(file, begin, name);

  char* line = GetNxtDataLine(file, name);
  while (std::strstr(line, end) == nullptr) {
    std::string word(std::strlen(line) + 1, '\0');
    for (const AlgKeyword& k : keywords) {
      if (std::strstr(line, k.keyword) == nullptr) continue;
      if (k.real != nullptr) std::sscanf(line, "%s %lf", &word[0], k.real);
      if (k.integer != nullptr) std::sscanf(line, "%s %d", &word[0], k.integer);
      break;
    }
    line = GetNxtDataLine(file, name);
  }
  std::fclose(file);
}

void WriteLocalSearchStatus(float pct, int maxIter, int curIter, ModelABC* model) {
  STATUS_STRUCT status;
  status.pct = pct;
  status.maxIter = maxIter;
  status.curIter = curIter;
  status.numRuns = model->GetCounter();
  WriteStatus(&status);
}

bool AllSearchesDone(bool done) {
  const int size = NumProcesses();
  if (size < 2) return done;
  int mine = done ? 1 : 0;
  int count = 0;
  MPI_Allreduce(&mine, &count, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
  return count == size;
}

bool RootDecides(bool decision) {
  if (NumProcesses() < 2) return decision;
  int flag = decision ? 1 : 0;
  MPI_Bcast(&flag, 1, MPI_INT, 0, MPI_COMM_WORLD);
  return flag != 0;
}

void FinishLocalSearch(AlgorithmABC* algorithm, ModelABC* model, double fbest, float pct,
                       int maxIter, int curIter) {
  model->Bookkeep(true);
  WriteOptimal(model, fbest);
  WriteLocalSearchStatus(pct, maxIter, curIter, model);
  WriteAlgMetrics(algorithm);
}

void WriteLocalSearchMetricsHead(FILE* file, const char* title, int maxIter, double convergeVal,
                                 int curIter, int algCount) {
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(file, "Algorithm        : %s\n", title);
  std::fprintf(file, "Max Iterations   : %d\n", maxIter);
  std::fprintf(file, "Convergence Val  : %lf\n", convergeVal);
  std::fprintf(file, "Iterations       : %d\n", curIter);
  std::fprintf(file, "Algorithm Evals  : %d\n", algCount);
}
