#include <mpi.h>

#include <cstdio>
#include <new>

#include "app/Dispatch.h"
#include "app/Registration.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/Processes.h"
#include "core/ProgramType.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"

int main(int argc, char** argv) {
  // Fixes the start of the elapsed-time clock.
  GetElapsedTime();

  double t0 = GetElapsedTics();
  MPI_Init(&argc, &argv);
  double t1 = GetElapsedTics();
  const int rank = ProcessNumber();
  if (rank == 0) std::printf("Starting up MPI required %lf seconds\n", t1 - t0);

  SetVorExePath((argc > 0) ? argv[0] : "");
  InitErrors();
  // Starting clears the stop file of an earlier job; no process may run a
  // model (which can make a new one) before every process has done so.
  MPI_Barrier(MPI_COMM_WORLD);

  std::snprintf(GetVorFileName(), TEXT_SIZE, "%s", "vorIn.txt");
  std::snprintf(GetExeDirName(), TEXT_SIZE, "%s", ".");
  InitDataLine(GetVorFileName());

  // The model finds its built-in words and constrained objectives by name.
  RegisterBuiltIns();
  SetProgramType(ReadProgramType());
  try {
    DispatchProgram(GetProgramType(), argc, argv);
  } catch (const std::bad_alloc&) {
    // Ends through the exit routine, so that the error report is written.
    LogError(ERR_MALLOC,
             "Not enough memory to go on: an allocation failed (a size given in the input may be "
             "too large for this machine)");
    ExitProgram(1);
  }

  t0 = GetElapsedTics();
  MPI_Finalize();
  t1 = GetElapsedTics();
  if (rank == 0) std::printf("Shutting down MPI required %lf seconds\n", t1 - t0);

  ExitProgram(0);
}
