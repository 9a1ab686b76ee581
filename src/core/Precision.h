#ifndef VORLANE_CORE_PRECISION_H
#define VORLANE_CORE_PRECISION_H

#include <cstdio>

// Numbers that reach the model and the evaluation records, in scientific notation with the
// registered model's digits of precision after the point.

// Formats the value into the caller's 320-character buffer; returns the number of characters.
int GetPreciseValAsStr(char* text, double value);
// Prints the value to the open file; returns the number of characters written.
int WritePreciseNumber(FILE* file, double value);

#endif  // VORLANE_CORE_PRECISION_H
