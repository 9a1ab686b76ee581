// Pieces the database converters share: the words of a conversion line and
// the chain the section's lines build.
#ifndef VORLANE_MODEL_CONVERTERCHAIN_H
#define VORLANE_MODEL_CONVERTERCHAIN_H

#include <memory>

#include "core/DatabaseABC.h"
#include "core/Exception.h"

// The next word of *p into word (TEXT_SIZE characters); *p moves behind it
// (to the end of the text when the word ended the line).
void NextConversionWord(const char** p, char* word);
// The line's name word, kept as the read or the write name as the operation
// says (both TEXT_SIZE characters).
void StoreConversionName(const char* operation, const char* name, char* readName, char* writeName);
// Appends converter to the chain that starts at *next.
void AppendConverter(DatabaseABC** next, DatabaseABC* converter);

// ReadFromFile of a converter type: head takes the first line of the kind,
// every further line a new converter appended to its chain.
template <class Converter>
bool ReadConverterChain(Converter* head, const char* kind, const char* where) {
  ReadConversionLines(kind, where, [head](const char* rest) {
    if (head->IsEmpty()) {
      head->Initialize(rest);
      return;
    }
    auto converter = std::make_unique<Converter>();
    converter->Initialize(rest);
    head->InsertDbase(converter.release());
  });
  return !head->IsEmpty();
}

#endif
