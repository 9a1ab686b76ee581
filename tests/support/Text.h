// Small text helpers every test uses: lines of a text, occurrences of a part,
// whole files, what a writer prints, notes a child hands to its parent.
#ifndef VORLANE_TESTS_SUPPORT_TEXT_H
#define VORLANE_TESTS_SUPPORT_TEXT_H

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace vortest {

// The lines of text, without their line feeds.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// How often part occurs in text, overlapping occurrences included.
inline int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// The whole file at path; empty when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What write prints into a file.
inline std::string WrittenBy(const std::function<void(FILE*)>& write) {
  FILE* f = std::tmpfile();
  if (f == nullptr) return "<no temporary file>";
  write(f);
  std::rewind(f);
  std::string text;
  for (int c; (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(f);
  return text;
}

// Appends a line to a file of the current folder: how a child process hands
// what it saw to the parent.
inline void Note(const std::string& text, const char* file = "notes.txt") {
  FILE* f = std::fopen(file, "a");
  if (f == nullptr) return;
  std::fprintf(f, "%s\n", text.c_str());
  std::fclose(f);
}

}  // namespace vortest

#endif
