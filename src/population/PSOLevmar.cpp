// The swarm then Levenberg-Marquardt from the point it leaves: the swarm
// stage's reports are moved aside under stage names, so that the second
// stage writes fresh ones under the usual names.
#include <cstdio>
#include <string>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/Registry.h"
#include "localsearch/LevenbergAlgorithm.h"
#include "model/Model.h"
#include "population/ParticleSwarm.h"
#include "run/EntryPoints.h"

namespace {
void MoveAside(const char* stem, int rank) {
  const std::string from = std::string(stem) + std::to_string(rank) + ".txt";
  const std::string to = std::string(stem) + "PSO" + std::to_string(rank) + ".txt";
  // A file the stage did not write leaves nothing to move.
  std::remove(to.c_str());
  std::rename(from.c_str(), to.c_str());
}
}  // namespace

void PSO_LEVMAR_Program(int /*argc*/, char** /*argv*/) {
  Model* model = new Model();
  MemCheck(model, __LINE__, "PSOLevmar.cpp");
  if (model->GetObjFuncId() != OBJ_FUNC_WSSE) {
    std::printf("Hybrid GML-PSO algorithm can only be used for calibration.\n");
    delete model;
    return;
  }
  ParticleSwarm* swarm = new ParticleSwarm(model);
  MemCheck(swarm, __LINE__, "PSOLevmar.cpp");
  SetIterationResidualsPrefix("_PSO", 0);
  swarm->Calibrate();
  delete swarm;
  // A stop during the swarm leaves its report, with the best point so far,
  // as the run's report: the second stage would only score stopped runs.
  if (StopRequested()) {
    delete model;
    return;
  }

  const int rank = ProcessNumber();
  MoveAside("VorOutput", rank);
  MoveAside("VorModel", rank);
  MoveAside("VorErrors", rank);
  if (rank == 0) MoveAside("VorStatus", rank);
  model->RecordMovedAside();

  LevenbergAlgorithm* levmar = new LevenbergAlgorithm(model, false);
  MemCheck(levmar, __LINE__, "PSOLevmar.cpp");
  SetIterationResidualsPrefix("_GML", 0);
  SetTrialNumber(1);
  levmar->Calibrate();
  delete levmar;
  delete model;
}
