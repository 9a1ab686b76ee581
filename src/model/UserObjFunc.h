// Objective value printed by the user's model itself, behind the tag
// "VOR_ObjFuncVal" in its redirected output.
#ifndef VORLANE_MODEL_USEROBJFUNC_H
#define VORLANE_MODEL_USEROBJFUNC_H

#include <string>

#include "model/ObjectiveFunction.h"

class UserObjFunc : public ObjectiveFunction {
 public:
  explicit UserObjFunc(const char* fileName);
  ~UserObjFunc() override;
  void Destroy() override;
  double CalcObjFunc() override;
  int CalcMultiObjFunc(double* /*values*/, int /*count*/) override { return -1; }
  void WriteSetupToFile(FILE* /*file*/) override {}
  ConstraintABC* GetConstraintPtr(const char* /*name*/) override { return nullptr; }
  ResponseVarGroup* GetResponseVarGroup() override { return nullptr; }

  // Reads the whole file into the text buffer; an unreadable file is fatal.
  void FileToString();
  const char* GetFileName() const { return m_FileName.c_str(); }

 private:
  std::string m_FileName;
  std::string m_Text;
  bool m_Destroyed = false;
};

#endif
