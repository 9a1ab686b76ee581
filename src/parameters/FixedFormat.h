#ifndef VORLANE_PARAMETERS_FIXEDFORMAT_H
#define VORLANE_PARAMETERS_FIXEDFORMAT_H

#include <cstdio>

// Value text in a Fortran-style edit descriptor (Ew.d, Dw.d, Fw.d, Iw) for model input files
// that expect numbers in fixed columns.
// Returns true when the descriptor applied and text (320 characters) holds the value text;
// false when the caller is to write the free format instead. A value that cannot fit its
// field ends the run with error 27.
bool GetFixedFormatValAsStr(char* text, const char* format, double value);

// Prints the value straight to file by the descriptor (Ew.d, Dw.d, Fw.d, Iw), without the
// field checks of GetFixedFormatValAsStr. Returns true when the descriptor applied; false
// (with a free format printed) otherwise, and false with nothing printed without a file.
bool WriteFixedFormat(FILE* file, const char* format, double value);

#endif  // VORLANE_PARAMETERS_FIXEDFORMAT_H
