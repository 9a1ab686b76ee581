// Reading "IsothermIn.txt": its size, its comment-free text and its lines,
// through one line buffer per process shared by every isotherm reader.
#ifndef VORLANE_ISOTHERM_ISOTHERMTEXT_H
#define VORLANE_ISOTHERM_ISOTHERMTEXT_H

#include <string>
#include <vector>

#include "core/TextSize.h"

extern "C" {
// Characters in the file, after sizing the line buffer to twice its longest
// line; 0 when the file is empty or cannot be opened (the latter is printed).
// A null path releases the line buffer and returns 0.
int ISO_GetFileSize(const char* path);
// Reads the first count characters of the file into text (count + 1
// characters) with every "#" comment dropped, and ends it with a NUL.
void ISO_FileToStr(const char* path, char* text, int count);
// Copies the line at pos into the line buffer (stored through line when line
// is not null) and returns where the next line starts; at the end of the text
// an empty line and pos itself.
const char* ISO_GetLine(const char* pos, char** line);
}

// The file of the built-in models and the markers of its row sections (the
// catalogue of sections takes them from here).
constexpr const char* ISO_IN_FILE = "IsothermIn.txt";
constexpr const char* ISO_BEGIN_CONCENTRATIONS = "BeginConcentrations";
constexpr const char* ISO_END_CONCENTRATIONS = "EndConcentrations";
constexpr const char* ISO_BEGIN_CONSTANTS = "BeginExperimentalConstants";
constexpr const char* ISO_END_CONSTANTS = "EndExperimentalConstants";

// Words read from the isotherm text are cut at TEXT_SIZE - 1 characters
// (the "%319s" of their formats).
constexpr int ISO_WORD_SIZE = TEXT_SIZE;

// The model word of the entry running now without its "()" ("Isotherm",
// "Kinniburgh", ...): the label of the entry's failures.
void ISO_SetEntry(const char* label);
const char* ISO_GetEntry();

// The comment-free text of the file; empty when it is empty or missing.
std::vector<char> ISO_ReadText(const char* path);

// Position of the first line after the one holding the first occurrence of
// marker, or null when the text lacks marker.
const char* ISO_AfterMarkerLine(const char* text, const char* marker);

// The number of lines from pos up to, not including, the first line that is
// exactly end (every line to the end of the text when none is).
int ISO_CountLines(const char* pos, const char* end);

// Each marker that the text lacks, on a line of its own; empty when none is
// missing.
std::string ISO_MissingMarkers(const char* text, const std::vector<std::string>& markers);

#endif
