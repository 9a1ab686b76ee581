/*
 * Builds a table of keywords through chained calls and then lets input lines set the variables
 * behind them. Each adding call appends one entry, and the range and default calls after it change
 * that last entry, so their order matters. A line goes through Find to Apply, which either runs
 * the entry's stored action or has Judge turn the value into a number with a verdict and writes it
 * through the entry's pointer. The entries hold raw pointers to their targets, so the targets must
 * live as long as lines are taken. Check and Describe use the same entries without setting
 * anything.
 */
#include "core/KeywordTable.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/Exception.h"
#include "core/NumberText.h"
#include "core/TextSize.h"

namespace {
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string NumberText(double v) {
  char text[64];
  // LLONG_MAX has no exact double and rounds up to 2^63. A default of LLONG_MAX went through the
  // same conversion, so the two compare equal.
  if (v == static_cast<double>(LLONG_MAX)) return "the largest count";
  // Whole numbers below 1e15 are written in full, so 100000000 does not become "1e+08" as %g would
  // have it. Other values, such as 0.25, go through %g.
  if ((std::fabs(v) < 1e15) && (v == std::trunc(v))) {
    std::snprintf(text, sizeof(text), "%.0f", v);
  } else {
    std::snprintf(text, sizeof(text), "%g", v);
  }
  return text;
}

// The value word of line as the user wrote it (case kept), for messages.
std::string ValueWord(const char* line) {
  char word[TEXT_SIZE];
  return FirstWordOf(TextAfterFirstWord(line), word, TEXT_SIZE);
}

// Replaces the first occurrence of what; text without it comes back unchanged.
std::string Replace(std::string text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}
}  // namespace

// The result points at the blank behind the word, not at the value, so callers skip blanks
// themselves. A line with a single word gives its terminator, which reads as an empty value.
const char* TextAfterFirstWord(const char* line) {
  const char* p = line;
  while (IsSpace(*p)) p++;
  while ((*p != '\0') && !IsSpace(*p)) p++;
  return p;
}

std::string KeywordTable::KeywordValue(const char* line) {
  const char* p = TextAfterFirstWord(line);
  while (IsSpace(*p)) p++;
  std::string value;
  while ((*p != '\0') && !IsSpace(*p) && (value.size() < TEXT_SIZE - 1)) {
    value.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
    p++;
  }
  return value;
}

KeywordTable::KeywordTable(std::string section) : m_Section(std::move(section)) {}

// The reference points into m_Entries and is valid until the next entry is added, so callers fill
// in the target and default at once.
KeywordTable::Entry& KeywordTable::AddNumber(const char* keyword, Kind kind) {
  Entry entry;
  entry.keyword = keyword;
  entry.kind = kind;
  entry.type = (kind == Kind::kReal) ? "real" : "integer";
  m_Entries.push_back(std::move(entry));
  return m_Entries.back();
}

// A range or default call with no entry before it is an error in the calling code and ends the
// run.
KeywordTable::Entry& KeywordTable::Last() {
  if (m_Entries.empty()) FatalF(ERR_BAD_ARGS, "KeywordTable: a range without a setting");
  return m_Entries.back();
}

KeywordTable& KeywordTable::Real(const char* keyword, double* target) {
  Entry& e = AddNumber(keyword, Kind::kReal);
  e.real = target;
  // The target's present value becomes the default, so the target must be initialised before this
  // call. The three-argument form assigns it first for this reason.
  e.fallback = *target;
  e.defaultText = NumberText(*target);
  return *this;
}

KeywordTable& KeywordTable::Real(const char* keyword, double* target, double fallback) {
  *target = fallback;
  return Real(keyword, target);
}

KeywordTable& KeywordTable::Int(const char* keyword, int* target) {
  Entry& e = AddNumber(keyword, Kind::kInt);
  e.integer = target;
  e.fallback = *target;
  e.defaultText = NumberText(*target);
  return *this;
}

KeywordTable& KeywordTable::Int(const char* keyword, int* target, int fallback) {
  *target = fallback;
  return Int(keyword, target);
}

KeywordTable& KeywordTable::BigInt(const char* keyword, long long* target, long long fallback) {
  *target = fallback;
  Entry& e = AddNumber(keyword, Kind::kBigInt);
  e.big = target;
  // The fallback is kept as a double, like those of the other number kinds, so counts above 2^53
  // may be rounded here. The target itself already has the exact value.
  e.fallback = static_cast<double>(fallback);
  e.defaultText = NumberText(static_cast<double>(fallback));
  return *this;
}

KeywordTable& KeywordTable::AtLeast(double low) {
  Entry& e = Last();
  e.ranged = true;
  e.hasLow = true;
  e.low = low;
  // Resets an earlier Above on the same entry, so the bound set last decides whether it is
  // included.
  e.lowOpen = false;
  return *this;
}

KeywordTable& KeywordTable::AtMost(double high) {
  Entry& e = Last();
  e.ranged = true;
  e.hasHigh = true;
  e.high = high;
  return *this;
}

KeywordTable& KeywordTable::Above(double low) {
  // AtLeast must come first, because it clears lowOpen.
  AtLeast(low);
  Last().lowOpen = true;
  return *this;
}

KeywordTable& KeywordTable::Between(double low, double high) { return AtLeast(low).AtMost(high); }

KeywordTable& KeywordTable::AnyValue() {
  // Marks the range as declared but sets no bound. Judge still refuses text that is not a finite
  // number, and fractions or oversized values for integer kinds.
  Last().ranged = true;
  return *this;
}

KeywordTable& KeywordTable::OrDefault(const char* message) {
  Entry& e = Last();
  return OrDefault(e.fallback, message);
}

KeywordTable& KeywordTable::OrDefault(double fallback, const char* message) {
  Entry& e = Last();
  e.defaults = true;
  e.fallback = fallback;
  // A null message is stored as an empty one, which Judge takes as the sign to write its own text.
  e.defaultMessage = (message != nullptr) ? message : "";
  return *this;
}

KeywordTable& KeywordTable::OrRefuse(const char* message) {
  Entry& e = Last();
  // Shares defaultMessage with OrDefault, so whichever of the two is called last decides both the
  // outcome and the text.
  e.defaults = false;
  e.defaultMessage = message;
  return *this;
}

KeywordTable& KeywordTable::DefaultText(const char* text) {
  Last().defaultText = text;
  return *this;
}

KeywordTable& KeywordTable::Set(const char* keyword, bool* target, bool value) {
  Call(
      keyword, [target, value](char*) { *target = value; }, "flag");
  return *this;
}

KeywordTable& KeywordTable::YesNo(const char* keyword, bool* target) {
  // The action runs long after this call, so it holds copies of the names rather than the caller's
  // pointer.
  const std::string name = keyword;
  const std::string section = m_Section;
  Call(
      keyword,
      [target, name, section](char* line) {
        const std::string value = KeywordValue(line);
        // Only the beginning is compared: "yes," and "yes" both give true. A shorter or empty
        // value simply compares unequal and ends in the warning below.
        if (value.compare(0, 3, "yes") == 0) {
          *target = true;
          return;
        }
        *target = false;
        if (value.compare(0, 2, "no") != 0) WarnChoice(section, name, value, {"yes", "no"}, "no");
      },
      "yes/no", *target ? "yes" : "no");
  // Call files the entry as kCall. The new kind is descriptive, as Apply runs the action for every
  // kind that is not a number.
  m_Entries.back().kind = Kind::kYesNo;
  return *this;
}

// The words stored here serve Describe; the comparison with the value happens inside action.
void KeywordTable::AddChoice(const char* keyword, std::vector<std::string> words, Action action) {
  Call(keyword, std::move(action), "choice");
  m_Entries.back().kind = Kind::kChoice;
  m_Entries.back().words = std::move(words);
}

void KeywordTable::WarnChoice(const std::string& /*section*/, const std::string& keyword,
                              const std::string& value, const std::vector<std::string>& words,
                              const char* outcome) {
  std::string list;
  for (const std::string& w : words) list += (list.empty() ? "" : ", ") + w;
  const std::string kept = (outcome != nullptr) ? std::string("using ") + outcome
                                                : std::string("the setting is left as it was");
  if (value.empty()) {
    LogErrorF(ERR_PARSE, "%s: no value given (one of %s); %s", keyword.c_str(), list.c_str(),
              kept.c_str());
  } else {
    LogErrorF(ERR_PARSE, "%s: |%s| is not one of %s; %s", keyword.c_str(), value.c_str(),
              list.c_str(), kept.c_str());
  }
}

KeywordTable& KeywordTable::Call(const char* keyword, Action action, const char* type,
                                 const char* defaultText) {
  Entry entry;
  entry.keyword = keyword;
  entry.kind = Kind::kCall;
  entry.action = std::move(action);
  entry.type = type;
  entry.defaultText = defaultText;
  m_Entries.push_back(std::move(entry));
  return *this;
}

KeywordTable& KeywordTable::Call(const char* keyword, std::vector<std::string> words, Action action,
                                 const char* defaultText) {
  AddChoice(keyword, std::move(words), std::move(action));
  m_Entries.back().defaultText = defaultText;
  return *this;
}

KeywordTable& KeywordTable::Ignore(const char* keyword) {
  Call(
      keyword, [](char*) {}, "");
  // The empty action still takes the line, which keeps ReadSection from logging it as an unknown
  // token. The kind makes Describe leave it out.
  m_Entries.back().kind = Kind::kIgnore;
  return *this;
}

// Between(0, 1) gives "0 to 1", Above(0).AtMost(1) gives "above 0, at most 1", and AnyValue gives
// "any value".
std::string KeywordTable::RangeText(const Entry& e) {
  if (!e.hasLow && !e.hasHigh) return e.ranged ? "any value" : "";
  if (e.hasLow && e.hasHigh) {
    return e.lowOpen ? "above " + NumberText(e.low) + ", at most " + NumberText(e.high)
                     : NumberText(e.low) + " to " + NumberText(e.high);
  }
  if (e.hasLow) return (e.lowOpen ? "above " : "at least ") + NumberText(e.low);
  return "at most " + NumberText(e.high);
}

// Tests in a fixed order: is it a number, is it whole and within the integer type, is it within
// the declared range. Only the last test can end in the default, so OrDefault does not cover a
// failure of the earlier ones. number is written for a taken or defaulted value and left alone on
// refusal.
KeywordVerdict KeywordTable::Judge(const Entry& e, const char* line, double* number) const {
  KeywordVerdict v;
  const std::string word = ValueWord(line);
  const char* name = e.keyword.c_str();
  auto refuse = [&](const std::string& why) {
    v.kind = KeywordVerdict::kRefused;
    v.message = std::string(name) + ": |" + word + "| " + why;
    return v;
  };
  double x = 0.0;
  switch (ParseNumberWord(TextAfterFirstWord(line), &x)) {
    case WordStatus::kMissing:
      v.kind = KeywordVerdict::kRefused;
      v.message = std::string(name) + ": a number must follow the keyword";
      return v;
    case WordStatus::kMalformed:
      return refuse("is not a number");
    case WordStatus::kNotFinite:
      return refuse("is not a finite number");
    case WordStatus::kOk:
      break;
  }
  if (e.kind != Kind::kReal) {
    // Integers are parsed as doubles too, so 2.5 is caught here because its truncation is 2.
    if (x != std::trunc(x)) return refuse("is not a whole number");
    // The limit of 9.0e18 lies below 2^63, about 9.22e18, so a taken value fits a long long when
    // Apply converts it.
    const double top = (e.kind == Kind::kInt) ? static_cast<double>(INT_MAX) : 9.0e18;
    const double bottom = (e.kind == Kind::kInt) ? static_cast<double>(INT_MIN) : -9.0e18;
    if ((x > top) || (x < bottom)) return refuse("lies outside the range of an integer");
  }
  // With Above(0) the value 0 fails, since 0 > 0 is false; with AtLeast(0) it passes, since 0 >= 0
  // holds.
  const bool low = e.hasLow && (e.lowOpen ? !(x > e.low) : !(x >= e.low));
  const bool high = e.hasHigh && !(x <= e.high);
  if (low || high) {
    std::string why;
    if (e.hasLow && e.hasHigh) {
      why = e.lowOpen ? "must lie above " + NumberText(e.low) + " and at most " + NumberText(e.high)
                      : "must lie between " + NumberText(e.low) + " and " + NumberText(e.high);
    } else if (e.hasLow) {
      why = (e.lowOpen ? "must be greater than " : "must be at least ") + NumberText(e.low);
    } else {
      why = "must be at most " + NumberText(e.high);
    }
    if (!e.defaults) return refuse(e.defaultMessage.empty() ? why : why + ". " + e.defaultMessage);
    v.kind = KeywordVerdict::kDefaulted;
    if (e.defaultMessage.empty()) {
      v.message =
          std::string(name) + ": |" + word + "| " + why + "; using " + NumberText(e.fallback);
    } else if (e.defaultMessage.find("%s") != std::string::npos) {
      // A message with "%s" replaces the whole line, so it has to name the keyword itself. Other
      // messages are appended to the standard text below.
      v.message = Replace(e.defaultMessage, "%s", word);
    } else {
      v.message = std::string(name) + ": |" + word + "| " + why + ". " + e.defaultMessage;
    }
    *number = e.fallback;
    return v;
  }
  v.kind = KeywordVerdict::kTaken;
  *number = x;
  return v;
}

// The keyword may stand anywhere in the line, even in the value. A keyword that contains another
// one must therefore be added before it, or the shorter one takes its lines.
const KeywordTable::Entry* KeywordTable::Find(const char* line) const {
  for (const Entry& entry : m_Entries) {
    if (std::strstr(line, entry.keyword.c_str()) != nullptr) return &entry;
  }
  return nullptr;
}

KeywordVerdict KeywordTable::Check(const char* line) const {
  const Entry* e = Find(line);
  KeywordVerdict v;
  if (e == nullptr) return v;
  if ((e->kind == Kind::kReal) || (e->kind == Kind::kInt) || (e->kind == Kind::kBigInt)) {
    double x = 0.0;
    return Judge(*e, line, &x);
  }
  // Other kinds count as taken without a look at the value, because only their action can judge
  // it. A choice with an unknown word is thus reported as taken.
  v.kind = KeywordVerdict::kTaken;
  return v;
}

bool KeywordTable::Take(char* line) const {
  const Entry* e = Find(line);
  if (e == nullptr) return false;
  Apply(*e, line);
  return true;
}

bool KeywordTable::TakeByBeginning(char* line) const {
  for (const Entry& entry : m_Entries) {
    // The comparison starts at the first character, so leading blanks prevent a match. A keyword
    // that begins with another one must still be added before it.
    if (std::strncmp(line, entry.keyword.c_str(), entry.keyword.size()) != 0) continue;
    Apply(entry, line);
    return true;
  }
  return false;
}

void KeywordTable::Apply(const Entry& e, char* line) const {
  if ((e.kind != Kind::kReal) && (e.kind != Kind::kInt) && (e.kind != Kind::kBigInt)) {
    e.action(line);
    return;
  }
  double x = 0.0;
  const KeywordVerdict v = Judge(e, line, &x);
  // FatalAllF does not return, so a refused value leaves the target untouched. The message is
  // passed as an argument, not as the format, since it holds the user's text and may contain a
  // percent sign.
  if (v.kind == KeywordVerdict::kRefused) FatalAllF(ERR_PARSE, "%s", v.message.c_str());
  if (v.kind == KeywordVerdict::kDefaulted) LogErrorF(ERR_PARSE, "%s", v.message.c_str());
  // For a defaulted value x is the fallback, and it is written as well. If an earlier line set 5
  // and a later one is out of range, the target ends at the fallback, not at 5.
  if (e.kind == Kind::kReal) *e.real = x;
  if (e.kind == Kind::kInt) *e.integer = static_cast<int>(x);
  if (e.kind == Kind::kBigInt) *e.big = static_cast<long long>(x);
}

bool KeywordTable::ReadSection(FILE* file, const char* fileName, const char* begin, const char* end,
                               SectionEnd mode) const {
  return ForEachSectionLine(file, fileName, begin, end, mode, [this, begin](char* line) {
    if (!Take(line)) LogErrorF(ERR_FILE_IO, "Unknown token: %s (not a keyword of %s)", line, begin);
  });
}

void KeywordTable::TakeEach(FILE* file) const {
  for (const Entry& entry : m_Entries) {
    // Each keyword searches from the top, so the order of the lines in the file does not matter.
    std::rewind(file);
    if (!CheckToken(file, entry.keyword.c_str())) continue;
    // The action may change its text or read further lines, so it gets a copy instead of the
    // shared line buffer. The file then stands just behind the matching line.
    std::string copy(GetCurDataLine());
    Apply(entry, &copy[0]);
  }
}

std::vector<KeywordInfo> KeywordTable::Describe() const {
  std::vector<KeywordInfo> list;
  for (const Entry& e : m_Entries) {
    if (e.kind == Kind::kIgnore) continue;
    KeywordInfo info;
    info.keyword = e.keyword;
    info.type = e.type;
    info.defaultText = e.defaultText;
    info.rangeText = RangeText(e);
    info.ranged = e.ranged;
    info.words = e.words;
    list.push_back(std::move(info));
  }
  return list;
}
