// The model of the deliverables benchmark: reads "name value" lines from
// "quick.in" and prints sum_i (value_i - i)^2 behind the user-objective tag.
#include <cstdio>

int main() {
  FILE* in = std::fopen("quick.in", "r");
  if (in == nullptr) return 1;
  char name[64];
  double value = 0.0;
  double sum = 0.0;
  int i = 1;
  while (std::fscanf(in, "%63s %lf", name, &value) == 2) {
    const double d = value - i++;
    sum += d * d;
  }
  std::fclose(in);
  std::printf("VOR_ObjFuncVal %.12e\n", sum);
  return 0;
}
