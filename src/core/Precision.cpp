// Scientific-notation text with the user's digits of precision.
#include "core/Precision.h"

#include "core/Registry.h"
#include "core/TextSize.h"

namespace {

// Digits after the point; out-of-range settings fall back to the default of six.
int PreciseDigits() {
  int p = GetNumDigitsOfPrecision();
  return (p >= 1 && p <= 32) ? p : 6;
}

}  // namespace

int GetPreciseValAsStr(char* text, double value) {
  if (text == nullptr) return 0;
  int n = snprintf(text, TEXT_SIZE, "%.*E", PreciseDigits(), value);
  if (n < 0) {
    text[0] = '\0';
    return 0;
  }
  return (n < TEXT_SIZE) ? n : TEXT_SIZE - 1;
}

int WritePreciseNumber(FILE* file, double value) {
  if (file == nullptr) return 0;
  return fprintf(file, "%.*E", PreciseDigits(), value);
}
