#include "core/StringUtility.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/TextSize.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Removes trailing whitespace; returns the new length.
size_t TrimTrailing(char* text, size_t len) {
  while (len > 0 && IsSpace(text[len - 1])) text[--len] = '\0';
  return len;
}

// Shifts the text left over its leading whitespace.
void TrimLeading(char* text, size_t len) {
  size_t start = 0;
  while (start < len && IsSpace(text[start])) start++;
  if (start > 0) std::memmove(text, text + start, len - start + 1);
}

}  // namespace

void MyTrim(char* text) {
  if (text == nullptr || text[0] == '\0') return;
  size_t len = TrimTrailing(text, std::strlen(text));
  if (len == 0 || !IsSpace(text[0])) return;
  // A text that begins with whitespace is trimmed through the 320-character
  // working copy of the reversal, so only its first 320 characters survive.
  if (len > static_cast<size_t>(TEXT_SIZE)) {
    len = TEXT_SIZE;
    text[len] = '\0';
    len = TrimTrailing(text, len);
  }
  TrimLeading(text, len);
}

void MyTrimFull(char* text) {
  if (text == nullptr || text[0] == '\0') return;
  size_t len = TrimTrailing(text, std::strlen(text));
  TrimLeading(text, len);
}

void MyStrLwr(char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; text++) {
    *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
  }
}

void MyStrRev(char* text) {
  if (text == nullptr) return;
  size_t n = std::strlen(text);
  if (n > static_cast<size_t>(TEXT_SIZE)) n = TEXT_SIZE;
  text[n] = '\0';
  for (size_t i = 0, j = n; i + 1 < j; i++, j--) {
    char c = text[i];
    text[i] = text[j - 1];
    text[j - 1] = c;
  }
}

int MyStrOccur(const char* text, const char* pattern) {
  if (text == nullptr || pattern == nullptr || pattern[0] == '\0') return 0;
  size_t p = std::strlen(pattern);
  int count = 0;
  for (const char* at = std::strstr(text, pattern); at != nullptr;
       at = std::strstr(at + p, pattern)) {
    count++;
  }
  return count;
}

int MyStrRep(char* text, const char* pattern, const char* replacement) {
  if (text == nullptr || pattern == nullptr || replacement == nullptr) return 0;
  if (pattern[0] == '\0') return 0;
  // Identical replacement: the search from the start would never end.
  if (std::strcmp(pattern, replacement) == 0) return 0;
  size_t p = std::strlen(pattern);
  size_t r = std::strlen(replacement);
  int count = 0;

  if (r > p) {
    // Each occurrence the text holds now is replaced once; a replacement that
    // contains the pattern is not searched again.
    std::string out;
    const char* from = text;
    for (const char* at = std::strstr(from, pattern); at != nullptr;
         at = std::strstr(from, pattern)) {
      out.append(from, at - from);
      out.append(replacement, r);
      from = at + p;
      count++;
    }
    if (count == 0) return 0;
    out.append(from);
    std::memcpy(text, out.c_str(), out.size() + 1);
    return count;
  }

  // Equal or shorter replacement: search again from the start after each one,
  // so that occurrences formed by a replacement and its neighbours go too.
  for (char* at = std::strstr(text, pattern); at != nullptr; at = std::strstr(text, pattern)) {
    std::memcpy(at, replacement, r);
    if (r < p) std::memmove(at + r, at + p, std::strlen(at + p) + 1);
    count++;
  }
  return count;
}

int MyStrRep(char* text, const char* pattern, const char* replacement, size_t capacity) {
  if (text == nullptr || pattern == nullptr || replacement == nullptr) return 0;
  size_t p = std::strlen(pattern);
  size_t r = std::strlen(replacement);
  if (r > p) {
    size_t grown = std::strlen(text) + static_cast<size_t>(MyStrOccur(text, pattern)) * (r - p);
    if (grown + 1 > capacity) return -1;
  }
  return MyStrRep(text, pattern, replacement);
}

void MyStrDiff(char* first, char* second) {
  if (first == nullptr || second == nullptr) return;
  if (std::strcmp(first, second) == 0) {
    first[0] = '\0';
    second[0] = '\0';
    return;
  }
  size_t len1 = std::strlen(first);
  size_t len2 = std::strlen(second);
  size_t shorter = len1 < len2 ? len1 : len2;

  size_t i = 0;
  while (i < shorter && first[i] == second[i]) {
    first[i] = ' ';
    second[i] = ' ';
    i++;
  }

  if (len1 > i && len2 > i) {
    size_t a = len1 - 1;
    size_t b = len2 - 1;
    // Position i is blanked only when the walk starts on it.
    while (first[a] == second[b]) {
      first[a] = ' ';
      second[b] = ' ';
      if (a == i || b == i) break;
      a--;
      b--;
      if (a == i || b == i) break;
    }
  }
  MyTrim(first);
  MyTrim(second);
}

void MyStrProtect(char* text, const char* name) {
  if (text == nullptr || name == nullptr || name[0] == '\0') return;
  if (std::strstr(text, name) == nullptr) return;
  std::string framed = "_" + std::string(name) + "_";
  MyStrRep(text, name, framed.c_str());
}

bool MyStrProtect(char* text, const char* name, size_t capacity) {
  if (text == nullptr || name == nullptr || name[0] == '\0') return true;
  if (std::strstr(text, name) == nullptr) return true;
  std::string framed = "_" + std::string(name) + "_";
  return MyStrRep(text, name, framed.c_str(), capacity) >= 0;
}

void MyStrUnProtect(char* text, const char* name) {
  if (text == nullptr || name == nullptr || name[0] == '\0') return;
  std::string framed = "_" + std::string(name) + "_";
  MyStrRep(text, framed.c_str(), name);
}

int CompDbl(const void* a, const void* b) {
  double x = *static_cast<const double*>(a);
  double y = *static_cast<const double*>(b);
  if (x < y) return -1;
  if (x > y) return 1;
  return 0;
}
