// Fortran-style fixed-width value text for model input files.
#include "parameters/FixedFormat.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Exception.h"
#include "core/TextSize.h"

namespace {

[[noreturn]] void DoesNotFit(const char* format, double value) {
  FatalF(ERR_FIXED_FMT, "Parameter value %E does not fit into fixed format of %s\n", value, format);
}

// A field keeps fixed columns only when the whole number fits in it: a wider text would
// have to lose digits, which changes the value the model reads.
bool StoreField(char* text, const char* format, double value, int width, const char* field,
                int length) {
  if (length < 0 || length > width || length >= TEXT_SIZE) DoesNotFit(format, value);
  memcpy(text, field, static_cast<size_t>(length) + 1);
  return true;
}

// A whole number of the descriptor, read as "%d" reads it (blanks, a sign,
// digits) but held to the range of an int instead of overflowing; p moves
// behind it. False when no digit stands there.
bool ReadNumber(const char** p, int* value) {
  char* end = nullptr;
  const long v = std::strtol(*p, &end, 10);
  if (end == *p) return false;
  *value = (v > INT_MAX) ? INT_MAX : (v < INT_MIN) ? INT_MIN : static_cast<int>(v);
  *p = end;
  return true;
}

// "w.d" at text; false unless both numbers are there.
bool ReadWidthAndDigits(const char* text, int* width, int* digits) {
  const char* p = text;
  if (!ReadNumber(&p, width) || (*p != '.')) return false;
  p++;
  return ReadNumber(&p, digits);
}

bool ReadWidth(const char* text, int* width) { return ReadNumber(&text, width); }

}  // namespace

bool GetFixedFormatValAsStr(char* text, const char* format, double value) {
  if (format == nullptr || text == nullptr) return false;

  const size_t len = strlen(format);
  const char kind = static_cast<char>(toupper(static_cast<unsigned char>(format[0])));
  const bool hasPoint = (strchr(format, '.') != nullptr);
  // Large enough for any width the value text can hold; wider fields are refused.
  char field[TEXT_SIZE + 64];

  if (kind == 'E' || kind == 'D') {
    if (len <= 3 || !hasPoint) return false;
    int w = 0;
    int d = 0;
    if (!ReadWidthAndDigits(format + 1, &w, &d)) return false;
    const int s = (value < 0.0) ? 1 : 0;
    // Room for the leading digit, point, letter, exponent sign and up to three digits.
    if (w < d + s + 7) d = w - s - 7;
    if (d == -1) d = 0;
    if (d < -1) DoesNotFit(format, value);
    if (w >= TEXT_SIZE || d >= TEXT_SIZE) DoesNotFit(format, value);
    int n = snprintf(field, sizeof(field), "%*.*E", w, d, value);
    return StoreField(text, format, value, w, field, n);
  }

  if (kind == 'I') {
    if (len == 1) return false;
    int w = 0;
    if (!ReadWidth(format + 1, &w)) return false;
    if (w >= TEXT_SIZE) DoesNotFit(format, value);
    // Truncate toward zero without the undefined cast of an out-of-range double.
    const double t = trunc(value);
    if (!(t >= static_cast<double>(LLONG_MIN) && t < static_cast<double>(LLONG_MAX))) {
      DoesNotFit(format, value);
    }
    int n = snprintf(field, sizeof(field), "%*lld", w, static_cast<long long>(t));
    return StoreField(text, format, value, w, field, n);
  }

  if (kind == 'F') {
    if (len <= 3 || !hasPoint) return false;
    int w = 0;
    int d = 0;
    if (!ReadWidthAndDigits(format + 1, &w, &d)) return false;
    if (w >= TEXT_SIZE || d >= TEXT_SIZE) DoesNotFit(format, value);
    // A huge value prints hundreds of digits: measure before formatting into the field.
    int n = snprintf(nullptr, 0, "%*.*f", w, d, value);
    if (n < 0 || n > w) DoesNotFit(format, value);
    n = snprintf(field, sizeof(field), "%*.*f", w, d, value);
    return StoreField(text, format, value, w, field, n);
  }

  return false;
}

bool WriteFixedFormat(FILE* file, const char* format, double value) {
  if (file == nullptr) return false;
  const char* f = (format != nullptr) ? format : "";
  const char kind = static_cast<char>(toupper(static_cast<unsigned char>(f[0])));
  const bool wide = (strlen(f) > 3) && (strchr(f, '.') != nullptr);
  int width = 0;
  int digits = 0;
  if ((kind == 'E' || kind == 'D') && wide) {
    ReadWidthAndDigits(f + 1, &width, &digits);
    fprintf(file, "%*.*E", width, digits, value);
    return true;
  }
  if (kind == 'I') {
    if (f[1] == '\0') {
      fprintf(file, "%d", static_cast<int>(value));
      return false;
    }
    ReadWidth(f + 1, &width);
    fprintf(file, "%*d", width, static_cast<int>(value));
    return true;
  }
  if (kind == 'F') {
    if (wide) {
      ReadWidthAndDigits(f + 1, &width, &digits);
      fprintf(file, "%*.*f", width, digits, value);
      return true;
    }
    fprintf(file, "%f", value);
    return false;
  }
  fprintf(file, "%E", value);
  return false;
}
