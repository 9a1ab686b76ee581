/*
 * Hands the model layer its built-in models, its constrained objectives and its constraint look-up
 * as words paired with functions, so that layer can create and report on them without naming their
 * classes. RegisterBuiltIns runs the steps one after another and has to come before the first
 * model that uses one of these words.
 */
#include "app/Registration.h"

#include <memory>

#include "constrained/GenConstrainedOpt.h"
#include "constrained/PumpAndTreat.h"
#include "core/ModelABC.h"
#include "isotherm/BuiltInModels.h"
#include "model/KindRegistry.h"
#include "model/ObjectiveFunction.h"
#include "parameters/SpecialParam.h"
#include "run/RegistryLookup.h"
#include "stats/BoxCoxModel.h"

namespace {
// The entries that wrap a call in a lambda do so because Orear, AdvancedKinniburgh and BoxCoxModel
// take no argument while the registry passes an int, which the lambda drops. These three also give
// no diskless functions, so those fields keep their defaults.
void RegisterModelWords() {
  const BuiltInModelKind words[] = {
      {"Isotherm()", Isotherm, DisklessIsotherm, ISO_DisklessKept, ISO_DisklessReady},
      {"Orear()", [](int) { return Orear(); }},
      {"McCammon()", McCammon, DisklessMcCammon, ISO_DisklessKept, ISO_DisklessReady},
      {"Kinniburgh()", Kinniburgh, DisklessKinniburgh, ISO_DisklessKept, ISO_DisklessReady},
      {"AdvancedKinniburgh()", [](int) { return AdvancedKinniburgh(); }},
      {"BoxCox()", [](int) { return BoxCoxModel(); }},
  };
  for (const BuiltInModelKind& word : words) RegisterBuiltInModel(word);
}

// The report writers see the objective through its interface only.
template <typename Kind>
Kind* As(ObjectiveFunction* objective) {
  // The cast gives null for an objective of another class, so each writer below tests the result
  // and writes nothing in that case.
  return dynamic_cast<Kind*>(objective);
}

// Each kind pairs its input word and id with a maker, whose result the caller owns, and with the
// report writers it supports. GCOP sets only writeConstraints; its cost and well writers stay at
// their defaults.
void RegisterObjectives() {
  ObjectiveKind pato;
  pato.word = "pato";
  pato.id = OBJ_FUNC_PATO;
  pato.make = [](ParameterGroup* group) -> std::unique_ptr<ObjectiveFunction> {
    return std::make_unique<PATO>(group);
  };
  pato.writeCost = [](ObjectiveFunction* objective, FILE* file, int mode) {
    if (PATO* p = As<PATO>(objective)) p->WriteCost(file, mode);
  };
  pato.writeConstraints = [](ObjectiveFunction* objective, FILE* file, int mode) {
    if (PATO* p = As<PATO>(objective)) p->WriteConstraints(file, mode);
  };
  pato.writeWells = [](ObjectiveFunction* objective, FILE* file, int mode) {
    if (PATO* p = As<PATO>(objective)) p->WriteWells(file, mode);
  };
  RegisterObjective(pato);

  ObjectiveKind gcop;
  gcop.word = "gcop";
  gcop.id = OBJ_FUNC_GCOP;
  gcop.make = [](ParameterGroup* group) -> std::unique_ptr<ObjectiveFunction> {
    return std::make_unique<GCOP>(group);
  };
  gcop.writeConstraints = [](ObjectiveFunction* objective, FILE* file, int mode) {
    if (GCOP* g = As<GCOP>(objective)) g->WriteConstraints(file, mode);
  };
  RegisterObjective(gcop);
}
}  // namespace

void RegisterBuiltIns() {
  RegisterModelWords();
  RegisterObjectives();
  SetConstraintLookup(GetConstraintByName);
}
