// The outside model of the NIST benchmark. Reads "model.in": the problem name
// (lower case) and its parameter values, and "data.txt": one line per
// observation holding the predictor (two for nelson) and the response.
// Writes "model.out" with one "y<i> <value>" line per observation at full
// precision, and appends the residual sum of squares and the parameters of
// this run to "evals.log", so that the benchmark sees every run exactly.
// Non-finite values (a pole or an overflow met by a trial point) are written
// as a large finite number: the trial then looks bad instead of poisoning
// the comparisons of the calibration with NaN.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.141592653589793238462643383279;
constexpr double kHuge = 1e150;

struct Problem {
  const char* name;
  int numParams;
  int numX;
};

const Problem kProblems[] = {
    {"misra1a", 2, 1},  {"misra1b", 2, 1},  {"misra1c", 2, 1},  {"misra1d", 2, 1},
    {"chwirut1", 3, 1}, {"chwirut2", 3, 1}, {"danwood", 2, 1},  {"lanczos1", 6, 1},
    {"lanczos2", 6, 1}, {"lanczos3", 6, 1}, {"gauss1", 8, 1},   {"gauss2", 8, 1},
    {"gauss3", 8, 1},   {"kirby2", 5, 1},   {"hahn1", 7, 1},    {"nelson", 3, 2},
    {"mgh17", 5, 1},    {"roszman1", 4, 1}, {"enso", 9, 1},     {"mgh09", 4, 1},
    {"thurber", 7, 1},  {"boxbod", 2, 1},   {"rat42", 3, 1},    {"mgh10", 3, 1},
    {"eckerle4", 3, 1}, {"rat43", 4, 1},    {"bennett5", 3, 1},
};

double Eval(const std::string& n, const std::vector<double>& b, const double* xs) {
  const double x = xs[0];
  if (n == "misra1a") return b[0] * (1 - std::exp(-b[1] * x));
  if (n == "misra1b") return b[0] * (1 - std::pow(1 + b[1] * x / 2, -2));
  if (n == "misra1c") return b[0] * (1 - std::pow(1 + 2 * b[1] * x, -0.5));
  if (n == "misra1d") return b[0] * b[1] * x * std::pow(1 + b[1] * x, -1);
  if (n == "chwirut1" || n == "chwirut2") return std::exp(-b[0] * x) / (b[1] + b[2] * x);
  if (n == "danwood") return b[0] * std::pow(x, b[1]);
  if (n == "lanczos1" || n == "lanczos2" || n == "lanczos3")
    return b[0] * std::exp(-b[1] * x) + b[2] * std::exp(-b[3] * x) + b[4] * std::exp(-b[5] * x);
  if (n == "gauss1" || n == "gauss2" || n == "gauss3") {
    const double d1 = x - b[3];
    const double d2 = x - b[6];
    return b[0] * std::exp(-b[1] * x) + b[2] * std::exp(-d1 * d1 / (b[4] * b[4])) +
           b[5] * std::exp(-d2 * d2 / (b[7] * b[7]));
  }
  if (n == "kirby2") return (b[0] + b[1] * x + b[2] * x * x) / (1 + b[3] * x + b[4] * x * x);
  if (n == "hahn1")
    return (b[0] + b[1] * x + b[2] * x * x + b[3] * x * x * x) /
           (1 + b[4] * x + b[5] * x * x + b[6] * x * x * x);
  if (n == "nelson") return b[0] - b[1] * xs[0] * std::exp(-b[2] * xs[1]);
  if (n == "mgh17") return b[0] + b[1] * std::exp(-x * b[3]) + b[2] * std::exp(-x * b[4]);
  if (n == "roszman1") return b[0] - b[1] * x - std::atan(b[2] / (x - b[3])) / kPi;
  if (n == "enso")
    return b[0] + b[1] * std::cos(2 * kPi * x / 12) + b[2] * std::sin(2 * kPi * x / 12) +
           b[4] * std::cos(2 * kPi * x / b[3]) + b[5] * std::sin(2 * kPi * x / b[3]) +
           b[7] * std::cos(2 * kPi * x / b[6]) + b[8] * std::sin(2 * kPi * x / b[6]);
  if (n == "mgh09") return b[0] * (x * x + x * b[1]) / (x * x + x * b[2] + b[3]);
  if (n == "thurber")
    return (b[0] + b[1] * x + b[2] * x * x + b[3] * x * x * x) /
           (1 + b[4] * x + b[5] * x * x + b[6] * x * x * x);
  if (n == "boxbod") return b[0] * (1 - std::exp(-b[1] * x));
  if (n == "rat42") return b[0] / (1 + std::exp(b[1] - b[2] * x));
  if (n == "mgh10") return b[0] * std::exp(b[1] / (x + b[2]));
  if (n == "eckerle4") {
    const double d = (x - b[2]) / b[1];
    return (b[0] / b[1]) * std::exp(-0.5 * d * d);
  }
  if (n == "rat43") return b[0] / std::pow(1 + std::exp(b[1] - b[2] * x), 1 / b[3]);
  if (n == "bennett5") return b[0] * std::pow(b[1] + x, -1 / b[2]);
  return NAN;
}

}  // namespace

int main() {
  FILE* in = std::fopen("model.in", "r");
  if (in == nullptr) return 1;
  char word[64] = "";
  std::vector<double> b;
  double v;
  if (std::fscanf(in, "%63s", word) != 1) return 1;
  while (std::fscanf(in, "%lf", &v) == 1) b.push_back(v);
  std::fclose(in);
  const std::string name = word;

  const Problem* problem = nullptr;
  for (const Problem& p : kProblems)
    if (name == p.name) problem = &p;
  if (problem == nullptr || static_cast<int>(b.size()) != problem->numParams) {
    std::fprintf(stderr, "nistmodel: unknown problem or wrong parameter count in model.in\n");
    return 1;
  }

  FILE* data = std::fopen("data.txt", "r");
  if (data == nullptr) return 1;
  std::vector<double> values;
  while (std::fscanf(data, "%lf", &v) == 1) values.push_back(v);
  std::fclose(data);
  const size_t width = static_cast<size_t>(problem->numX) + 1;
  if (values.empty() || values.size() % width != 0) return 1;

  FILE* out = std::fopen("model.out", "w");
  if (out == nullptr) return 1;
  double rss = 0.0;
  const size_t numObs = values.size() / width;
  for (size_t i = 0; i < numObs; i++) {
    const double* row = &values[i * width];
    double f = Eval(name, b, row);
    if (!std::isfinite(f)) f = kHuge;
    // Nelson's model is for the logarithm of the response.
    const double y = (name == "nelson") ? std::log(row[width - 1]) : row[width - 1];
    rss += (y - f) * (y - f);
    std::fprintf(out, "y%zu %.17g\n", i + 1, f);
  }
  std::fclose(out);

  FILE* log = std::fopen("evals.log", "a");
  if (log == nullptr) return 1;
  std::fprintf(log, "%.17g", rss);
  for (double p : b) std::fprintf(log, " %.17g", p);
  std::fprintf(log, "\n");
  std::fclose(log);
  return 0;
}
