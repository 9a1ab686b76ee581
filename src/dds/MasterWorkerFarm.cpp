/*
 * Carries work between process 0 and the workers as blocking MPI messages: a task is a signal
 * integer followed by a vector of doubles, a result is one vector. A busy flag is set when a task
 * goes out and cleared when its result comes in, so the receive knows whether there is anything to
 * wait for and, in turn order, whose answer to ask for.
 */
#include "dds/MasterWorkerFarm.h"

#include <mpi.h>

#include <cstddef>

#include "core/Exception.h"
#include "core/Processes.h"

namespace {
constexpr int kTag = 0;
constexpr int kMaster = 0;
}  // namespace

void RequireFarmWorkers(const char* program) {
  if (NumProcesses() >= 2) return;
  // One process only: the test and the exit involve no other process.
  FatalF(ERR_BAD_ARGS,
         "%s needs at least two processes (one master and at least one worker); start it "
         "with mpirun -np 2 or more",
         program);
}

MasterWorkerFarm::MasterWorkerFarm(int taskSize, int resultSize, bool inTurn)
    : m_TaskSize(taskSize),
      m_ResultSize(resultSize),
      m_bInTurn(inTurn),
      m_NumWorkers(NumProcesses() - 1),
      m_Busy(static_cast<size_t>(NumProcesses()), false) {}

void MasterWorkerFarm::SendTask(int worker, const double* task) {
  int signal = WORK_SIGNAL;
  MPI_Send(&signal, 1, MPI_INT, worker, kTag, MPI_COMM_WORLD);
  MPI_Send(const_cast<double*>(task), m_TaskSize, MPI_DOUBLE, worker, kTag, MPI_COMM_WORLD);
  // Counting only on the change from idle to busy keeps m_NumBusy equal to the number of set
  // flags.
  if (!m_Busy[worker]) {
    m_Busy[worker] = true;
    m_NumBusy++;
  }
}

int MasterWorkerFarm::ReceiveResult(double* result) {
  if (m_NumBusy == 0) return -1;
  int source = MPI_ANY_SOURCE;
  if (m_bInTurn) {
    // The next worker in turn that holds a task: a worker without one (told
    // to stop early) would never answer.
    do {
      // Steps through 1 to m_NumWorkers: with three workers, 0 leads to 1 and 3 wraps to 1. The
      // loop ends because m_NumBusy above zero means some flag is set.
      m_Cursor = (m_Cursor % m_NumWorkers) + 1;
    } while (!m_Busy[m_Cursor]);
    source = m_Cursor;
  }
  MPI_Status status;
  MPI_Recv(result, m_ResultSize, MPI_DOUBLE, source, kTag, MPI_COMM_WORLD, &status);
  // With MPI_ANY_SOURCE only the status tells who answered.
  const int sender = status.MPI_SOURCE;
  m_Busy[sender] = false;
  m_NumBusy--;
  return sender;
}

void MasterWorkerFarm::SendTermination(int worker) {
  int signal = TERMINATION_SIGNAL;
  MPI_Send(&signal, 1, MPI_INT, worker, kTag, MPI_COMM_WORLD);
}

MasterWorkerFarm::Signal MasterWorkerFarm::ReceiveSignal() {
  int signal = 0;
  MPI_Status status;
  MPI_Recv(&signal, 1, MPI_INT, kMaster, kTag, MPI_COMM_WORLD, &status);
  if (signal == WORK_SIGNAL) return Signal::Work;
  if (signal == TERMINATION_SIGNAL) return Signal::Terminate;
  return Signal::Unknown;
}

void MasterWorkerFarm::ReceiveTask(double* task) {
  MPI_Status status;
  MPI_Recv(task, m_TaskSize, MPI_DOUBLE, kMaster, kTag, MPI_COMM_WORLD, &status);
}

void MasterWorkerFarm::SendResult(const double* result) {
  MPI_Send(const_cast<double*>(result), m_ResultSize, MPI_DOUBLE, kMaster, kTag, MPI_COMM_WORLD);
}
