// Entry functions of the sampling programs.
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"
#include "sampling/GLUE.h"
#include "sampling/GridAlgorithm.h"
#include "sampling/RejectionSampler.h"
#include "sampling/SMOOTH.h"
#include "sampling/SamplingAlgorithm.h"

void GRID_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<GridAlgorithm>(); }

void GLUE_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<GLUE>(); }

// The samplers need the WSSE objective.
void RJSMP_Program(int /*argc*/, char** /*argv*/) {
  RunLeastSquaresAlgorithm<RejectionSampler>(
      "Rejection Sampling algorithm can only be used with WSSE objective function.", false);
}

void METRO_Program(int /*argc*/, char** /*argv*/) {
  RunLeastSquaresAlgorithm<RejectionSampler>(
      "Metropolis MCMC Sampling algorithm can only be used with WSSE objective function.", true);
}

void SMP_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<SamplingAlgorithm>(); }

void SMOOTH_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<SMOOTH>(); }
