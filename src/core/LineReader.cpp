/*
 * Reads input files line by line into one shared buffer and cuts the lines into words, columns and
 * file names. InitDataLine sizes the buffer for a file; without it the first read allocates
 * TEXT_SIZE characters. The pointers that the searching and reading functions return lead into
 * this buffer, so the next read overwrites their text and a resize invalidates them. The word and
 * column cutters return the position to go on from, or -1 when the text ended, which
 * ValidateExtraction and CheckExtraction then judge.
 */
#include "core/LineReader.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Exception.h"
#include "core/StringUtility.h"
#include "core/TextSize.h"

char* gLine = nullptr;
int gLineSize = 0;

namespace {

void EnsureLineBuffer() {
  // fgets needs room for one character and the terminator, hence the minimum of 2.
  if (gLine != nullptr && gLineSize >= 2) return;
  std::free(gLine);
  gLine = static_cast<char*>(std::malloc(TEXT_SIZE));
  MemCheck(gLine, __LINE__, __FILE__);
  gLineSize = TEXT_SIZE;
}

// Reads the next line (or piece of an over-long line) into gLine; false when
// no line is left.
bool ReadLine(FILE* file) { return std::fgets(gLine, gLineSize, file) != nullptr; }

// Finds the first non-comment line holding the token; leaves it in gLine.
char* SearchToken(FILE* file, const char* token) {
  EnsureLineBuffer();
  gLine[0] = '\0';
  while (ReadLine(file)) {
    // Only a '#' in the first column makes a comment here, as the line has not been trimmed.
    if (gLine[0] == '#') continue;
    char* at = std::strstr(gLine, token);
    if (at != nullptr) return at;
  }
  return nullptr;
}

}  // namespace

// Grows the buffer to suit the named file and never shrinks it; a null name frees it. If the file
// can't be opened, the buffer stays as it was.
void InitDataLine(const char* fileName) {
  if (fileName == nullptr) {
    std::free(gLine);
    gLine = nullptr;
    gLineSize = 0;
    return;
  }
  FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) {
    std::printf("InitDataLine() : Couldn't open file |%s|\n", fileName);
    return;
  }
  int longest = 0;
  int count = 0;
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    count++;
    if (c == '\n') {
      if (count > longest) longest = count;
      count = 0;
    }
  }
  count++;  // the end of the file ends the last line
  if (count > longest) longest = count;
  std::fclose(file);

  // The count includes the newline: "ab\ncde" gives 3 and then 3 + 1 = 4, so 8 characters are
  // wanted. An empty file gives 1 and wants 2, the least that EnsureLineBuffer accepts.
  int wanted = 2 * longest;
  if (gLineSize >= wanted) return;
  std::free(gLine);
  gLine = static_cast<char*>(std::malloc(static_cast<size_t>(wanted)));
  MemCheck(gLine, __LINE__, __FILE__);
  gLine[0] = '\0';
  gLineSize = wanted;
}

char* FindToken(FILE* file, const char* token, const char* fileName) {
  char* at = SearchToken(file, token);
  if (at != nullptr) return at;
  // The failure routine does not return, so the file is closed here first.
  std::fclose(file);
  MissingTokenFailure(token, fileName);
}

bool CheckToken(FILE* file, const char* token) {
  if (SearchToken(file, token) != nullptr) return true;
  // A failed search leaves the file at its start, a successful one just behind the line found.
  std::rewind(file);
  return false;
}

char* GetNxtDataLine(FILE* file, const char* fileName) {
  EnsureLineBuffer();
  gLine[0] = '\0';
  while (ReadLine(file)) {
    // Full-length trim: long value and file lists must survive whole.
    MyTrimFull(gLine);
    if (gLine[0] == '\0' || gLine[0] == '#') continue;
    return gLine;
  }
  std::fclose(file);
  EndOfFileFailure("GetNxtDataLine", fileName);
}

char* GetCurDataLine() { return gLine; }

int ExtractString(const char* text, char* word) { return ExtractString(text, word, TEXT_SIZE); }

// "ab cd" gives "ab" and 2, the index of the blank. "cd" gives -1 because the text ends with the
// word, while "cd " still gives 2. Blank text gives an empty word and -1.
int ExtractString(const char* text, char* word, size_t size) {
  size_t kept = 0;
  int i = 0;
  while (text[i] == ' ' || text[i] == '\t') i++;
  int result = -1;
  for (;; i++) {
    char c = text[i];
    if (c == ' ' || c == '\t') {
      result = i;
      break;
    }
    if (c == '\0' || c == '\n' || c == '\r') break;
    // A word longer than the buffer is cut; the scan still finds its end.
    if (kept + 1 < size) word[kept++] = c;
  }
  if (size > 0) word[kept] = '\0';
  return result;
}

int ExtractColString(const char* text, char* field, char separator) {
  return ExtractColString(text, field, separator, TEXT_SIZE);
}

// Returns the index behind the separator: "a,b" with ',' gives "a" and 2. Blanks stay in the
// field, and two separators in a row give an empty field.
int ExtractColString(const char* text, char* field, char separator, size_t size) {
  size_t kept = 0;
  int result = -1;
  for (int i = 0;; i++) {
    char c = text[i];
    // The second test keeps a '\0' separator from yielding a position beyond the terminator.
    if (c == separator && c != '\0') {
      result = i + 1;
      break;
    }
    if (c == '\0' || c == '\n' || c == '\r') break;
    if (kept + 1 < size) field[kept++] = c;
  }
  if (size > 0) field[kept] = '\0';
  return result;
}

int ExtractFileName(const char* text, char* name) { return ExtractFileName(text, name, TEXT_SIZE); }

// Blanks inside a name are kept, those around it dropped: " my file.txt ; next" gives "my
// file.txt" and 14, the index behind the ';'. The result is never -1; at the end of the text it is
// the index of the terminator, and text without a name gives an empty one.
int ExtractFileName(const char* text, char* name, size_t size) {
  int i = 0;
  while (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n' ||
         text[i] == ';') {
    i++;
  }
  int start = i;
  while (text[i] != '\0' && text[i] != '\t' && text[i] != '\r' && text[i] != '\n' &&
         text[i] != ';') {
    i++;
  }
  int end = i;
  while (end > start && text[end - 1] == ' ') end--;
  size_t length = static_cast<size_t>(end - start);
  if (length + 1 > size) {
    // A cut name would silently name another file.
    LogErrorF(ERR_PARSE, "ExtractFileName() : file name longer than %d characters: %.*s...",
              static_cast<int>(size > 0 ? size - 1 : 0), 60, text + start);
    ExitProgram(1);
  }
  std::memcpy(name, text + start, length);
  name[length] = '\0';
  if (text[i] == ';') return i + 1;
  // A name that ends at a tab may still have its ";" after more blanks.
  int after = i;
  while (text[after] == ' ' || text[after] == '\t') after++;
  return text[after] == ';' ? after + 1 : i;
}

// A position of -1 is acceptable for the last item only, counted from 0: with count 3, item 2
// gives 0 and item 1 ends the run.
int ValidateExtraction(int position, int item, int count, const char* caller) {
  if (position != -1) return position;
  if (item == count - 1) return 0;
  // Input lines are read by every process at the same point.
  FatalAllF(ERR_FILE_IO, "%s : Unexpected end of input", caller);
}

// Applies the same rule but logs and returns -1, so the caller must test the result before using
// it as an offset.
int CheckExtraction(int position, int item, int count, const char* caller) {
  if (position != -1) return position;
  if (item == count - 1) return 0;
  LogErrorF(ERR_FILE_IO, "%s : Unexpected end of input", caller);
  return -1;
}

bool IsWhitespace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Tests one character, not a number: a lone 'e' or '-' passes too.
bool IsNumeric(char c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e';
}

int GetMaxLineSizeInFile(const char* fileName) {
  FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) return 0;
  int longest = 0;
  int count = 0;
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    count++;
    // fgetc returns the byte 0xFF as 255, distinct from EOF, and it ends a line here as a newline
    // does.
    if (c == '\n' || c == 255) {
      if (count > longest) longest = count;
      count = 0;
    }
  }
  count++;
  if (count > longest) longest = count;
  std::fclose(file);
  // Adds room for the terminator: a file holding "abc\n" gives 4 + 1 = 5. A file that can't be
  // opened gives 0.
  return longest + 1;
}

// Newlines inside the text are not counted, but the last line gets one extra: "abc\nde" gives 3
// and 2 + 1 = 3, so the result is 4.
int GetMaxLineSizeInString(const char* text) {
  if (text == nullptr || text[0] == '\0') return 1;
  int longest = 0;
  int count = 0;
  for (const char* p = text; *p != '\0'; p++) {
    if (*p == '\n') {
      if (count > longest) longest = count;
      count = 0;
    } else {
      count++;
    }
  }
  count++;
  if (count > longest) longest = count;
  return longest + 1;
}

bool ForEachSectionLine(FILE* file, const char* fileName, const char* begin, const char* end,
                        SectionEnd mode, const std::function<void(char* line)>& f) {
  std::rewind(file);
  if (!CheckToken(file, begin)) return false;
  // The end marker must follow on a later line than the begin marker. Looking for it first ends
  // the run before f has acted on part of an unclosed section.
  FindToken(file, end, fileName);
  std::rewind(file);
  FindToken(file, begin, fileName);
  const size_t endLength = std::strlen(end);
  for (char* line = GetNxtDataLine(file, fileName);; line = GetNxtDataLine(file, fileName)) {
    // With kContains a data line that merely mentions the end marker closes the section; the other
    // mode requires the line to begin with it. If f reads further lines, it must leave the end
    // line to this loop.
    const bool atEnd = (mode == SectionEnd::kContains) ? (std::strstr(line, end) != nullptr)
                                                       : (std::strncmp(line, end, endLength) == 0);
    if (atEnd) break;
    // A copy, so that f may read further lines or change the text.
    std::string copy(line);
    f(&copy[0]);
  }
  return true;
}

bool ForEachSectionLine(const char* fileName, const char* where, const char* begin, const char* end,
                        SectionEnd mode, const std::function<void(char* line)>& f) {
  FILE* file = std::fopen(fileName, "r");
  // FileOpenFailure does not return, so file is valid from here on.
  if (file == nullptr) FileOpenFailure(where, fileName);
  const bool found = ForEachSectionLine(file, fileName, begin, end, mode, f);
  std::fclose(file);
  return found;
}
