/*
 * Lets code written for several processes link and run as one. Only the size and rank calls write
 * a result; the others ignore their arguments and return 0, so receive buffers and statuses keep
 * what the caller had in them.
 */
#include "mpi.h"

extern "C" {

int MPI_Init(int*, char***) { return 0; }
int MPI_Finalize(void) { return 0; }
// Returns: the caller's exit routine decides how the process ends.
int MPI_Abort(MPI_Comm, int) { return 0; }

// With size 1 and rank 0, a loop over the other ranks, from 1 to size - 1, runs zero times.
int MPI_Comm_size(MPI_Comm, int* size) {
  *size = 1;
  return 0;
}

int MPI_Comm_rank(MPI_Comm, int* rank) {
  *rank = 0;
  return 0;
}

int MPI_Send(void*, int, MPI_Datatype, int, int, MPI_Comm) { return 0; }
int MPI_Recv(void*, int, MPI_Datatype, int, int, MPI_Comm, MPI_Status*) { return 0; }
int MPI_Bcast(void*, int, MPI_Datatype, int, MPI_Comm) { return 0; }
int MPI_Barrier(MPI_Comm) { return 0; }
int MPI_Reduce(void*, void*, int, MPI_Datatype, MPI_Op, int, MPI_Comm) { return 0; }
int MPI_Allreduce(void*, void*, int, MPI_Datatype, MPI_Op, MPI_Comm) { return 0; }
int MPI_Gather(void*, int, MPI_Datatype, void*, int, MPI_Datatype, int, MPI_Comm) { return 0; }
int MPI_Gatherv(void*, int, MPI_Datatype, void*, int*, int*, MPI_Datatype, int, MPI_Comm) {
  return 0;
}
int MPI_Allgatherv(void*, int, MPI_Datatype, void*, int*, int*, MPI_Datatype, MPI_Comm) {
  return 0;
}
}
