// The keywords of an input section and what each sets. A line is matched
// against the keywords in the order they were added (case-sensitive
// substrings); the first keyword found takes the line, and a later line for
// the same keyword overrides an earlier one. Numbers are read from the word
// behind the line's first word; a line without a number leaves its value as
// it was, and a value that is not finite or an integer outside the range of
// an int ends the run on every process, naming the keyword and the value.
#ifndef VORLANE_CORE_KEYWORDTABLE_H
#define VORLANE_CORE_KEYWORDTABLE_H

#include <functional>
#include <string>
#include <vector>

class KeywordTable {
 public:
  using Action = std::function<void(char* line)>;

  KeywordTable& Real(const char* keyword, double* target);
  KeywordTable& Int(const char* keyword, int* target);
  // The line sets target to value.
  KeywordTable& Set(const char* keyword, bool* target, bool value);
  // The line is handed to action as it is (it may change it).
  KeywordTable& Call(const char* keyword, Action action);

  // True when some keyword took the line.
  bool Take(char* line) const;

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
