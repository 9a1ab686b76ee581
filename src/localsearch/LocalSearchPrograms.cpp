// Entry functions of Levenberg-Marquardt and its multi-start variant.
#include <cstdio>

#include "core/Exception.h"
#include "localsearch/LevenbergAlgorithm.h"
#include "model/Model.h"
#include "run/EntryPoints.h"

namespace {
// Both programs accept only the weighted sum of squared errors.
void RunLevenberg(const char* refusal, bool multiStart) {
  Model* model = new Model();
  MemCheck(model, __LINE__, "LocalSearchPrograms.cpp");
  if (model->GetObjFuncId() != OBJ_FUNC_WSSE) {
    std::printf("%s\n", refusal);
  } else {
    LevenbergAlgorithm* alg = new LevenbergAlgorithm(model, multiStart);
    MemCheck(alg, __LINE__, "LocalSearchPrograms.cpp");
    alg->Calibrate();
    delete alg;
  }
  delete model;
}
}  // namespace

void LEV_Program(int /*argc*/, char** /*argv*/) {
  RunLevenberg("Levenberg-Marquardt algorithm can only be used for regression.", false);
}

void GMLMS_Program(int /*argc*/, char** /*argv*/) {
  RunLevenberg("GML-MS algorithm can only be used for regression.", true);
}
