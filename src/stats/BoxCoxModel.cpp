#include "stats/BoxCoxModel.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/MatrixRoutines.h"
#include "stats/StatUtility.h"

namespace {
const char* kInFile = "BoxCoxIn.txt";
const char* kOutFile = "BoxCoxOut.txt";

// One number of the input, 1.0 when it cannot be read.
double ReadValue(FILE* in) {
  double v = 1.0;
  if (std::fscanf(in, "%lf", &v) != 1) v = 1.0;
  return v;
}
}  // namespace

double BoxCoxVal(double value, double weight, double lambda) {
  const double x = value * weight;
  if (x <= 0.0) {
    std::printf("Couldn't perform Box-Cox transformation, data is non-positive!");
    return x;
  }
  if (lambda == 0.0) return std::log(x);
  return (std::pow(x, lambda) - 1.0) / lambda;
}

double BoxCoxNPP(double* values, int n) {
  SortInc(values, n);
  const double m = CalcMean(values, n);
  double S = 0.0, A = 0.0, B = 0.0;
  for (int i = 1; i <= n; i++) {
    const double z = StdNormInvCDF((static_cast<double>(i) - 0.375) / (n + 0.25));
    const double v = values[i - 1] - m;
    S += v * z;
    A += v * v;
    B += z * z;
  }
  return std::sqrt((S * S) / (A * B));
}

int BoxCoxModel() {
  FILE* in = std::fopen(kInFile, "r");
  FILE* out = std::fopen(kOutFile, "w");
  if ((in == nullptr) && (out == nullptr)) return -1;
  if (in == nullptr) {
    std::fprintf(out, "Unable to open input file |%s|\n", kInFile);
    std::fclose(out);
    return -1;
  }
  if (out == nullptr) {
    std::printf("Unable to open output file |%s|\n", kOutFile);
    std::fclose(in);
    return -1;
  }

  double lambda = 1.0;
  if (std::fscanf(in, "LAMBDA=%lf\n", &lambda) != 1) lambda = 1.0;
  int n = 0;
  if ((std::fscanf(in, "NUM_DATA_POINTS=%d\n", &n) != 1) || (n < 0)) n = 0;
  std::vector<double> residuals;
  for (int i = 0; i < n; i++) {
    const double measured = ReadValue(in);
    const double simulated = ReadValue(in);
    const double weight = ReadValue(in);
    residuals.push_back(BoxCoxVal(measured, weight, lambda) - BoxCoxVal(simulated, weight, lambda));
  }
  std::fclose(in);

  const double npp = BoxCoxNPP(residuals.data(), n);
  std::fprintf(out, "ObjFunc=%E\n", -npp);
  std::fprintf(out, "R-squared=%lf\n", npp * npp);
  std::fprintf(out, "NPP=%lf\n", npp);
  std::fprintf(out, "LAMBDA=%lf\n", lambda);
  std::fprintf(out, "NUM_DATA_POINTS=%d\n", n);
  std::fprintf(out, "RESIDUALS\n");
  for (int i = 0; i < n; i++) std::fprintf(out, "%d\t%E\n", i, residuals[static_cast<size_t>(i)]);
  std::fclose(out);
  return 0;
}
