// The master-worker farm of the parallel searches: process 0 (the master)
// hands one task at a time to each worker (a work signal, then the task
// vector) and takes one result vector back per task; a termination signal
// ends a worker's loop. Every message travels on the world communicator with
// tag 0. The farm only frames the messages and tracks which workers hold a
// task; what the vectors carry is the search's business.
#ifndef VORLANE_DDS_MASTERWORKERFARM_H
#define VORLANE_DDS_MASTERWORKERFARM_H

#include <vector>

constexpr int WORK_SIGNAL = 101;
constexpr int TERMINATION_SIGNAL = 102;

// Ends the run with a clear message (status 1) when the job has no worker
// process, instead of leaving the master waiting for a result forever.
void RequireFarmWorkers(const char* program);

class MasterWorkerFarm {
 public:
  enum class Signal { Work, Terminate, Unknown };

  // Task and result vectors hold taskSize and resultSize doubles. With
  // inTurn the master takes results from the workers strictly in the order
  // of their numbers instead of from whichever answers first.
  MasterWorkerFarm(int taskSize, int resultSize, bool inTurn);

  int GetNumWorkers() const { return m_NumWorkers; }

  // Master side.
  void SendTask(int worker, const double* task);
  // Blocks for the next result of a worker that holds a task and returns
  // that worker's number; -1 when no worker holds one.
  int ReceiveResult(double* result);
  void SendTermination(int worker);
  int NumBusy() const { return m_NumBusy; }

  // Worker side: the next signal from the master; after Work the task
  // follows and must be taken with ReceiveTask.
  Signal ReceiveSignal();
  void ReceiveTask(double* task);
  void SendResult(const double* result);

 private:
  int m_TaskSize;
  int m_ResultSize;
  bool m_bInTurn;
  int m_NumWorkers;
  // Worker last received from in turn.
  int m_Cursor = 0;
  int m_NumBusy = 0;
  // Indexed by process number; the master's own entry stays false.
  std::vector<bool> m_Busy;
};

#endif
