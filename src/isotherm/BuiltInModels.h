// The built-in models that run in place of an outside model program, from
// "IsothermIn.txt" to "IsothermOut.txt" in the current folder, and their
// in-memory forms for the evaluations after the first. Every failure of an
// entry ends the run.
#ifndef VORLANE_ISOTHERM_BUILTINMODELS_H
#define VORLANE_ISOTHERM_BUILTINMODELS_H

#include <memory>
#include <string>
#include <vector>

#include "core/KeywordTable.h"

class IsothermABC;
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

// The type words of the isotherm kinds, and a new isotherm of the kind that
// one names (null for any other word).
const std::vector<std::string>& ISO_TypeWords();
std::unique_ptr<IsothermABC> ISO_CreateIsotherm(const std::string& type);

// What the keywords of "IsothermIn.txt" that stand outside every section set.
struct IsothermInSettings {
  std::string type;  // the IsothermType word, as written
  // The loss term of the advanced mass balance.
  double lossTerm = 1.0;

  // Each keyword takes the line that starts at its first occurrence.
  static KeywordTable Keywords(IsothermInSettings* s);
};

// True when the model word's first run retained its objects.
bool ISO_DisklessKept(const char* word);
// Whether the retained objects can be evaluated in memory with these groups:
// the kind takes its values from parameters, every one of them is in the
// group, and the group holds an observation for every value set. Logs why
// not and returns false otherwise.
bool ISO_DisklessReady(const char* word, ParameterGroup* params, ObservationGroup* obs);

#endif
