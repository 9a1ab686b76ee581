// Interim entry functions of the programs that are not built yet: each one
// ends the run with an error naming its program. A program's real entry
// replaces its body here.
#include <cstdio>

#include "core/Exception.h"
#include "run/EntryPoints.h"

namespace {
[[noreturn]] void NotAvailable(const char* program) {
  // Every process enters the same entry function, so each one can write its
  // report before the job is taken down.
  FatalAllF(ERR_BAD_ARGS, "%s is not available in this build", program);
}
}  // namespace

void PADDS_Program(int /*argc*/, char** /*argv*/) { NotAvailable("padds"); }
void PARA_PADDS_Program(int /*argc*/, char** /*argv*/) { NotAvailable("parapadds"); }
