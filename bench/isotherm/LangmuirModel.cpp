// The outside-model side of the isotherm benchmark: the Langmuir isotherm of
// "IsothermIn.txt" (its "Q0" and "b" lines and its concentration rows) as a
// program of its own, writing the table that "Isotherm()" writes.
#include <cstdio>
#include <cstring>
#include <vector>

int main() {
  FILE* in = std::fopen("IsothermIn.txt", "r");
  if (in == nullptr) return 1;
  char line[512];
  double q0 = 0.0;
  double b = 0.0;
  bool rows = false;
  std::vector<double> c;
  while (std::fgets(line, sizeof(line), in) != nullptr) {
    char word[320];
    double v = 0.0;
    const int got = std::sscanf(line, "%319s %lf", word, &v);
    if (std::strncmp(line, "BeginConcentrations", 19) == 0) {
      rows = true;
    } else if (std::strncmp(line, "EndConcentrations", 17) == 0) {
      rows = false;
    } else if (rows && got == 2) {
      c.push_back(v);
    } else if (got == 2 && std::strcmp(word, "Q0") == 0) {
      q0 = v;
    } else if (got == 2 && std::strcmp(word, "b") == 0) {
      b = v;
    }
  }
  std::fclose(in);
  FILE* out = std::fopen("IsothermOut.txt", "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "Isotherm Output File\n\nNumObs %zu\n\ni     Concentration  q\n", c.size());
  for (size_t i = 0; i < c.size(); i++) {
    std::fprintf(out, "%-4zu  %.16E  %.16E\n", i, c[i], q0 * b * c[i] / (1.0 + b * c[i]));
  }
  std::fclose(out);
  return 0;
}
