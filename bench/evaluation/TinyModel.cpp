// The model of the evaluation benchmark: reads two numbers from "model.in"
// and writes ten outputs, one "y<i> <value>" line each, to "model.out".
#include <cstdio>

int main() {
  FILE* in = std::fopen("model.in", "r");
  if (in == nullptr) return 1;
  double a = 0.0;
  double b = 0.0;
  if (std::fscanf(in, "%lf %lf", &a, &b) != 2) return 1;
  std::fclose(in);
  FILE* out = std::fopen("model.out", "w");
  if (out == nullptr) return 1;
  for (int i = 1; i <= 10; i++) std::fprintf(out, "y%d %.10e\n", i, a + b * i);
  std::fclose(out);
  return 0;
}
