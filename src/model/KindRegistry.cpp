/*
 * Keeps one process-wide list of model kinds and one of objective kinds, filled by registration
 * and searched from the front by word or id.
 */
#include "model/KindRegistry.h"

namespace {
std::vector<BuiltInModelKind>& Models() {
  // Built on the first call, so even a registration during static initialization finds a ready
  // list.
  static std::vector<BuiltInModelKind> kinds;
  return kinds;
}

std::vector<ObjectiveKind>& Objectives() {
  static std::vector<ObjectiveKind> kinds;
  return kinds;
}

template <typename Kind>
void Put(std::vector<Kind>& kinds, const Kind& kind) {
  for (Kind& k : kinds) {
    if (k.word == kind.word) {
      // Overwriting in place keeps the kind's position in the order.
      k = kind;
      return;
    }
  }
  kinds.push_back(kind);
}
}  // namespace

void RegisterBuiltInModel(const BuiltInModelKind& kind) { Put(Models(), kind); }

void RegisterObjective(const ObjectiveKind& kind) { Put(Objectives(), kind); }

const std::vector<BuiltInModelKind>& BuiltInModelKinds() { return Models(); }

const std::vector<ObjectiveKind>& ObjectiveKinds() { return Objectives(); }

const BuiltInModelKind* FindBuiltInModel(const std::string& word) {
  for (const BuiltInModelKind& k : Models()) {
    // Points into the vector, so a later registration that adds a kind can invalidate it.
    if (k.word == word) return &k;
  }
  return nullptr;
}

const ObjectiveKind* FindObjective(int id) {
  for (const ObjectiveKind& k : Objectives()) {
    if (k.id == id) return &k;
  }
  return nullptr;
}
