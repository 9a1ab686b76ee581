// Single-process stand-in for the message-passing library: one process,
// number 0, and every call succeeds at once without moving data.
#ifndef VORLANE_SERIALMPI_MPI_H
#define VORLANE_SERIALMPI_MPI_H

#ifdef __cplusplus
extern "C" {
#endif

// Plain integers are enough for these handles, since the functions in mpi.cpp never look at them.
typedef int MPI_Comm;
typedef int MPI_Datatype;
typedef int MPI_Op;

#define MPI_COMM_WORLD 91
// The types and the operation share the value 0, so code cannot tell MPI_INT from MPI_DOUBLE by
// comparing them, nor use both as case labels of one switch.
#define MPI_INT 0
#define MPI_INTEGER 0
#define MPI_DOUBLE 0
#define MPI_SUM 0
// Equal to rank 0, the number MPI_Comm_rank reports.
#define MPI_ANY_SOURCE 0

typedef struct MPI_STATUS {
  // MPI_Recv does not set this field; it holds whatever the caller stored before the call.
  int MPI_SOURCE;
} MPI_STATUS;
typedef MPI_STATUS MPI_Status;

int MPI_Init(int* argc, char*** argv);
int MPI_Finalize(void);
int MPI_Abort(MPI_Comm comm, int errorcode);
int MPI_Comm_size(MPI_Comm comm, int* size);
int MPI_Comm_rank(MPI_Comm comm, int* rank);
int MPI_Send(void* buf, int count, MPI_Datatype type, int dest, int tag, MPI_Comm comm);
int MPI_Recv(void* buf, int count, MPI_Datatype type, int source, int tag, MPI_Comm comm,
             MPI_Status* status);
int MPI_Bcast(void* buf, int count, MPI_Datatype type, int root, MPI_Comm comm);
int MPI_Barrier(MPI_Comm comm);
// Nothing is copied from send to recv, here or in the gather calls, so a caller that reads recv
// must put its own contribution there itself.
int MPI_Reduce(void* send, void* recv, int count, MPI_Datatype type, MPI_Op op, int root,
               MPI_Comm comm);
int MPI_Allreduce(void* send, void* recv, int count, MPI_Datatype type, MPI_Op op, MPI_Comm comm);
int MPI_Gather(void* send, int sendCount, MPI_Datatype sendType, void* recv, int recvCount,
               MPI_Datatype recvType, int root, MPI_Comm comm);
int MPI_Gatherv(void* send, int sendCount, MPI_Datatype sendType, void* recv, int* recvCounts,
                int* displacements, MPI_Datatype recvType, int root, MPI_Comm comm);
int MPI_Allgatherv(void* send, int sendCount, MPI_Datatype sendType, void* recv, int* recvCounts,
                   int* displacements, MPI_Datatype recvType, MPI_Comm comm);

#ifdef __cplusplus
}
#endif

#endif
