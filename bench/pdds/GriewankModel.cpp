// Model of the parallel DDS benchmark: reads "name value" lines from
// "params.in", prints the Griewank function of the values behind the tag the
// user objective looks for, and first sleeps for the milliseconds that
// "../sleep_ms.txt" or "sleep_ms.txt" holds (none when neither exists), so
// that one evaluation costs a known time.
#include <unistd.h>

#include <cmath>
#include <cstdio>

int main() {
  int sleepMs = 0;
  FILE* s = std::fopen("../sleep_ms.txt", "r");
  if (s == nullptr) s = std::fopen("sleep_ms.txt", "r");
  if (s != nullptr) {
    if (std::fscanf(s, "%d", &sleepMs) != 1) sleepMs = 0;
    std::fclose(s);
  }
  if (sleepMs > 0) usleep(static_cast<useconds_t>(sleepMs) * 1000);

  FILE* in = std::fopen("params.in", "r");
  if (in == nullptr) return 1;
  char name[256];
  double x = 0.0;
  double sum = 0.0;
  double prod = 1.0;
  int i = 0;
  while (std::fscanf(in, "%255s %lf", name, &x) == 2) {
    sum += x * x / 4000.0;
    prod *= std::cos(x / std::sqrt(static_cast<double>(i + 1)));
    i++;
  }
  std::fclose(in);
  std::printf("VOR_ObjFuncVal %.12e\n", 1.0 + sum - prod);
  return 0;
}
