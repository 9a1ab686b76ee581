/*
 * Loads a text file without its comments and hands it out line by line. ISO_ReadText measures the
 * file, which also sizes the shared line buffer, and then copies it. The marker and counting
 * functions walk that text through ISO_GetLine, so each line they fetch overwrites the one before.
 */
#include "isotherm/IsothermText.h"

#include <cstdio>
#include <cstring>

#include "core/Exception.h"

namespace {
std::vector<char> gIsoLine;
int gIsoLineSize = 0;
std::string gEntry = "Isotherm";

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }
}  // namespace

int ISO_GetFileSize(const char* path) {
  if (path == nullptr) {
    // Swapping with an empty vector gives the memory back, which clear() need not do.
    std::vector<char>().swap(gIsoLine);
    gIsoLineSize = 0;
    return 0;
  }
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    std::printf("Couldn't open file |%s|\n", path);
    return 0;
  }
  int count = 0;
  int length = 0;
  int longest = 0;
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    count++;
    length++;
    if (c == '\n') {
      if (length > longest) longest = length;
      length = 0;
    }
  }
  // A line's length includes its line break. For "ab\nc" the longest is 3, so the buffer gets 6
  // characters; it only grows, and a smaller file leaves it alone.
  std::fclose(file);
  // The last line counts one more than its characters.
  if (length + 1 > longest) longest = length + 1;
  if (2 * longest > gIsoLineSize) {
    gIsoLineSize = 2 * longest;
    gIsoLine.assign(static_cast<size_t>(gIsoLineSize), '\0');
    // The exit routine frees the buffer through this.
    SetIsothermBufferCleanup([] { ISO_GetFileSize(nullptr); });
  }
  return count;
}

void ISO_FileToStr(const char* path, char* text, int count) {
  text[0] = '\0';
  FILE* file = std::fopen(path, "r");
  if (file == nullptr) {
    std::printf("Couldn't open file |%s|\n", path);
    return;
  }
  int out = 0;
  bool dropping = false;
  for (int i = 0; i < count; i++) {
    const int c = std::fgetc(file);
    if (c == EOF) break;
    if (c == '#') {
      dropping = true;
    } else if (IsLineEnd(static_cast<char>(c))) {
      // The line break after a comment is kept, so the next line does not join this one.
      dropping = false;
      text[out++] = static_cast<char>(c);
    } else if (!dropping) {
      text[out++] = static_cast<char>(c);
    }
  }
  text[out] = '\0';
  std::fclose(file);
}

const char* ISO_GetLine(const char* pos, char** line) {
  size_t len = 0;
  while (pos[len] != '\0' && !IsLineEnd(pos[len])) len++;
  // A text that was not sized through ISO_GetFileSize still gets its line whole.
  if (len + 1 > gIsoLine.size()) {
    // Growing can move the buffer, so a line pointer from an earlier call must not be used after
    // this one.
    gIsoLine.resize(len + 1);
    gIsoLineSize = static_cast<int>(gIsoLine.size());
  }
  std::memcpy(gIsoLine.data(), pos, len);
  gIsoLine[len] = '\0';
  if (line != nullptr) *line = gIsoLine.data();
  const char* next = pos + len;
  while (IsLineEnd(*next)) next++;
  // Skipping the whole run treats "\r\n" as one break and passes over empty lines, including those
  // left by whole-line comments.
  return next;
}

// A null label becomes empty text, since a std::string cannot be assigned from null.
void ISO_SetEntry(const char* label) { gEntry = (label != nullptr) ? label : ""; }

const char* ISO_GetEntry() { return gEntry.c_str(); }

std::vector<char> ISO_ReadText(const char* path) {
  const int size = ISO_GetFileSize(path);
  if (size <= 0) return {};
  std::vector<char> text(static_cast<size_t>(size) + 1, '\0');
  ISO_FileToStr(path, text.data(), size);
  return text;
}

const char* ISO_AfterMarkerLine(const char* text, const char* marker) {
  const char* at = std::strstr(text, marker);
  if (at == nullptr) return nullptr;
  // Starts at the marker itself, so the rest of its line is dropped with it.
  return ISO_GetLine(at, nullptr);
}

int ISO_CountLines(const char* pos, const char* end) {
  int count = 0;
  while (*pos != '\0') {
    char* line = nullptr;
    pos = ISO_GetLine(pos, &line);
    // The whole line must match, so an end marker followed by a blank is counted as a row.
    if (std::strcmp(line, end) == 0) break;
    count++;
  }
  return count;
}

std::string ISO_MissingMarkers(const char* text, const std::vector<std::string>& markers) {
  std::string missing;
  for (const std::string& m : markers) {
    if (std::strstr(text, m.c_str()) == nullptr) missing += m + "\n";
  }
  return missing;
}
