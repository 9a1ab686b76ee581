// The keywords of an input section and what each sets: the one reader of
// every section's settings. A line is matched against the keywords in the
// order they were added (case-sensitive substrings); the first keyword found
// takes the line, and a later line for the same keyword overrides an earlier
// one. Keywords that are looked up in the whole file instead each take the
// first line that holds them, in the order they were added.
//
// A keyword's value is the word behind the line's first word. A number
// setting carries its default (the target's value when the entry is added, or
// the one given) and the range it may take, next to its keyword:
//
//   table.Int("MaxIterations", &m_MaxIter, 100).AtLeast(1)
//        .Real("PerturbationValue", &m_rVal, 0.2).Between(0.0, 1.0);
//
// A value that is missing, not a number, not finite, not a whole number where
// one is needed, or outside the range ends the run on every process with one
// line naming the keyword and the value; an entry with OrDefault keeps its
// default instead, with one message naming both. Every process reads the
// input file at the same point, so the refusal is collective.
#ifndef VORLANE_CORE_KEYWORDTABLE_H
#define VORLANE_CORE_KEYWORDTABLE_H

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/LineReader.h"

// The begin and end markers of a section: the usual pair first, then the other
// names its reader also takes, in the order it tries them.
using SectionMarkers = std::vector<std::pair<std::string, std::string>>;

// How a choice's words are compared with the value.
enum class WordMatch { kContains, kEquals };

// What a table makes of one line, told without acting on it (Check).
struct KeywordVerdict {
  enum Kind {
    kUnknown,    // no keyword takes the line
    kTaken,      // the value is accepted as it stands
    kDefaulted,  // the default is kept, with the message
    kRefused,    // the run ends, with the message
  };
  Kind kind = kUnknown;
  std::string message;
};

// One setting as the table knows it, for the user's guide and its test.
struct KeywordInfo {
  std::string keyword;
  std::string type;         // "real", "integer", "yes/no", "flag", "choice", "text"
  std::string defaultText;  // the value when the keyword is absent ("" when none applies)
  std::string rangeText;    // "at least 1", "0 to 1", "any value" ("" where none is declared)
  bool ranged = false;      // a number setting that declares its range
  std::vector<std::string> words;  // the words of a choice
};

class KeywordTable {
 public:
  using Action = std::function<void(char* line)>;

  // section names the section in messages (its Begin marker), "" for the
  // keywords of the whole file.
  explicit KeywordTable(std::string section = "");

  // Number settings. The three-argument forms set the target to the default
  // first. Every number setting is given a range (AtLeast, Between, ...) or
  // AnyValue, so that it says what it may take (a test holds every section to
  // it).
  KeywordTable& Real(const char* keyword, double* target);
  KeywordTable& Real(const char* keyword, double* target, double fallback);
  KeywordTable& Int(const char* keyword, int* target);
  KeywordTable& Int(const char* keyword, int* target, int fallback);
  // A count that may pass the range of an int (sample budgets).
  KeywordTable& BigInt(const char* keyword, long long* target, long long fallback);

  // The range of the number setting added last (bounds included unless the
  // name says otherwise).
  KeywordTable& AtLeast(double low);
  KeywordTable& AtMost(double high);
  KeywordTable& Above(double low);  // low excluded
  KeywordTable& Between(double low, double high);
  KeywordTable& AnyValue();
  // A value outside the range keeps fallback (the default unless given) and
  // logs message; "%s" in message stands for the value as written. Without a
  // message the table writes "<keyword>: |<value>| <range>; using <fallback>".
  // Only out-of-range values are defaulted: a value that is no number at all
  // is always refused.
  KeywordTable& OrDefault(const char* message = nullptr);
  KeywordTable& OrDefault(double fallback, const char* message = nullptr);
  // A value outside the range is refused with the table's line followed by
  // message ("<keyword>: |<value>| <range>. <message>").
  KeywordTable& OrRefuse(const char* message);
  // How the guide names the default of the setting added last where no
  // number says it ("the clock").
  KeywordTable& DefaultText(const char* text);

  // The line sets target to value.
  KeywordTable& Set(const char* keyword, bool* target, bool value);
  // target is true when the lower-cased value begins with "yes", false when
  // it begins with "no"; any other value keeps false with a warning.
  KeywordTable& YesNo(const char* keyword, bool* target);
  // The lower-cased value picks the setting of the first word it holds (or
  // equals); a value that names none sets otherwise, or keeps the target with
  // a warning naming the words it may take.
  template <typename T>
  KeywordTable& Choice(const char* keyword, T* target, std::vector<std::pair<std::string, T>> words,
                       WordMatch match, std::optional<T> otherwise = std::nullopt) {
    std::vector<std::string> names;
    for (const auto& w : words) names.push_back(w.first);
    const std::string name = keyword;
    const std::string section = m_Section;
    AddChoice(keyword, names, [target, words, match, otherwise, name, names, section](char* line) {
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
      if (otherwise) {
        *target = *otherwise;
      } else {
        WarnChoice(section, name, value, names);
      }
    });
    return *this;
  }
  // The line is handed to action as it is (it may change it). type and
  // defaultText describe the setting for the guide.
  KeywordTable& Call(const char* keyword, Action action, const char* type = "text",
                     const char* defaultText = "");
  // A choice whose words action tells apart itself (by prefix, say); words
  // are what the guide lists.
  KeywordTable& Call(const char* keyword, std::vector<std::string> words, Action action,
                     const char* defaultText = "");
  // A keyword that is read elsewhere from the same section: taken, nothing set.
  KeywordTable& Ignore(const char* keyword);

  // A line of a section: true when some keyword took it.
  bool Take(char* line) const;
  // The same for a section whose lines are told by their beginning: the
  // first keyword that opens the line takes it, whatever its value holds.
  bool TakeByBeginning(char* line) const;
  // What Take would make of the line, without acting on it or ending the run.
  KeywordVerdict Check(const char* line) const;
  // Reads every data line of the section through Take (see ForEachSectionLine);
  // a line that no keyword takes logs "Unknown token: <line> (not a keyword of
  // <section>)". False when the section is absent.
  bool ReadSection(FILE* file, const char* fileName, const char* begin, const char* end,
                   SectionEnd mode = SectionEnd::kContains) const;
  // Whole-file keywords: each keyword, in order, takes the first line of the
  // open file that holds it (comment lines aside); absent keywords change
  // nothing. The action may read the line through GetCurDataLine as well.
  void TakeEach(FILE* file) const;

  // Keeps what the settings point into alive as long as the table (the
  // catalogue of sections builds tables over settings of its own).
  void Keep(std::shared_ptr<void> owner) { m_Kept.push_back(std::move(owner)); }

  // Every setting of the table, in matching order.
  std::vector<KeywordInfo> Describe() const;
  const std::string& Section() const { return m_Section; }

  // The lower-cased word behind the first word of line ("" without one), cut
  // at TEXT_SIZE - 1 characters.
  static std::string KeywordValue(const char* line);

 private:
  enum class Kind { kReal, kInt, kBigInt, kFlag, kYesNo, kChoice, kCall, kIgnore };
  struct Entry {
    std::string keyword;
    Kind kind = Kind::kCall;
    Action action;
    double* real = nullptr;
    int* integer = nullptr;
    long long* big = nullptr;
    bool ranged = false;
    double low = 0.0, high = 0.0;
    bool hasLow = false, hasHigh = false, lowOpen = false;
    bool defaults = false;
    double fallback = 0.0;
    std::string defaultMessage;
    std::string type;
    std::string defaultText;
    std::vector<std::string> words;
  };

  Entry& AddNumber(const char* keyword, Kind kind);
  Entry& Last();
  void AddChoice(const char* keyword, std::vector<std::string> words, Action action);
  // outcome names the value used instead (nullptr: the setting is kept).
  static void WarnChoice(const std::string& section, const std::string& keyword,
                         const std::string& value, const std::vector<std::string>& words,
                         const char* outcome = nullptr);
  const Entry* Find(const char* line) const;
  void Apply(const Entry& entry, char* line) const;
  // The verdict on a number setting's value, and the number when it is taken.
  KeywordVerdict Judge(const Entry& entry, const char* line, double* number) const;
  static std::string RangeText(const Entry& entry);

  std::string m_Section;
  std::vector<Entry> m_Entries;
  std::vector<std::shared_ptr<void>> m_Kept;
};

// The text behind the first blank-separated word of line (where a keyword's
// value stands), or the end of the line.
const char* TextAfterFirstWord(const char* line);

#endif
