// The swarm then Levenberg-Marquardt from the point it leaves: the swarm
// stage's reports are moved aside under stage names, so that the second
// stage writes fresh ones under the usual names.
#include <cstdio>
#include <memory>
#include <string>

#include "core/Exception.h"
#include "core/Processes.h"
#include "core/Registry.h"
#include "localsearch/LevenbergAlgorithm.h"
#include "model/Model.h"
#include "population/ParticleSwarm.h"
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"

namespace {
void MoveAside(const char* stem, int rank) {
  const std::string from = std::string(stem) + std::to_string(rank) + ".txt";
  const std::string to = std::string(stem) + "PSO" + std::to_string(rank) + ".txt";
  // A file the stage did not write leaves nothing to move.
  std::remove(to.c_str());
  std::rename(from.c_str(), to.c_str());
}

void SwarmThenLevenberg(Model* model) {
  auto swarm = std::make_unique<ParticleSwarm>(model);
  SetIterationResidualsPrefix("_PSO", 0);
  swarm->Calibrate();
  swarm.reset();
  // A stop during the swarm leaves its report, with the best point so far,
  // as the run's report: the second stage would only score stopped runs.
  if (StopRequested()) return;

  const int rank = ProcessNumber();
  MoveAside("VorOutput", rank);
  MoveAside("VorModel", rank);
  MoveAside("VorErrors", rank);
  if (rank == 0) MoveAside("VorStatus", rank);
  model->RecordMovedAside();

  auto levmar = std::make_unique<LevenbergAlgorithm>(model, false);
  SetIterationResidualsPrefix("_GML", 0);
  SetTrialNumber(1);
  levmar->Calibrate();
}
}  // namespace

// The swarm resumes from the record; the second stage starts from the swarm's
// optimum.
void PSO_LEVMAR_Program(int /*argc*/, char** /*argv*/) {
  RunModelProgram("Hybrid GML-PSO algorithm can only be used for calibration.", true,
                  SwarmThenLevenberg);
}
