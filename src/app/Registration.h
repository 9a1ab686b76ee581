// What the layers above the model provide to it by name: the built-in model
// words, the constrained objectives and the look-up through which special
// parameters reach their constraints.
#ifndef VORLANE_APP_REGISTRATION_H
#define VORLANE_APP_REGISTRATION_H

// Registers them all; every program that builds a model calls it first (the
// deliverables at start-up, the tests and benchmarks before their models).
// Calling it again changes nothing.
void RegisterBuiltIns();

#endif
