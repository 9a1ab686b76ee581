#include "core/SettingSizes.h"

#include <mpi.h>

#include <new>
#include <stdexcept>

#include "core/Exception.h"
#include "core/Processes.h"

void AllocateOrEnd(const std::string& what, const std::function<void()>& allocate,
                   const std::function<void()>& release) {
  int failed = 0;
  try {
    allocate();
  } catch (const std::bad_alloc&) {
    failed = 1;
  } catch (const std::length_error&) {
    // More elements than a container can address at all.
    failed = 1;
  }
  int failures = failed;
  if (NumProcesses() > 1) {
    MPI_Allreduce(&failed, &failures, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
  }
  if (failures == 0) return;
  // The error report needs memory of its own.
  if (release) release();
  if (failed != 0) {
    FatalAllF(ERR_MALLOC, "Not enough memory for %s", what.c_str());
  }
  FatalAllF(ERR_MALLOC, "Not enough memory for %s on another process", what.c_str());
}
