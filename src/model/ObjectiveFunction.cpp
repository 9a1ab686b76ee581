/*
 * Stores an objective's short name, cutting longer text and turning null into empty text.
 */
#include "model/ObjectiveFunction.h"

void ObjectiveFunction::SetObjFuncStr(const char* name) {
  std::snprintf(m_ObjFuncStr, sizeof(m_ObjFuncStr), "%s", (name != nullptr) ? name : "");
}
