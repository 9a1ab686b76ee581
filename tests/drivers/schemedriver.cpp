// Test driver of the shared evaluation schemes: builds the model of the
// "vorIn.txt" in the current folder and evaluates generations of candidate
// sets through one scheme, as a population program would.
//   schemedriver block|root|farm <count> <generations>
// Process 0 makes candidate j of generation g: first value 1 + j + 10 g, the
// others 0; the other processes start from zeros, so only the scheme's
// broadcast can give them the right values. Each process writes what it
// holds to "VorDriver<rank>.txt": "gen <g> stop <0|1>" after each
// generation, then "res <j> <value>" for every result it holds, and for the
// farm "take <j> <sender>" in the order process 0 took the results.
#include <mpi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/Processes.h"
#include "core/ProgramType.h"
#include "core/RunSettings.h"
#include "model/Model.h"
#include "model/ParallelSchemes.h"
#include "parameters/ParameterGroup.h"

int main(int argc, char** argv) {
  MPI_Init(&argc, &argv);
  RegisterBuiltIns();
  InitErrors();
  std::snprintf(GetVorFileName(), TEXT_SIZE, "%s", "vorIn.txt");
  std::snprintf(GetExeDirName(), TEXT_SIZE, "%s", ".");
  InitDataLine(GetVorFileName());
  const int rank = ProcessNumber();

  if (argc < 4) {
    std::fprintf(stderr, "usage: schemedriver block|root|farm <count> <generations>\n");
    return 2;
  }
  const std::string scheme = argv[1];
  const int count = std::atoi(argv[2]);
  const int gens = std::atoi(argv[3]);

  Model* model = new Model();
  const int n = model->GetParamGroupPtr()->GetNumParams();

  char name[64];
  std::snprintf(name, sizeof(name), "VorDriver%d.txt", rank);
  FILE* out = std::fopen(name, "w");
  if (out == nullptr) FatalF(ERR_FILE_IO, "cannot write %s", name);

  for (int g = 0; g < gens; g++) {
    std::vector<double> candidates(static_cast<size_t>(count) * n, 0.0);
    if (rank == 0) {
      for (int j = 0; j < count; j++) candidates[static_cast<size_t>(j) * n] = 1.0 + j + 10.0 * g;
    }
    std::vector<double> results;
    std::vector<std::string> takes;
    bool stop = false;
    int accepted = -1;
    if (scheme == "block") {
      stop = BlockEvaluate(model, candidates, count, n, results);
    } else if (scheme == "root") {
      // Accepts the results below 1000.
      auto accept = [&] {
        int k = 0;
        for (double r : results) k += (r < 1000.0) ? 1 : 0;
        return k;
      };
      stop = BlockEvaluateToRoot(model, candidates, count, n, results, accept, &accepted);
    } else {
      FarmSpec spec;
      spec.synchReceives = SynchReceives();
      spec.shareResults = (std::getenv("DRIVER_SHARE") != nullptr);
      spec.take = [&](int j, const double*, int sender) {
        takes.push_back("take " + std::to_string(j) + " " + std::to_string(sender));
      };
      stop = FarmEvaluate(model, candidates, count, n, spec, results);
    }
    std::fprintf(out, "gen %d stop %d\n", g, stop ? 1 : 0);
    if (accepted >= 0) std::fprintf(out, "accepted %d\n", accepted);
    // Only process 0 holds the results of the farm (unless shared) and of
    // the variant that sends them to it.
    const bool holds = (rank == 0) || scheme == "block" ||
                       (scheme == "farm" && std::getenv("DRIVER_SHARE") != nullptr);
    if (holds) {
      for (size_t j = 0; j < results.size(); j++)
        std::fprintf(out, "res %zu %.10g\n", j, results[j]);
    }
    for (const std::string& t : takes) std::fprintf(out, "%s\n", t.c_str());
    if (stop) break;
  }
  std::fclose(out);

  model->Bookkeep(true);
  delete model;
  MPI_Finalize();
  ExitProgram(0);
}
