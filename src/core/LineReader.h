// The shared reader of the main input file: one line buffer per process,
// keyword and section-marker search, data lines without comments and blank
// lines, and the extraction of words, column fields and file names.
#ifndef VORLANE_CORE_LINEREADER_H
#define VORLANE_CORE_LINEREADER_H

#include <cstddef>
#include <cstdio>
#include <functional>

#include "core/TextSize.h"

// Shared line buffer of the process and its size; a line returned by the
// line-finding functions points into it and stays valid until the next read.
extern char* gLine;
extern int gLineSize;

// Sizes gLine to twice the longest line of the file (it only grows); a null
// name frees the buffer.
void InitDataLine(const char* fileName);

// First non-comment line (no "#" in column 1) from the current position on that
// holds the token; returns a pointer to the token inside gLine. At end of file:
// closes the file and ends the run (MissingTokenFailure).
char* FindToken(FILE* file, const char* token, const char* fileName);
// Same search; true when found (gLine holds the line). At end of file the file
// is rewound and false is returned.
bool CheckToken(FILE* file, const char* token);
// Next line that, trimmed, is neither empty nor a comment ("#" first); the
// trimmed line is left in gLine (never shortened) and returned. At end of file:
// closes the file and ends the run (EndOfFileFailure).
char* GetNxtDataLine(FILE* file, const char* fileName);
// The line read last.
char* GetCurDataLine();

// How the end line of a section is told: it holds the end marker anywhere, or
// it begins with it.
enum class SectionEnd { kContains, kBeginsWith };
// Calls f with a copy of every data line of the section, from the first line
// holding begin up to its end line, searching the open file from its top.
// The end marker must stand behind begin before any line is handed on (else
// MissingTokenFailure ends the run). False, with nothing called and the file
// rewound, when begin is absent.
bool ForEachSectionLine(FILE* file, const char* fileName, const char* begin, const char* end,
                        SectionEnd mode, const std::function<void(char* line)>& f);
// The same on the named file, opened for the call (FileOpenFailure(where, ...)
// when it cannot be).
bool ForEachSectionLine(const char* fileName, const char* where, const char* begin, const char* end,
                        SectionEnd mode, const std::function<void(char* line)>& f);

// Word extraction. Each returns the position in text from which to continue,
// or -1 when the line ended with this item. The two-argument forms write into a
// buffer of TEXT_SIZE characters; the forms with a size write at most
// size - 1 characters and a terminator.
//
// Word up to the next blank or tab (leading blanks and tabs skipped).
int ExtractString(const char* text, char* word);
int ExtractString(const char* text, char* word, size_t size);
// Field up to the separator; returns the index just behind the separator.
int ExtractColString(const char* text, char* field, char separator);
int ExtractColString(const char* text, char* field, char separator, size_t size);
// File name up to a tab, CR, LF, semicolon or the end; blanks inside are kept,
// trailing blanks removed. Returns the index just behind the semicolon, also
// when blanks and tabs stand between the name and it; otherwise the index of
// the character that ended the name. A name that does not fit the buffer
// ends the run with a message, since a cut name would name another file.
int ExtractFileName(const char* text, char* name);
int ExtractFileName(const char* text, char* name, size_t size);

// After ExtractString while reading count items (item = index just read):
// returns position, 0 when the last item ended the line, otherwise logs
// "<caller> : Unexpected end of input" and ends the run on every process
// (input lines are read by every process at the same point).
int ValidateExtraction(int position, int item, int count, const char* caller);
// Same, but logs the error and returns -1 instead of ending the run.
int CheckExtraction(int position, int item, int count, const char* caller);

bool IsWhitespace(char c);
bool IsNumeric(char c);
// Longest line (line feed and end-of-file each count one) plus one; 0 when the
// file cannot be opened.
int GetMaxLineSizeInFile(const char* fileName);
// Longest line of the text plus one (the last line counts one more); 1 for "".
int GetMaxLineSizeInString(const char* text);

#endif
