// Entry functions of the local searches and of the gradient and Hessian
// programs.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/Processes.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "localsearch/BisectionAlgorithm.h"
#include "localsearch/FletchReevesAlgorithm.h"
#include "localsearch/LevenbergAlgorithm.h"
#include "localsearch/OptMathClass.h"
#include "localsearch/PowellAlgorithm.h"
#include "localsearch/SteepDescAlgorithm.h"
#include "model/Model.h"
#include "model/ObservationGroup.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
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

namespace {
// The derivative-free and gradient searches accept any objective; under the
// weighted sum of squared errors the statistics follow.
template <class Alg>
void RunSearch() {
  Model* model = new Model();
  MemCheck(model, __LINE__, "LocalSearchPrograms.cpp");
  Alg* alg = new Alg(model);
  MemCheck(alg, __LINE__, "LocalSearchPrograms.cpp");
  if (model->GetObjFuncId() == OBJ_FUNC_WSSE) {
    alg->Calibrate();
  } else {
    alg->Optimize();
  }
  delete alg;
  delete model;
}

void WriteDerivativeSetup(FILE* file, Model* model, bool hessian) {
  ObservationGroup* obs = model->GetObsGroupPtr();
  std::fprintf(file, "Vorlane Setup\n");
  std::fprintf(file, "Model: %s\n", model->GetModelStr());
  std::fprintf(file, "Algorithm: %s\n", hessian ? "Hessian Calculation" : "Gradient Calculation");
  std::fprintf(file, "Objective Function: %s\n", model->GetObjFuncStr());
  std::fprintf(file, "Number of Parameters: %d\n", model->GetParamGroupPtr()->GetNumParams());
  std::fprintf(file, "Number of Observations: ");
  if (obs != nullptr) {
    std::fprintf(file, "%d\n", obs->GetNumObs());
  } else {
    std::fprintf(file, "0\n");
  }
  std::fprintf(file, "%s\n",
               hessian ? "Hessian matrix written to VorHessian.txt"
                       : "Gradient vector written to VorGradient.txt");
}

// The derivatives at the first parameter set of BeginInitParams.
void RunDerivativeProgram(bool hessian) {
  const char* caller = hessian ? "Hessian_Program()" : "Gradient_Program()";
  Model* model = new Model();
  MemCheck(model, __LINE__, "LocalSearchPrograms.cpp");
  OptMathClass* math = new OptMathClass(model);
  MemCheck(math, __LINE__, "LocalSearchPrograms.cpp");

  ParameterGroup* group = model->GetParamGroupPtr();
  const int np = group->GetNumParams();
  // Always the main input file, never the copy without the surrogate block.
  const char* inName = GetVorFileName();
  FILE* in = std::fopen(inName, "r");
  if (in == nullptr) FileOpenFailure(caller, inName);
  {
    std::vector<double> point(static_cast<size_t>(np), 0.0);
    FindToken(in, "BeginInitParams", inName);
    const char* line = GetNxtDataLine(in, inName);
    char word[TEXT_SIZE];
    int pos = 0;
    for (int i = 0; i < np; i++) {
      const int next = ExtractString(line + pos, word);
      pos += ValidateExtraction(next, i, np, caller);
      point[static_cast<size_t>(i)] = group->GetParamPtr(i)->ConvertInVal(std::atof(word));
    }
    group->WriteParams(point.data());
  }
  FindToken(in, "EndInitParams", inName);
  std::fclose(in);

  const int rank = ProcessNumber();
  char reportName[TEXT_SIZE];
  std::snprintf(reportName, sizeof(reportName), "VorOutput%d.txt", rank);
  FILE* report = std::fopen(reportName, "w");
  if (report == nullptr) FileOpenFailure(caller, reportName);
  WriteDerivativeSetup(report, model, hessian);
  std::fclose(report);
  WriteDerivativeSetup(stdout, model, hessian);

  if (rank == 0) std::remove(hessian ? "VorHessian.txt" : "VorGradient.txt");
  if (hessian) {
    double** H = math->CalcHessian();
    if (rank == 0) {
      FILE* out = std::fopen("VorHessian.txt", "w");
      if (out == nullptr) FileOpenFailure(caller, "VorHessian.txt");
      for (int i = 0; i < np; i++) {
        for (int j = 0; j < np; j++) std::fprintf(out, "%.14E ", H[i][j]);
        std::fprintf(out, "\n");
      }
      std::fclose(out);
    }
  } else {
    model->Execute();
    const double* g = math->CalcGradient(nullptr, nullptr);
    if (rank == 0) {
      FILE* out = std::fopen("VorGradient.txt", "w");
      if (out == nullptr) FileOpenFailure(caller, "VorGradient.txt");
      for (int i = 0; i < np; i++) std::fprintf(out, "%.14E\n", g[i]);
      std::fclose(out);
    }
  }

  report = std::fopen(reportName, "a");
  if (report == nullptr) FileOpenFailure(caller, reportName);
  math->WriteMetrics(report);
  std::fclose(report);
  math->WriteMetrics(stdout);

  math->Destroy();
  delete math;
  delete model;
}
}  // namespace

void PWL_Program(int /*argc*/, char** /*argv*/) { RunSearch<PowellAlgorithm>(); }
void BIS_Program(int /*argc*/, char** /*argv*/) { RunSearch<BisectionAlgorithm>(); }
void STPDSC_Program(int /*argc*/, char** /*argv*/) { RunSearch<SteepDescAlgorithm>(); }
void FLRV_Program(int /*argc*/, char** /*argv*/) { RunSearch<FletchReevesAlgorithm>(); }
void Hessian_Program(int /*argc*/, char** /*argv*/) { RunDerivativeProgram(true); }
void Gradient_Program(int /*argc*/, char** /*argv*/) { RunDerivativeProgram(false); }
