/*
 * Answers questions about parameters, constraints and file pairs for code that holds no model
 * pointer, by going through the registered model on each call. Nothing found is cached, so a
 * change of the registered model takes effect at the next look-up. The pointers to parameters,
 * constraints and file pairs belong to the model's side, and callers must allow for null.
 */
#include "run/RegistryLookup.h"

#include "core/ModelABC.h"
#include "core/Registry.h"
#include "core/TextSize.h"
#include "model/Model.h"
#include "model/ObjectiveFunction.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "parameters/TelescopeBounds.h"

namespace {

// Shared by all calls of GetParameterValStr, so a caller must use or copy the text before asking
// for another.
char m_ParamValStr[TEXT_SIZE];

ParameterGroup* RegisteredGroup() {
  ModelABC* model = GetRegisteredModelPtr();
  return (model == nullptr) ? nullptr : model->GetParamGroupPtr();
}

}  // namespace

double TelescopicCorrection(double lwr, double upr, double best, double fraction, double value) {
  ModelABC* model = GetRegisteredModelPtr();
  if (model == nullptr) return value;
  TelescopeShape shape = nullptr;
  switch (model->GetTelescopingStrategy()) {
    case TS_DCV:
      shape = fdcv;
      break;
    case TS_CVE:
      shape = fcve;
      break;
    case TS_LIN:
      shape = flin;
      break;
    case TS_VEX:
      shape = fvex;
      break;
    case TS_PVX:
      shape = fpvx;
      break;
    // A strategy without a shape function leaves the value alone, and so shape is never null at
    // the call below.
    default:
      return value;
  }
  return telescope_parameter(shape, lwr, upr, best, fraction, value);
}

ParameterABC* GetParameterByName(const char* name) {
  ParameterGroup* group = RegisteredGroup();
  return (group == nullptr) ? nullptr : group->GetParamPtr(name);
}

TiedParamABC* GetTiedParameterByName(const char* name) {
  ParameterGroup* group = RegisteredGroup();
  return (group == nullptr) ? nullptr : group->GetTiedParamPtr(name);
}

ConstraintABC* GetConstraintByName(const char* name) {
  ModelABC* model = GetRegisteredModelPtr();
  if (model == nullptr) return nullptr;
  ObjectiveFunction* objective = model->GetObjFuncPtr();
  return (objective == nullptr) ? nullptr : objective->GetConstraintPtr(name);
}

const char* GetParameterName(int index) {
  ParameterGroup* group = RegisteredGroup();
  // Only a missing group is caught here; index must be a valid parameter position.
  return (group == nullptr) ? nullptr : group->GetParamPtr(index)->GetName();
}

char* GetParameterValStr(int index, double value) {
  ParameterGroup* group = RegisteredGroup();
  if (group == nullptr) return nullptr;
  ParameterABC* param = group->GetParamPtr(index);
  // The parameter formats its own estimate, so value is put in its place for the conversion and
  // the saved estimate is restored before returning.
  const double saved = param->GetEstVal();
  param->SetEstVal(value);
  m_ParamValStr[0] = '\0';
  param->GetValAsStr(m_ParamValStr);
  param->SetEstVal(saved);
  return m_ParamValStr;
}

FilePair* GetFilePairs() {
  // Only the model driver keeps template file pairs.
  Model* model = dynamic_cast<Model*>(GetRegisteredModelPtr());
  return (model == nullptr) ? nullptr : model->GetFilePairsPtr();
}
