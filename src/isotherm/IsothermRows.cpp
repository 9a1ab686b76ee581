/*
 * Turns one text row into doubles, column by column from left to right. NextWord cuts out a word,
 * ParseNumberWord classifies it, and Why tests its range; the first word that fails stops the row,
 * while the targets before it stay written.
 */
#include "isotherm/IsothermRows.h"

#include "core/NumberText.h"
#include "isotherm/IsothermText.h"

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The next word from *pos into word (empty at the end of the text).
void NextWord(const char** pos, char* word) {
  const char* p = *pos;
  while (IsBlank(*p)) p++;
  int n = 0;
  while (*p != '\0' && !IsBlank(*p) && *p != '\r' && *p != '\n') {
    // Characters beyond the limit are skipped, so the tail of an overlong word is not taken for
    // the next column.
    if (n < ISO_WORD_SIZE - 1) word[n++] = *p;
    p++;
  }
  word[n] = '\0';
  *pos = p;
}

const char* Why(IsoRange range, double value) {
  if (range == IsoRange::kAtLeastZero && !(value >= 0.0)) return "must be at least 0";
  if (range == IsoRange::kAboveZero && !(value > 0.0)) return "must be greater than 0";
  return nullptr;
}
}  // namespace

IsoRowRead ISO_ReadRow(const char* text, const std::vector<IsoColumn>& columns, int required) {
  IsoRowRead read;
  const char* pos = text;
  for (const IsoColumn& column : columns) {
    char word[ISO_WORD_SIZE];
    NextWord(&pos, word);
    double value = 0.0;
    const char* why = nullptr;
    switch (ParseNumberWord(word, &value)) {
      case WordStatus::kMissing:
        return read;
      case WordStatus::kMalformed:
        // With required 3, the row "1.5 x" returns numbers 1 and no refusal, so the caller must
        // compare numbers with what it needs.
        if (read.numbers < required) return read;
        why = "is not a number";
        break;
      case WordStatus::kNotFinite:
        why = "is not a finite number";
        break;
      case WordStatus::kOk:
        why = Why(column.range, value);
        break;
    }
    if (why != nullptr) {
      read.refusal = std::string(column.name) + " |" + word + "| " + why;
      return read;
    }
    *column.target = value;
    read.numbers++;
  }
  return read;
}
