// Per-evaluation overhead of the model evaluation. The same tiny model is run
// the same number of times two ways, in alternating blocks so that drift of
// the machine hits both alike:
//   framework: ParameterGroup::WriteParams and Model::Execute (templates, the
//              shell call, extraction of 10 observations, the objective and
//              the record line);
//   bare loop: the input file written with fprintf, the same shell call, the
//              output file read back and the same objective summed by hand.
// Every evaluation is timed on its own and medians are compared, so that a
// few evaluations slowed down by other processes do not decide the figures.
// Caching is off; the ratios per block of evaluations show whether the cost
// of an evaluation grows with the number of evaluations made before it.
//
// Usage: evalbench <evaluations per side>, in a folder holding "tinymodel";
// bench/evaluation/run.sh builds both (targets bench_evaluation_EvalBench and
// bench_evaluation_TinyModel) and runs it.
#include <sys/time.h>

#include <algorithm>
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

constexpr int kNumObs = 10;
constexpr int kNumBlocks = 10;
constexpr const char* kCommand = "'./tinymodel' > 'VorExeOut.txt' 2>&1";

double Now() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + 1e-6 * static_cast<double>(tv.tv_usec);
}

double Measured(int i) { return 1.5 + 0.25 * i; }

void WriteSetup() {
  FILE* f = std::fopen("model.tpl", "w");
  std::fprintf(f, "alpha\nbeta\n");
  std::fclose(f);
  f = std::fopen("vorIn.txt", "w");
  std::fprintf(f,
               "ProgramType modelevaluation\nObjectiveFunction wsse\n"
               "ModelExecutable ./tinymodel\n"
               "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n"
               "BeginParams\nalpha 1 0 10 none none none\nbeta 2 0 10 none none none\n"
               "EndParams\nBeginObservations\n");
  for (int i = 1; i <= kNumObs; i++) {
    std::fprintf(f, "o%d %g 1 model.out ; VOR_NULL %d 2\n", i, Measured(i), i - 1);
  }
  std::fprintf(f, "EndObservations\n");
  std::fclose(f);
}

// The parameter set of evaluation k; never the same twice in a row.
void SetOf(int k, double* values) {
  values[0] = 1.0 + 0.001 * (k % 1000);
  values[1] = 2.0 + 0.0007 * (k % 700);
}

// One evaluation done by hand.
double BareEvaluation(const double* values) {
  FILE* in = std::fopen("model.in", "w");
  if (in == nullptr) std::exit(2);
  std::fprintf(in, "%.6E\n%.6E\n", values[0], values[1]);
  std::fclose(in);
  std::fflush(stdout);
  if (std::system(kCommand) != 0) std::exit(3);

  FILE* out = std::fopen("model.out", "r");
  if (out == nullptr) std::exit(4);
  std::string text;
  char chunk[4096];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof(chunk), out)) > 0) text.append(chunk, got);
  std::fclose(out);

  double sum = 0.0;
  const char* p = text.c_str();
  for (int i = 1; i <= kNumObs; i++) {
    char name[32];
    double v = 0.0;
    int used = 0;
    if (std::sscanf(p, "%31s %lf%n", name, &v, &used) != 2) std::exit(5);
    p += used;
    const double r = Measured(i) - v;
    sum += r * r;
  }
  return sum;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int count = (argc > 1) ? std::atoi(argv[1]) : 2000;
  if (count < kNumBlocks) {
    std::fprintf(stderr, "at least %d evaluations per side\n", kNumBlocks);
    return 1;
  }
  const int perBlock = count / kNumBlocks;

  WriteSetup();
  RegisterBuiltIns();
  InitErrors();
  std::snprintf(GetVorFileName(), TEXT_SIZE, "%s", "vorIn.txt");
  std::snprintf(GetExeDirName(), TEXT_SIZE, "%s", ".");
  InitDataLine(GetVorFileName());
  SetProgramType(19);

  Model* model = new Model();
  ParameterGroup* group = model->GetParamGroupPtr();

  std::vector<double> framework(static_cast<size_t>(count));
  std::vector<double> bare(static_cast<size_t>(count));
  double checksum = 0.0;
  double values[2];
  for (int k = 0; k < count; k++) {
    SetOf(k, values);
    double t0 = Now();
    group->WriteParams(values);
    checksum += model->Execute();
    double t1 = Now();
    checksum -= BareEvaluation(values);
    double t2 = Now();
    framework[static_cast<size_t>(k)] = t1 - t0;
    bare[static_cast<size_t>(k)] = t2 - t1;
  }
  const int evaluations = model->GetCounter();
  delete model;

  auto block = [&](const std::vector<double>& v, int b) {
    return Median(std::vector<double>(v.begin() + b * perBlock, v.begin() + (b + 1) * perBlock));
  };
  std::vector<double> ratios;
  for (int b = 0; b < kNumBlocks; b++) ratios.push_back(block(framework, b) / block(bare, b));
  const double medF = Median(framework);
  const double medB = Median(bare);
  double sumF = 0.0;
  double sumB = 0.0;
  for (int k = 0; k < count; k++) {
    sumF += framework[static_cast<size_t>(k)];
    sumB += bare[static_cast<size_t>(k)];
  }

  std::printf("Evaluations per side        : %d (%d through Execute)\n", count, evaluations);
  std::printf("Parameters / observations   : 2 / %d, caching off\n", kNumObs);
  std::printf("Framework, median per eval  : %.1f us (mean %.1f us)\n", 1e6 * medF,
              1e6 * sumF / count);
  std::printf("Bare loop, median per eval  : %.1f us (mean %.1f us)\n", 1e6 * medB,
              1e6 * sumB / count);
  std::printf("Overhead ratio (medians)    : %.3f (%+.1f%%)\n", medF / medB,
              100.0 * (medF / medB - 1.0));
  std::printf("Ratio per block of %-5d    :", perBlock);
  for (double r : ratios) std::printf(" %.3f", r);
  std::printf("\n");
  std::printf("Framework median per block  :");
  for (int b = 0; b < kNumBlocks; b++) std::printf(" %.0f", 1e6 * block(framework, b));
  std::printf(" us\n");
  const double early = (ratios[0] + ratios[1]) / 2.0;
  const double late = (ratios[kNumBlocks - 2] + ratios[kNumBlocks - 1]) / 2.0;
  std::printf("Growth (ratio, last two blocks / first two): %.3f\n", late / early);
  // The objectives of both sides agree to the precision of the input file.
  std::printf("Objective difference of the two sides: %.3g\n", checksum);
  return 0;
}
