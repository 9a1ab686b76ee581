// Small in-place text operations shared by the input readers, the template
// substitution and the value extraction. None of them allocates memory that
// outlives the call; all work on terminated texts owned by the caller.
#ifndef VORLANE_CORE_STRINGUTILITY_H
#define VORLANE_CORE_STRINGUTILITY_H

#include <cstddef>

// Removes leading and trailing whitespace (blank, tab, CR, LF) in place. A text
// that begins with whitespace keeps at most what stood in its first 320
// characters; a text that does not begin with whitespace keeps its length.
void MyTrim(char* text);
// Same as MyTrim but never shortens the text beyond removing the whitespace.
void MyTrimFull(char* text);
// Lower-cases in place (C locale).
void MyStrLwr(char* text);
// Reverses in place; a text longer than 320 characters is first cut to 320.
void MyStrRev(char* text);
// Number of non-overlapping occurrences, scanning from the left; 0 for an
// empty pattern.
int MyStrOccur(const char* text, const char* pattern);
// Replaces occurrences in place and returns how many were replaced. A longer
// replacement grows the text: the caller's buffer must hold the result.
int MyStrRep(char* text, const char* pattern, const char* replacement);
// As above, for a buffer of the given capacity (terminator included): when the
// result would not fit, the text is left unchanged and -1 is returned.
int MyStrRep(char* text, const char* pattern, const char* replacement, size_t capacity);
// Reduces both texts to the middle part in which they differ (trimmed).
void MyStrDiff(char* first, char* second);
// Frames every occurrence of name in underscores ("_name_"); the caller's
// buffer must hold the grown text.
void MyStrProtect(char* text, const char* name);
// As above, for a buffer of the given capacity: returns false and leaves the
// text unchanged when the framed text would not fit.
bool MyStrProtect(char* text, const char* name, size_t capacity);
// Replaces every framed occurrence "_name_" by the bare name.
void MyStrUnProtect(char* text, const char* name);
// qsort comparison of two doubles for an ascending sort: -1, 1 or 0.
int CompDbl(const void* a, const void* b);

#endif
