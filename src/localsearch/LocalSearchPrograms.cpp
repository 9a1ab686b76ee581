// Entry functions of the local searches and of the gradient and Hessian
// programs.
#include <cstdio>
#include <memory>

#include "core/Exception.h"
#include "core/Processes.h"
#include "localsearch/BisectionAlgorithm.h"
#include "localsearch/FletchReevesAlgorithm.h"
#include "localsearch/LevenbergAlgorithm.h"
#include "localsearch/OptMathClass.h"
#include "localsearch/PowellAlgorithm.h"
#include "localsearch/SteepDescAlgorithm.h"
#include "model/Model.h"
#include "parameters/ParameterGroup.h"
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"

// Both fit observations only.
void LEV_Program(int /*argc*/, char** /*argv*/) {
  RunLeastSquaresAlgorithm<LevenbergAlgorithm>(
      "Levenberg-Marquardt algorithm can only be used for regression.", false);
}

void GMLMS_Program(int /*argc*/, char** /*argv*/) {
  RunLeastSquaresAlgorithm<LevenbergAlgorithm>("GML-MS algorithm can only be used for regression.",
                                               true);
}

namespace {
// The derivatives at the first parameter set of BeginInitParams.
void WriteDerivatives(Model* model, bool hessian) {
  const char* program = hessian ? "Hessian_Program" : "Gradient_Program";
  auto math = std::make_unique<OptMathClass>(model);
  const int np = model->GetParamGroupPtr()->GetNumParams();
  TakeFirstInitialSet(model);
  BeginAnalysisReport(model, program, hessian ? "Hessian Calculation" : "Gradient Calculation",
                      hessian ? "Hessian matrix written to VorHessian.txt"
                              : "Gradient vector written to VorGradient.txt");

  const int rank = ProcessNumber();
  if (rank == 0) std::remove(hessian ? "VorHessian.txt" : "VorGradient.txt");
  if (hessian) {
    WriteMatrixFile(program, "VorHessian.txt", math->CalcHessian(), np, np);
  } else {
    model->Execute();
    const double* g = math->CalcGradient(nullptr, nullptr);
    if (rank == 0) {
      FILE* out = std::fopen("VorGradient.txt", "w");
      if (out == nullptr) FileOpenFailure(program, "VorGradient.txt");
      for (int i = 0; i < np; i++) std::fprintf(out, "%.14E\n", g[i]);
      std::fclose(out);
    }
  }
  AppendToReport(program, [&math](FILE* file) { math->WriteMetrics(file); });
  math->Destroy();
}

// A warm start computes the derivatives afresh.
void RunDerivativeProgram(bool hessian) {
  RunModelProgram(nullptr, false, [hessian](Model* model) { WriteDerivatives(model, hessian); });
}
}  // namespace

// The derivative-free and gradient searches accept any objective.
void PWL_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<PowellAlgorithm>(); }
void BIS_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<BisectionAlgorithm>(); }
void STPDSC_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<SteepDescAlgorithm>(); }
void FLRV_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<FletchReevesAlgorithm>(); }
void Hessian_Program(int /*argc*/, char** /*argv*/) { RunDerivativeProgram(true); }
void Gradient_Program(int /*argc*/, char** /*argv*/) { RunDerivativeProgram(false); }
