#include "core/NumberText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "core/Exception.h"
#include "core/TextSize.h"

NumberStatus ParseReal(const char* text, double* value) {
  if (text == nullptr) return NumberStatus::kNone;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  if (end == text) return NumberStatus::kNone;
  // An underflow to zero is a finite value; an overflow is not.
  if (!std::isfinite(v)) return NumberStatus::kNotFinite;
  *value = v;
  return NumberStatus::kOk;
}

NumberStatus ParseInt(const char* text, int* value) {
  if (text == nullptr) return NumberStatus::kNone;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (end == text) return NumberStatus::kNone;
  if ((errno == ERANGE) || (v > INT_MAX) || (v < INT_MIN)) return NumberStatus::kOutOfRange;
  *value = static_cast<int>(v);
  return NumberStatus::kOk;
}

const char* FirstWordOf(const char* text, char* word, int size) {
  int n = 0;
  if (text != nullptr) {
    while ((*text == ' ') || (*text == '\t')) text++;
    while ((*text != '\0') && (*text != ' ') && (*text != '\t') && (*text != '\r') &&
           (*text != '\n') && (n < size - 1))
      word[n++] = *text++;
  }
  word[n] = '\0';
  return word;
}

namespace {
[[noreturn]] void RefuseNumber(const char* text, const char* subject, const char* why) {
  char word[TEXT_SIZE];
  FatalAllF(ERR_PARSE, "%s: |%s| %s", subject, FirstWordOf(text, word, TEXT_SIZE), why);
}
}  // namespace

double InputReal(const char* text, double fallback, const char* subject) {
  double value = fallback;
  if (ParseReal(text, &value) == NumberStatus::kNotFinite)
    RefuseNumber(text, subject, "is not a finite number");
  return value;
}

int InputInt(const char* text, int fallback, const char* subject) {
  int value = fallback;
  if (ParseInt(text, &value) == NumberStatus::kOutOfRange)
    RefuseNumber(text, subject, "lies outside the range of an integer");
  return value;
}
