// The built-in model words and the objective kinds that live above the model:
// each is registered by name at start-up (src/app), before the first model is
// built, and the model finds it here by the word of its input file.
#ifndef VORLANE_MODEL_KINDREGISTRY_H
#define VORLANE_MODEL_KINDREGISTRY_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class ObjectiveFunction;
class ObservationGroup;
class ParameterGroup;

// A model word ending in "()" that runs in place of an outside model program.
struct BuiltInModelKind {
  std::string word;  // "Isotherm()"
  // One evaluation through the model files; keep is 1 when the evaluations
  // after the first are to run in memory.
  int (*run)(int keep) = nullptr;
  // The in-memory form, null for words without one: with two null
  // arguments it releases what the first run retained.
  void (*diskless)(ParameterGroup* params, ObservationGroup* obs) = nullptr;
  // Whether the first run retained its objects, and whether they can be
  // evaluated in memory with these groups (logging why not); both are set
  // when diskless is.
  bool (*kept)(const char* word) = nullptr;
  bool (*ready)(const char* word, ParameterGroup* params, ObservationGroup* obs) = nullptr;
};

// An objective chosen by the ObjectiveFunction keyword beyond the three the
// model builds itself (wsse, sawe, user).
struct ObjectiveKind {
  std::string word;  // the keyword's value, "gcop"
  int id = -1;       // what GetObjFuncId answers (core/ModelABC.h)
  std::unique_ptr<ObjectiveFunction> (*make)(ParameterGroup* params) = nullptr;
  // The optimal-set summaries of the main report; null where the kind has
  // none. Each writes in the given mode (WRITE_SCI and its kin).
  void (*writeCost)(ObjectiveFunction* objective, FILE* file, int mode) = nullptr;
  void (*writeConstraints)(ObjectiveFunction* objective, FILE* file, int mode) = nullptr;
  void (*writeWells)(ObjectiveFunction* objective, FILE* file, int mode) = nullptr;
};

// A kind registered again under the same word replaces the first.
void RegisterBuiltInModel(const BuiltInModelKind& kind);
void RegisterObjective(const ObjectiveKind& kind);

// In the order of registration.
const std::vector<BuiltInModelKind>& BuiltInModelKinds();
const std::vector<ObjectiveKind>& ObjectiveKinds();

// Null when nothing is registered under the word (or the id).
const BuiltInModelKind* FindBuiltInModel(const std::string& word);
const ObjectiveKind* FindObjective(int id);

#endif
