// This process's number and the number of processes of the job.
#ifndef VORLANE_CORE_PROCESSES_H
#define VORLANE_CORE_PROCESSES_H

#include <mpi.h>

inline int ProcessNumber() {
  int rank = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  return rank;
}

inline int NumProcesses() {
  int size = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &size);
  return size;
}

#endif
