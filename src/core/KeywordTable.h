// The keywords of an input section and what each sets. A line is matched
// against the keywords in the order they were added (case-sensitive
// substrings); the first keyword found takes the line, and a later line for
// the same keyword overrides an earlier one. Keywords that are looked up in
// the whole file instead each take the first line that holds them, in the
// order they were added.
//
// A keyword's value is the word behind the line's first word. A line without
// a number leaves a number as it was; a value that is not finite, or an
// integer outside the range of an int, ends the run on every process, naming
// the keyword and the value.
#ifndef VORLANE_CORE_KEYWORDTABLE_H
#define VORLANE_CORE_KEYWORDTABLE_H

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// How a choice's words are compared with the value.
enum class WordMatch { kContains, kEquals };

class KeywordTable {
 public:
  using Action = std::function<void(char* line)>;

  KeywordTable& Real(const char* keyword, double* target);
  KeywordTable& Int(const char* keyword, int* target);
  // The line sets target to value.
  KeywordTable& Set(const char* keyword, bool* target, bool value);
  // target is true when the lower-cased value begins with "yes".
  KeywordTable& YesNo(const char* keyword, bool* target);
  // The lower-cased value picks the setting of the first word it holds (or
  // equals); a value that names none sets otherwise, or leaves target as it
  // was without one.
  template <typename T>
  KeywordTable& Choice(const char* keyword, T* target, std::vector<std::pair<std::string, T>> words,
                       WordMatch match, std::optional<T> otherwise = std::nullopt) {
    return Call(keyword, [target, words, match, otherwise](char* line) {
      const std::string value = KeywordValue(line);
      for (const auto& w : words) {
        const bool hit = (match == WordMatch::kContains)
                             ? (value.find(w.first) != std::string::npos)
                             : (value == w.first);
        if (hit) {
          *target = w.second;
          return;
        }
      }
      if (otherwise) *target = *otherwise;
    });
  }
  // The line is handed to action as it is (it may change it).
  KeywordTable& Call(const char* keyword, Action action);

  // A line of a section: true when some keyword took it.
  bool Take(char* line) const;
  // Whole-file keywords: each keyword, in order, takes the first line of the
  // open file that holds it (comment lines aside); absent keywords change
  // nothing. The action may read the line through GetCurDataLine as well.
  void TakeEach(FILE* file) const;

  // The lower-cased word behind the first word of line ("" without one), cut
  // at TEXT_SIZE - 1 characters.
  static std::string KeywordValue(const char* line);

 private:
  struct Entry {
    std::string keyword;
    Action action;
  };
  std::vector<Entry> m_Entries;
};

// The text behind the first blank-separated word of line (where a keyword's
// value stands), or the end of the line.
const char* TextAfterFirstWord(const char* line);

#endif
