/*
 * Splits conversion lines into words, files the name under the operation's direction, and links
 * converters into a chain.
 */
#include "model/ConverterChain.h"

#include <cstdio>
#include <cstring>

#include "core/LineReader.h"
#include "core/TextSize.h"

void NextConversionWord(const char** p, char* word) {
  const int next = ExtractString(*p, word, TEXT_SIZE);
  *p = (next < 0) ? *p + std::strlen(*p) : *p + next;
}

void StoreConversionName(const char* operation, const char* name, char* readName, char* writeName) {
  // Only the prefix counts, and an operation with neither prefix leaves both names untouched.
  if (std::strncmp(operation, "Read", 4) == 0) {
    std::snprintf(readName, TEXT_SIZE, "%s", name);
  } else if (std::strncmp(operation, "Write", 5) == 0) {
    std::snprintf(writeName, TEXT_SIZE, "%s", name);
  }
}

void AppendConverter(DatabaseABC** next, DatabaseABC* converter) {
  if (*next == nullptr)
    *next = converter;
  else
    (*next)->InsertDbase(converter);
}
