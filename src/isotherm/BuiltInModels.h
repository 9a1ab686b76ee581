// The built-in models that run in place of an outside model program, from
// "IsothermIn.txt" to "IsothermOut.txt" in the current folder, and their
// in-memory forms for the evaluations after the first. Every failure of an
// entry ends the run.
#ifndef VORLANE_ISOTHERM_BUILTINMODELS_H
#define VORLANE_ISOTHERM_BUILTINMODELS_H

class ParameterGroup;
class ObservationGroup;

extern "C" {
// keep 1 retains the objects built for the in-memory form that follows.
int Isotherm(int keep);
int Orear();
int McCammon(int keep);
int Kinniburgh(int keep);
int AdvancedKinniburgh();

// Nothing when nothing is retained; with two null arguments the release of
// what is retained; otherwise one evaluation in memory: the retained
// isotherm takes its values from the parameter group and the results go
// straight into the observations.
void DisklessIsotherm(ParameterGroup* params, ObservationGroup* obs);
void DisklessMcCammon(ParameterGroup* params, ObservationGroup* obs);
void DisklessKinniburgh(ParameterGroup* params, ObservationGroup* obs);
}

// True when the model word's first run retained its objects.
bool ISO_DisklessKept(const char* word);
// Whether the retained objects can be evaluated in memory with these groups:
// the kind takes its values from parameters, every one of them is in the
// group, and the group holds an observation for every value set. Logs why
// not and returns false otherwise.
bool ISO_DisklessReady(const char* word, ParameterGroup* params, ObservationGroup* obs);

#endif
