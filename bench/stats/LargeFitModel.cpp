// Model of the statistics benchmark: y_i = a exp(-b t_i) + c t_i over n
// points t_i = 5 i / n. Reads "model.in" (lines "a <v>", "b <v>", "c <v>",
// "n <count>") and writes "model.out": one line "<i> <y_i>" per point.
#include <cmath>
#include <cstdio>
#include <cstring>

int main() {
  FILE* in = std::fopen("model.in", "r");
  if (in == nullptr) return 1;
  double a = 0.0, b = 0.0, c = 0.0, n = 0.0;
  char name[64];
  double value = 0.0;
  while (std::fscanf(in, "%63s %lf", name, &value) == 2) {
    if (std::strcmp(name, "a") == 0) a = value;
    if (std::strcmp(name, "b") == 0) b = value;
    if (std::strcmp(name, "c") == 0) c = value;
    if (std::strcmp(name, "n") == 0) n = value;
  }
  std::fclose(in);
  FILE* out = std::fopen("model.out", "w");
  if (out == nullptr) return 1;
  const int count = static_cast<int>(n);
  for (int i = 1; i <= count; i++) {
    const double t = 5.0 * i / count;
    std::fprintf(out, "%d %.17g\n", i, a * std::exp(-b * t) + c * t);
  }
  std::fclose(out);
  return 0;
}
