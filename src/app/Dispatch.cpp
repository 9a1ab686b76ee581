/*
 * Turns a program number into a call of the function that runs that program. DispatchProgram asks
 * EntryOf for a function pointer and calls it with the command line only if there is one, so the
 * switch alone decides what a number runs. Nothing is kept between calls, and an exception from an
 * entry passes through to the caller; main relies on this to report a failed allocation.
 */
#include "app/Dispatch.h"

#include "core/ProgramType.h"
#include "run/EntryPoints.h"

namespace {

// ConvertToASCII takes no arguments, so this wrapper gives it the signature that EntryFunc
// requires.
void Entry_ConvertToASCII(int /*argc*/, char** /*argv*/) { ConvertToASCII(); }

using EntryFunc = void (*)(int, char**);

// Entry function of each program number; numbers without a program have none.
EntryFunc EntryOf(int type) {
  // A program added to the list of numbers also needs a case here; without one it falls to the
  // default and gets a null pointer.
  switch (type) {
    case PROG_GA:
      return GA_Program;
    case PROG_BGA:
      return BGA_Program;
    case PROG_SA:
      return SA_Program;
    case PROG_CSA:
      return CSA_Program;
    case PROG_VSA:
      return VSA_Program;
    case PROG_PSO:
      return PSO_Program;
    case PROG_PSO_LEVMAR:
      return PSO_LEVMAR_Program;
    case PROG_LEVMAR:
      return LEV_Program;
    case PROG_POWELL:
      return PWL_Program;
    case PROG_BISECTION:
      return BIS_Program;
    case PROG_SAMPLING:
      return SMP_Program;
    case PROG_STEEPEST_DESCENT:
      return STPDSC_Program;
    case PROG_FLETCHER_REEVES:
      return FLRV_Program;
    case PROG_REGRESSION_STATS:
      return STATS_Program;
    case PROG_CONVERT_TO_ASCII:
      return Entry_ConvertToASCII;
    case PROG_GRID:
      return GRID_Program;
    case PROG_MODEL_EVAL:
      return EVAL_Program;
    case PROG_DDS:
      return DDS_Program;
    case PROG_GMLMS:
      return GMLMS_Program;
    case PROG_SCEUA:
      return SCEUA_Program;
    case PROG_DISCRETE_DDS:
      return DiscreteDDS_Program;
    case PROG_GLUE:
      return GLUE_Program;
    case PROG_REJECTION_SAMPLER:
      return RJSMP_Program;
    case PROG_METROPOLIS:
      return METRO_Program;
    case PROG_JACOBIAN:
      return Jacobian_Program;
    case PROG_HESSIAN:
      return Hessian_Program;
    case PROG_GRADIENT:
      return Gradient_Program;
    case PROG_PARALLEL_DDS:
      return PDDS_Program;
    case PROG_APPSO:
      return APPSO_Program;
    case PROG_SMOOTH:
      return SMOOTH_Program;
    case PROG_PADDS:
      return PADDS_Program;
    case PROG_PARA_PADDS:
      return PARA_PADDS_Program;
    case PROG_BEERS:
      return BEERS_Program;
    case PROG_DDSAU:
      return DDSAU_Program;
    default:
      return nullptr;
  }
}
}  // namespace

void DispatchProgram(int type, int argc, char** argv) {
  EntryFunc entry = EntryOf(type);
  // Calling a null function pointer is undefined, hence the test. For a number without an entry,
  // control simply returns to the caller with no message from here.
  if (entry != nullptr) entry(argc, argv);
}
