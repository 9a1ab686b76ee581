// The numbers of the rows of the isotherm files ("IsothermIn.txt" and
// "SorpixIn.txt"): each column says what it may hold, and a row that holds
// something else is refused with its column and the value as written.
#ifndef VORLANE_ISOTHERM_ISOTHERMROWS_H
#define VORLANE_ISOTHERM_ISOTHERMROWS_H

#include <string>
#include <vector>

enum class IsoRange {
  kAnyValue,     // every finite number
  kAtLeastZero,  // concentrations, masses, weights
  kAboveZero,    // what divides
};

struct IsoColumn {
  const char* name;  // as the messages name it ("concentration", ...)
  IsoRange range;
  double* target;  // set only when the column's number is taken
};

struct IsoRowRead {
  // The columns read, from the first, up to the first word that is missing
  // or no number.
  int numbers = 0;
  // "<column> |<word>| <why>" when the row is refused, else empty.
  std::string refusal;
};

// Reads the blank-separated words of text into the columns in order; words
// after the last column are not read. A word that is no number ends the
// reading, and is refused from column `required` on, where nothing asks for
// a row that short. A number that is not finite or lies outside its column's
// range is refused wherever it stands.
IsoRowRead ISO_ReadRow(const char* text, const std::vector<IsoColumn>& columns, int required);

#endif
