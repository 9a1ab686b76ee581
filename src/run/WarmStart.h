// The warm start: a program resumes from the best evaluation recorded by all
// processes (the record itself is read in model/EvaluationRecord).
#ifndef VORLANE_RUN_WARMSTART_H
#define VORLANE_RUN_WARMSTART_H

// values must hold numParams + 1 entries: the parameter values of the best
// recorded evaluation of all processes, then its objective. The record holds
// output-space values; with a registered parameter group they are handed
// back in each parameter's search space, ready for WriteParams. Returns the
// run number of the last record line of this process's own file (0 without
// one).
// Without any record line the current values of the registered model's
// parameter group are kept (so writing them back changes nothing), the
// objective entry is the largest double, and this is logged.
int SimpleWarmStart(int numParams, double* values);

#endif
