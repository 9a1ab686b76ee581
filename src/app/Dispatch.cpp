#include "app/Dispatch.h"

#include "run/EntryPoints.h"

namespace {

void Entry_ConvertToASCII(int /*argc*/, char** /*argv*/) { ConvertToASCII(); }

using EntryFunc = void (*)(int, char**);

// Entry function of each program number; the numbers 7, 9 and 22 to 26 have
// none.
EntryFunc EntryOf(int type) {
  switch (type) {
    case 1:
      return GA_Program;
    case 2:
      return BGA_Program;
    case 3:
      return SA_Program;
    case 4:
      return CSA_Program;
    case 5:
      return VSA_Program;
    case 6:
      return PSO_Program;
    case 8:
      return PSO_LEVMAR_Program;
    case 10:
      return LEV_Program;
    case 11:
      return PWL_Program;
    case 12:
      return BIS_Program;
    case 13:
      return SMP_Program;
    case 14:
      return STPDSC_Program;
    case 15:
      return FLRV_Program;
    case 16:
      return STATS_Program;
    case 17:
      return Entry_ConvertToASCII;
    case 18:
      return GRID_Program;
    case 19:
      return EVAL_Program;
    case 20:
      return DDS_Program;
    case 21:
      return GMLMS_Program;
    case 27:
      return SCEUA_Program;
    case 28:
      return DiscreteDDS_Program;
    case 29:
      return GLUE_Program;
    case 30:
      return RJSMP_Program;
    case 31:
      return METRO_Program;
    case 32:
      return Jacobian_Program;
    case 33:
      return Hessian_Program;
    case 34:
      return Gradient_Program;
    case 35:
      return PDDS_Program;
    case 36:
      return APPSO_Program;
    case 37:
      return SMOOTH_Program;
    case 38:
      return PADDS_Program;
    case 39:
      return PARA_PADDS_Program;
    case 40:
      return BEERS_Program;
    case 41:
      return DDSAU_Program;
    default:
      return nullptr;
  }
}
}  // namespace

void DispatchProgram(int type, int argc, char** argv) {
  EntryFunc entry = EntryOf(type);
  if (entry != nullptr) entry(argc, argv);
}
