// Cost of reading observations back from one large output file. A compiled
// model writes a daily series of 1,461 values (about 57 KB); the framework
// side runs it through ParameterGroup::WriteParams and Model::Execute with N
// observations taken from that file (keyword "Date", line i, column 2; or
// each observation's own date as its keyword, line 0, column 2), the
// bare side writes the same input file with fprintf and runs the same shell
// command, reading nothing. Both sides alternate evaluation by evaluation and
// medians are compared; the difference is the evaluation overhead, printed
// in total and per observation for several N, so that its growth with the
// number of observations shows.
//
// Usage: extractbench <evaluations per N>, in a folder holding "seriesmodel";
// bench/extraction/run.sh builds both (targets bench_extraction_ExtractBench
// and bench_extraction_SeriesModel) and runs it.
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

constexpr const char* kCommand = "'./seriesmodel' > 'VorExeOut.txt' 2>&1";

double Now() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return static_cast<double>(tv.tv_sec) + 1e-6 * static_cast<double>(tv.tv_usec);
}

// The date of day i (from 0) of the series, as the model writes it.
std::string DateOf(int day) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  for (int year = 1990;; year++) {
    for (int month = 0; month < 12; month++) {
      const int days = kDays[month] + ((month == 1 && year % 4 == 0) ? 1 : 0);
      if (day < days) {
        char text[16];
        std::snprintf(text, sizeof(text), "%04d-%02d-%02d", year, month + 1, day + 1);
        return text;
      }
      day -= days;
    }
  }
}

void WriteSetup(int numObs, bool dates) {
  FILE* f = std::fopen("series.tpl", "w");
  std::fprintf(f, "alpha\nbeta\n");
  std::fclose(f);
  f = std::fopen("vorIn.txt", "w");
  std::fprintf(f,
               "ProgramType modelevaluation\nObjectiveFunction wsse\n"
               "ModelExecutable ./seriesmodel\n"
               "BeginFilePairs\nseries.tpl ; series.in\nEndFilePairs\n"
               "BeginParams\nalpha 1 0 10 none none none\nbeta 0.5 0 10 none none none\n"
               "EndParams\nBeginObservations\n");
  for (int i = 1; i <= numObs; i++) {
    if (dates)
      std::fprintf(f, "q%d %g 1 series.out ; %s 0 2\n", i, 1.0 + 0.01 * i, DateOf(i - 1).c_str());
    else
      std::fprintf(f, "q%d %g 1 series.out ; Date %d 2\n", i, 1.0 + 0.01 * i, i);
  }
  std::fprintf(f, "EndObservations\n");
  std::fclose(f);
}

void BareEvaluation(const double* values) {
  FILE* in = std::fopen("series.in", "w");
  if (in == nullptr) std::exit(2);
  std::fprintf(in, "%.6E\n%.6E\n", values[0], values[1]);
  std::fclose(in);
  std::fflush(stdout);
  if (std::system(kCommand) != 0) std::exit(3);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Figures {
  bool dates;
  int numObs;
  double framework;
  double bare;
};

Figures Measure(int numObs, bool dates, int count) {
  WriteSetup(numObs, dates);
  InitDataLine(GetVorFileName());
  Model* model = new Model();
  ParameterGroup* group = model->GetParamGroupPtr();
  std::vector<double> framework;
  std::vector<double> bare;
  double values[2];
  for (int k = 0; k < count; k++) {
    values[0] = 1.0 + 0.001 * (k % 1000);
    values[1] = 0.5 + 0.0007 * (k % 700);
    double t0 = Now();
    group->WriteParams(values);
    model->Execute();
    double t1 = Now();
    BareEvaluation(values);
    double t2 = Now();
    framework.push_back(t1 - t0);
    bare.push_back(t2 - t1);
  }
  delete model;
  return {dates, numObs, Median(framework), Median(bare)};
}

}  // namespace

int main(int argc, char** argv) {
  const int count = (argc > 1) ? std::atoi(argv[1]) : 200;
  if (count < 1) return 1;
  RegisterBuiltIns();
  InitErrors();
  std::snprintf(GetVorFileName(), TEXT_SIZE, "%s", "vorIn.txt");
  std::snprintf(GetExeDirName(), TEXT_SIZE, "%s", ".");
  SetProgramType(19);

  std::vector<Figures> rows;
  for (bool dates : {false, true}) {
    for (int n : {183, 365, 730, 1461}) rows.push_back(Measure(n, dates, count));
  }

  std::printf("Evaluations per row: %d, one output file of 1,461 lines, caching off\n", count);
  std::printf("%-8s  %12s  %14s  %14s  %14s  %16s\n", "keyword", "observations", "framework ms",
              "bare model ms", "overhead ms", "overhead us/obs");
  for (const Figures& f : rows) {
    const double overhead = f.framework - f.bare;
    std::printf("%-8s  %12d  %14.3f  %14.3f  %14.3f  %16.3f\n", f.dates ? "own date" : "Date",
                f.numObs, 1e3 * f.framework, 1e3 * f.bare, 1e3 * overhead,
                1e6 * overhead / f.numObs);
  }
  return 0;
}
