// Evaluations per second of a Langmuir isotherm with 2 parameters and 14
// observations, through Model::Execute three ways:
//   in memory:      "Isotherm()" with DisklessModel yes (the first evaluation
//                   alone writes and reads files);
//   through files:  "Isotherm()", writing "IsothermIn.txt" from its template
//                   and reading "IsothermOut.txt" back at every evaluation;
//   outside model:  the same isotherm as a program run through the shell.
// Every way evaluates the same sequence of parameter sets; the rate of each
// is the median over blocks of evaluations, so that a few blocks slowed down
// by other processes do not decide the figures.
//
// Usage: isothermbench [evaluations from files, default 400], in a folder
// holding "langmuirmodel"; the in-memory side makes 100 times as many.
// bench/isotherm/run.sh builds both (targets bench_isotherm_IsothermBench and
// bench_isotherm_LangmuirModel) and runs it.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Registration.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/ProgramType.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "model/Model.h"
#include "parameters/ParameterGroup.h"

namespace {

constexpr int kNumBlocks = 10;
const double kX[14] = {77.6,  114.9, 141.1, 190.8, 239.9, 289.0, 332.8,
                       378.4, 434.8, 477.3, 536.8, 593.1, 689.1, 760.0};
const double kY[14] = {10.07, 14.73, 17.94, 23.93, 29.61, 35.18, 40.02,
                       44.82, 50.76, 55.05, 61.01, 66.4,  75.47, 81.78};

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void WriteSetup(const char* exe, bool diskless) {
  FILE* f = std::fopen("IsothermIn.tpl", "w");
  std::fprintf(f,
               "IsothermType LangmuirIsotherm\nBeginLangmuirIsotherm\nQ0 Q0Val\nb bVal\n"
               "EndLangmuirIsotherm\nBeginConcentrations\n");
  for (int i = 0; i < 14; i++) std::fprintf(f, "x%d %g\n", i, kX[i]);
  std::fprintf(f, "EndConcentrations\n");
  std::fclose(f);
  f = std::fopen("vorIn.txt", "w");
  std::fprintf(f,
               "ProgramType modelevaluation\nObjectiveFunction wsse\nModelExecutable %s\n%s"
               "NumDigitsOfPrecision 16\n"
               "BeginFilePairs\nIsothermIn.tpl ; IsothermIn.txt\nEndFilePairs\n"
               "BeginParams\nQ0Val 500 0 50000 none none none\n"
               "bVal 0.0003 0 0.03 none none none\nEndParams\nBeginObservations\n",
               exe, diskless ? "DisklessModel yes\n" : "");
  for (int i = 0; i < 14; i++) {
    std::fprintf(f, "y%d %g 1 IsothermOut.txt ; Concentration %d 3 ' ' no A\n", i, kY[i], i + 1);
  }
  std::fprintf(f, "EndObservations\n");
  std::fclose(f);
}

// The parameter set of evaluation k; never the same twice in a row.
void SetOf(int k, double* values) {
  values[0] = 430.0 + 0.01 * (k % 1000);
  values[1] = 0.0003 + 1e-8 * (k % 700);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Side {
  const char* name;
  double rate = 0.0;  // evaluations per second, median over blocks
  double sum = 0.0;   // of the objective values, to compare the sides
  int count = 0;
};

// Runs count evaluations in a fresh folder; returns the side's figures.
Side RunSide(const char* name, const char* folder, const char* exe, bool diskless, int count) {
  Side side;
  side.name = name;
  const std::string here = getcwd(nullptr, 0);
  const std::string dir = here + "/" + folder;
  if (std::system(("mkdir -p '" + dir + "'").c_str()) != 0 || chdir(dir.c_str()) != 0) {
    std::exit(2);
  }
  if (std::string(exe) == "./langmuirmodel" &&
      std::system(("cp '" + here + "/langmuirmodel' .").c_str()) != 0) {
    std::exit(3);
  }
  WriteSetup(exe, diskless);
  RegisterBuiltIns();
  InitErrors();
  std::snprintf(GetVorFileName(), TEXT_SIZE, "%s", "vorIn.txt");
  std::snprintf(GetExeDirName(), TEXT_SIZE, "%s", ".");
  InitDataLine(GetVorFileName());
  SetProgramType(19);

  Model* model = new Model();
  ParameterGroup* group = model->GetParamGroupPtr();
  double values[2];
  const int perBlock = count / kNumBlocks;
  std::vector<double> rates;
  int k = 0;
  for (int b = 0; b < kNumBlocks; b++) {
    const double t0 = Now();
    for (int j = 0; j < perBlock; j++, k++) {
      SetOf(k % 400, values);
      group->WriteParams(values);
      const double f = model->Execute();
      if (k < 400) side.sum += f;
    }
    rates.push_back(perBlock / (Now() - t0));
  }
  side.count = model->GetCounter();
  delete model;
  side.rate = Median(rates);
  if (chdir(here.c_str()) != 0) std::exit(4);
  return side;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = (argc > 1) ? std::atoi(argv[1]) : 400;
  if (count < 400) {
    std::fprintf(stderr, "at least 400 evaluations from files\n");
    return 1;
  }
  const Side memory = RunSide("in memory", "memory", "Isotherm()", true, 100 * count);
  const Side files = RunSide("through files", "files", "Isotherm()", false, count);
  const Side shell = RunSide("outside model", "shell", "./langmuirmodel", false, count);

  std::printf("Langmuir isotherm, 2 parameters, 14 observations, caching off\n\n");
  std::printf("%-16s %12s %14s %16s\n", "way", "evaluations", "evals/second", "x outside model");
  for (const Side* s : {&memory, &files, &shell}) {
    std::printf("%-16s %12d %14.0f %16.1f\n", s->name, s->count, s->rate, s->rate / shell.rate);
  }
  std::printf("\nIn memory / outside model: %.0f times (target at least 100)\n",
              memory.rate / shell.rate);
  // The first 400 objective values of each way, summed: they agree to the
  // precision of the value text written into the model input file.
  std::printf("Objective sums of the first 400: %.10g  %.10g  %.10g\n", memory.sum, files.sum,
              shell.sum);
  return 0;
}
