/*
 * Turns input text into numbers and sorts out what cannot be used. ParseReal and ParseInt accept a
 * number at the start of the text, while ParseNumberWord demands that the whole first word be one;
 * these report a status and leave the decision to the caller. InputReal and InputInt build on the
 * first two and keep a fallback when there is no number. WordReal and WordInt build on the third
 * and have no fallback. Refusals go through RefuseNumber, or straight to FatalAllF for a missing
 * word, and do not return.
 */
#include "core/NumberText.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core/Exception.h"
#include "core/TextSize.h"

NumberStatus ParseReal(const char* text, double* value) {
  if (text == nullptr) return NumberStatus::kNone;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text, &end);
  // strtod leaves end at the start when it converted nothing, which tells "abc" from a real "0".
  if (end == text) return NumberStatus::kNone;
  // An underflow to zero is a finite value; an overflow is not.
  if (!std::isfinite(v)) return NumberStatus::kNotFinite;
  *value = v;
  return NumberStatus::kOk;
}

NumberStatus ParseInt(const char* text, int* value) {
  if (text == nullptr) return NumberStatus::kNone;
  // Read as a real, so that an exponent is not cut off ("1e999" is no 1).
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  if (end == text) return NumberStatus::kNone;
  if (!std::isfinite(v)) return NumberStatus::kNotFinite;
  // Cutting the fraction before the range test lets "2147483647.9" pass as 2147483647, while
  // "2147483648" is out of range.
  const double whole = std::trunc(v);
  if ((whole > static_cast<double>(INT_MAX)) || (whole < static_cast<double>(INT_MIN)))
    return NumberStatus::kOutOfRange;
  *value = static_cast<int>(whole);
  return NumberStatus::kOk;
}

WordStatus ParseNumberWord(const char* text, double* value) {
  if (text == nullptr) return WordStatus::kMissing;
  while ((*text == ' ') || (*text == '\t')) text++;
  const char* stop = text;
  while ((*stop != '\0') && (*stop != ' ') && (*stop != '\t') && (*stop != '\r') && (*stop != '\n'))
    stop++;
  if (stop == text) return WordStatus::kMissing;
  // The copy ends where the word ends, so the test for a terminator below shows whether strtod
  // used all of it: for "12abc" it stops at the "a" and the word is malformed.
  const std::string word(text, stop);
  char* end = nullptr;
  const double v = std::strtod(word.c_str(), &end);
  if ((end == word.c_str()) || (*end != '\0')) return WordStatus::kMalformed;
  if (!std::isfinite(v)) return WordStatus::kNotFinite;
  *value = v;
  return WordStatus::kOk;
}

// Needs a size of at least 1, as the terminator is written even for a null text. A longer word is
// cut to size - 1 characters.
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

void RefuseWord(const char* word, const char* subject, const char* why) {
  RefuseNumber(word, subject, why);
}

double WordReal(const char* word, const char* subject) {
  double value = 0.0;
  // The refusing cases need no break because their calls do not return; only kOk reaches the
  // return below.
  switch (ParseNumberWord(word, &value)) {
    case WordStatus::kMissing:
      FatalAllF(ERR_PARSE, "%s: no value", subject);
    case WordStatus::kMalformed:
      RefuseNumber(word, subject, "is not a number");
    case WordStatus::kNotFinite:
      RefuseNumber(word, subject, "is not a finite number");
    case WordStatus::kOk:
      break;
  }
  return value;
}

// WordReal has already refused missing, malformed and non-finite words. What counts is the value,
// not the spelling: "1e3" gives 1000 and "5.0" gives 5, but "5.7" is refused, where ParseInt would
// cut it to 5.
int WordInt(const char* word, const char* subject) {
  const double value = WordReal(word, subject);
  if (value != std::trunc(value)) RefuseNumber(word, subject, "is not a whole number");
  if ((value > static_cast<double>(INT_MAX)) || (value < static_cast<double>(INT_MIN)))
    RefuseNumber(word, subject, "lies outside the range of an integer");
  return static_cast<int>(value);
}

// The fallback is loaded first and ParseReal writes only on success, so a text without a number
// returns it unchanged.
double InputReal(const char* text, double fallback, const char* subject) {
  double value = fallback;
  if (ParseReal(text, &value) == NumberStatus::kNotFinite)
    RefuseNumber(text, subject, "is not a finite number");
  return value;
}

// As in InputReal, kNone leaves the fallback in place; the other two failures end the run.
int InputInt(const char* text, int fallback, const char* subject) {
  int value = fallback;
  const NumberStatus status = ParseInt(text, &value);
  if (status == NumberStatus::kNotFinite) RefuseNumber(text, subject, "is not a finite number");
  if (status == NumberStatus::kOutOfRange)
    RefuseNumber(text, subject, "lies outside the range of an integer");
  return value;
}
