/*
 * Supplies the local searches with input reading, progress and closing reports, and two ways of
 * agreeing on a decision. The reporting functions pass their values on to shared writers, and the
 * run count comes from the model itself. The two decision functions use MPI only when there is
 * more than one process; then every process must reach the same call, or the others wait in it.
 */
#include "localsearch/LocalSearchSteps.h"

#include <mpi.h>

#include <vector>

#include "core/AlgorithmABC.h"
#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/RunSettings.h"
#include "parameters/ParameterGroup.h"
#include "run/ReportWriters.h"

void ReadLocalSearchSection(const char* where, const KeywordTable& table,
                            const SectionMarkers& markers) {
  const char* name = GetInFileName();
  FILE* file = std::fopen(name, "r");
  if (file == nullptr) FileOpenFailure(where, name);
  const auto& section = markers[0];
  if (!table.ReadSection(file, name, section.first.c_str(), section.second.c_str())) {
    LogError(ERR_FILE_IO, "Using default algorithm setup.");
  }
  std::fclose(file);
}

void WriteLocalSearchStatus(float pct, int maxIter, int curIter, ModelABC* model) {
  WriteStatus(pct, maxIter, curIter, model->GetCounter());
}

bool AllSearchesDone(bool done) {
  const int size = NumProcesses();
  if (size < 2) return done;
  int mine = done ? 1 : 0;
  int count = 0;
  // Adds up one 0 or 1 per process. With 4 processes of which 3 are done the sum is 3, so all four
  // get false and go on together.
  MPI_Allreduce(&mine, &count, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
  return count == size;
}

bool RootDecides(bool decision) {
  if (NumProcesses() < 2) return decision;
  int flag = decision ? 1 : 0;
  // Whatever the other processes passed in is overwritten by the flag of process 0.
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
