// The model of the extraction benchmark: a daily series of 1,461 values
// (four years) written under a "Date Flow Rain" heading to "series.out",
// about 57 KB, from two numbers read from "series.in".
#include <cstdio>

int main() {
  FILE* in = std::fopen("series.in", "r");
  if (in == nullptr) return 1;
  double a = 0.0;
  double b = 0.0;
  if (std::fscanf(in, "%lf %lf", &a, &b) != 2) return 1;
  std::fclose(in);
  FILE* out = std::fopen("series.out", "w");
  if (out == nullptr) return 1;
  std::fprintf(out, "Date        Flow             Rain\n");
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int day = 0;
  for (int year = 1990; year < 1994; year++) {
    for (int month = 0; month < 12; month++) {
      const int days = kDays[month] + ((month == 1 && year % 4 == 0) ? 1 : 0);
      for (int d = 1; d <= days; d++, day++) {
        std::fprintf(out, "%04d-%02d-%02d  %.9e  %9.4f\n", year, month + 1, d, a + b * (day % 97),
                     0.01 * (day % 53));
      }
    }
  }
  std::fclose(out);
  return 0;
}
