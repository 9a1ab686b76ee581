// Dispatch to the entry function of the selected program.
#ifndef VORLANE_APP_DISPATCH_H
#define VORLANE_APP_DISPATCH_H

// Runs the entry function of the given program number; numbers without an
// entry run nothing.
void DispatchProgram(int type, int argc, char** argv);

#endif
