// Progress writers that need nothing but the process number: the progress
// file "VorStatus0.txt" and the console progress of inner loops.
#ifndef VORLANE_CORE_PROGRESSWRITERS_H
#define VORLANE_CORE_PROGRESSWRITERS_H

// Progress record of a search, filled by the caller.
struct STATUS_STRUCT {
  float pct;    // percent complete
  int maxIter;  // maximum number of iterations
  int curIter;  // current iteration
  int numRuns;  // model runs so far
};

// Process 0 rewrites its progress file "VorStatus0.txt"; other processes
// write nothing. A file that cannot be opened is skipped without a message.
void WriteStatus(STATUS_STRUCT* status);
// The same, from the four values of the record.
void WriteStatus(float pct, int maxIter, int curIter, int numRuns);
// Console progress of an inner evaluation loop: a code from -16 to -4 starts
// a phase, -3 ends it, any other code is one item ("%4d" and the marker three
// times, ten to a line).
void WriteInnerEval(int code, int evals, char marker);
// Console progress of a one-dimensional line search: 0 Brent start, -1
// golden-section start, -2 switch to golden section, -3 end, else an item.
void Write1dSearch(int code, int evals);

#endif
