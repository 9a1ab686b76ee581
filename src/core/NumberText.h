// Numbers read from the input file. A number is read from the start of the
// text the way the C library reads it ("12abc" is 12, "5.7" as an integer is
// 5), but a value that is not finite (nan, inf, 1e999, also as an integer) or
// an integer outside the range of an int is told apart from a good one, so
// that the readers can refuse it instead of passing it on. Settings read a
// whole word instead (ParseNumberWord), so that "12abc" is no number there.
#ifndef VORLANE_CORE_NUMBERTEXT_H
#define VORLANE_CORE_NUMBERTEXT_H

enum class NumberStatus {
  kNone,        // the text does not start with a number; the value is unchanged
  kOk,          // the value is set
  kNotFinite,   // nan, inf or beyond the range of a double; the value is unchanged
  kOutOfRange,  // an integer outside the range of an int; the value is unchanged
};

NumberStatus ParseReal(const char* text, double* value);
NumberStatus ParseInt(const char* text, int* value);

enum class WordStatus {
  kMissing,    // no word at all
  kMalformed,  // a word that is not a number as a whole
  kNotFinite,  // nan, inf or beyond the range of a double
  kOk,
};
// The first blank-separated word of text as a whole number text; value is set
// only with kOk.
WordStatus ParseNumberWord(const char* text, double* value);

// The first blank-separated word of text (empty when there is none), for
// messages that quote the value.
const char* FirstWordOf(const char* text, char* word, int size);

// A real number of the input file, or fallback when the text holds none; a
// value that is not finite ends the run on every process with one line that
// names what is read (subject) and the value. Every process must read it.
double InputReal(const char* text, double fallback, const char* subject);
// An integer of the input file, or fallback when the text holds none; one
// outside the range of an int ends the run as InputReal does.
int InputInt(const char* text, int fallback, const char* subject);

// A number column of a row, read as a whole word: one that is missing, is no
// number, is not finite or (WordInt) is not a whole number within the range
// of an int ends the run on every process with "<subject>: |<word>| <why>"
// ("<subject>: no value" for a missing word). Every process must read it.
double WordReal(const char* word, const char* subject);
int WordInt(const char* word, const char* subject);
// Ends the run as those do, for a value outside what the column can mean
// (why: "must be at least 1", ...).
[[noreturn]] void RefuseWord(const char* word, const char* subject, const char* why);

#endif
