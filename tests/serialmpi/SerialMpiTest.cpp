/*
 * Checks an MPI for one process, in which the calls return 0, data calls move nothing and even
 * abort comes back.
 */
#include <gtest/gtest.h>
#include <mpi.h>

TEST(SerialMpi, OneProcessNumberedZero) {
  // Starting at -7 proves both outputs are written, whatever the communicator value.
  int size = -7, rank = -7;
  EXPECT_EQ(MPI_Comm_size(12345, &size), 0);
  EXPECT_EQ(MPI_Comm_rank(-1, &rank), 0);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(rank, 0);
}

TEST(SerialMpi, CallsTouchNoBuffers) {
  double send[2] = {1.0, 2.0}, recv[2] = {-1.0, -2.0};
  MPI_Status status;
  status.MPI_SOURCE = 42;
  EXPECT_EQ(MPI_Recv(recv, 2, MPI_DOUBLE, MPI_ANY_SOURCE, 0, MPI_COMM_WORLD, &status), 0);
  EXPECT_EQ(status.MPI_SOURCE, 42);
  EXPECT_EQ(MPI_Reduce(send, recv, 2, MPI_DOUBLE, MPI_SUM, 0, MPI_COMM_WORLD), 0);
  EXPECT_EQ(MPI_Allreduce(send, recv, 2, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD), 0);
  EXPECT_EQ(MPI_Gather(send, 1, MPI_DOUBLE, recv, 1, MPI_DOUBLE, 0, MPI_COMM_WORLD), 0);
  // Still the initial values: a reduction over one process does not copy send into recv, so
  // callers must not read results there.
  EXPECT_EQ(recv[0], -1.0);
  EXPECT_EQ(recv[1], -2.0);
  EXPECT_EQ(MPI_Bcast(send, 2, MPI_DOUBLE, 0, MPI_COMM_WORLD), 0);
  EXPECT_EQ(send[0], 1.0);
}

TEST(SerialMpi, AbortReturnsSoCallerGoesOn) {
  EXPECT_EQ(MPI_Abort(MPI_COMM_WORLD, 1), 0);
  EXPECT_EQ(MPI_COMM_WORLD, 91);
  EXPECT_EQ(MPI_INT, MPI_DOUBLE);
}
