/*
 * Reads the constraint section of the input file into an owning linked list, and offers the walks
 * over that list that count, find, write and sum. ReadConstraints finds the markers and gives each
 * data line to ReadLine, which picks the kind by its type word and resolves the names through the
 * owner's groups. An unknown kind is logged and skipped, while a bad number or an unknown name
 * ends the run. SumPenalties makes every constraint recalculate, so it has to run before
 * WriteConstraintList for the interval kinds to show current violations.
 */
#include "constrained/ConstraintsSection.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "constrained/CapacityConstraint.h"
#include "constrained/DrawdownConstraint.h"
#include "constrained/GeneralConstraint.h"
#include "constrained/HydGradConstraint.h"
#include "constrained/ParticleCaptureConstraint.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/RunSettings.h"
#include "core/StringUtility.h"
#include "core/TextSize.h"
#include "model/ResponseVarGroup.h"
#include "parameters/ParameterABC.h"

namespace {

// A polygon needs three corners; fewer would make the distance to the
// "plume" that of a point or a segment.
constexpr int kMinPlumeVertices = 3;

// Number compares its label with this text to decide whether the sign test applies, so conversion
// factors must be read with this constant.
constexpr const char* kConversion = "conversion factor";

// The blank- and tab-separated words of a line.
std::vector<std::string> Words(const char* line) {
  std::vector<std::string> words;
  char word[TEXT_SIZE];
  const char* p = line;
  for (;;) {
    const int next = ExtractString(p, word);
    // The word is stored before the end test because the call that returns -1 can still have
    // delivered the last word of the line.
    if (word[0] != '\0') words.emplace_back(word);
    if (next == -1) break;
    p += next;
  }
  return words;
}

// A column the line lacks comes back as an empty string, which lets Number report it as missing
// and keeps the index within bounds.
std::string Word(const std::vector<std::string>& words, size_t i) {
  return (i < words.size()) ? words[i] : std::string();
}

// Gives a usable pointer or ends the run, so callers need no null test. An owner without a
// response group is handled as if the name were unknown.
RespVarABC* RespVar(const ConstraintOwner& owner, const std::string& name) {
  RespVarABC* rv =
      (owner.responses != nullptr) ? owner.responses->GetRespVarPtr(name.c_str()) : nullptr;
  if (rv == nullptr) {
    FatalAllF(ERR_FILE_IO, "%s::InitConstraints() unknown response variable |%s|", owner.prefix,
              name.c_str());
  }
  return rv;
}

// A number of a constraint line; one that is missing, is no number, is not
// finite or (a conversion factor) is below 0 ends the run.
double Number(const ConstraintOwner& owner, const std::string& text, const std::string& name,
              const char* what) {
  // The missing case has no break: it relies on FatalAllF not returning. The other faults only set
  // a reason, and the shared message below reports it together with the offending text.
  double value = 0.0;
  const char* why = nullptr;
  switch (ParseNumberWord(text.c_str(), &value)) {
    case WordStatus::kMissing:
      FatalAllF(ERR_FILE_IO, "%s::InitConstraints() constraint |%s| has no %s", owner.prefix,
                name.c_str(), what);
    case WordStatus::kMalformed:
      why = "is not a number";
      break;
    case WordStatus::kNotFinite:
      why = "is not a finite number";
      break;
    case WordStatus::kOk:
      // A negative factor would turn the penalty of a violation into a reward.
      if (std::strcmp(what, kConversion) == 0 && value < 0.0) why = "must be at least 0";
      break;
  }
  if (why != nullptr) {
    FatalAllF(ERR_FILE_IO, "%s::InitConstraints() constraint |%s|, %s: |%s| %s", owner.prefix,
              name.c_str(), what, text.c_str(), why);
  }
  return value;
}

std::string Trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  // A text of blanks only becomes empty, which the parameter list relies on to recognise a
  // trailing comma.
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// Parses the raw line again rather than using the word list, since the parameter names are
// separated by commas and may have blanks around them. The line reads: name, type, conversion,
// lower, upper, then the names.
ConstraintABC* ReadCapacity(const ConstraintOwner& owner, const char* line) {
  char label[64];
  std::snprintf(label, sizeof(label), "%s::InitConstraints()", owner.prefix);
  // Name, type word, conversion, lower, upper: each must be followed by the
  // parameter list.
  constexpr int kWords = 5;
  char words[kWords][TEXT_SIZE];
  const char* p = line;
  for (int k = 0; k < kWords; k++) {
    const int next = ExtractString(p, words[k]);
    // The expected count is one more than the words read here, because the parameter list still
    // has to follow the fifth.
    p += ValidateExtraction(next, k, kWords + 1, label);
  }
  const std::string rest(p);
  std::vector<std::string> names;
  size_t start = 0;
  // For "Q1, Q2," the commas at 2 and 6 give "Q1" and "Q2"; start is then 7, the length of the
  // text, and the loop ends. With a blank after the last comma the remainder trims to nothing and
  // is dropped. A wholly empty list still yields one empty name, which the constructor then has to
  // look up.
  for (;;) {
    const size_t comma = rest.find(',', start);
    if (comma == std::string::npos) {
      const std::string last = Trimmed(rest.substr(start));
      // A trailing comma adds no empty name.
      if (!last.empty() || names.empty()) names.push_back(last);
      break;
    }
    names.push_back(Trimmed(rest.substr(start, comma - start)));
    start = comma + 1;
    if (start >= rest.size()) break;
  }
  for (const std::string& name : names) {
    // A name with a blank inside lacks the comma that should have ended it.
    if (name.find_first_of(" \t") != std::string::npos) {
      FatalAllF(ERR_FILE_IO, "%s : Unexpected end of input", label);
    }
  }
  // These pointers refer to the strings in names, which must neither change nor go out of scope
  // before the constructor has resolved them.
  std::vector<const char*> pointers;
  for (const std::string& name : names) pointers.push_back(name.c_str());
  // The words give the conversion factor before the limits.
  const double conv = Number(owner, words[2], words[0], kConversion);
  const double lower = Number(owner, words[3], words[0], "lower limit");
  const double upper = Number(owner, words[4], words[0], "upper limit");
  return new CapacityConstraint(words[0], pointers.data(), static_cast<int>(pointers.size()),
                                owner.params, lower, upper, conv);
}

ConstraintABC* ReadLine(const ConstraintOwner& owner, const char* line) {
  const std::vector<std::string> w = Words(line);
  const std::string name = Word(w, 0);
  std::string type = Word(w, 1);
  // MyStrLwr changes its text in place and needs a writable, terminated buffer. Only the type word
  // is lowered; the constraint's name keeps its case, and FindConstraint compares it exactly.
  std::vector<char> lower(type.begin(), type.end());
  lower.push_back('\0');
  MyStrLwr(lower.data());
  type = lower.data();

  // For an owner without allKinds the last three kinds count as unknown, so their lines are logged
  // and skipped before any of their numbers or names are checked.
  const bool known =
      (type == "capacity" || type == "general") ||
      (owner.allKinds && (type == "drawdown" || type == "hydgrad" || type == "partcap"));
  if (!known) {
    LogErrorF(ERR_FILE_IO, "%s::InitConstrints() unknown type |%s|", owner.prefix, type.c_str());
    return nullptr;
  }
  if (type == "capacity") return ReadCapacity(owner, line);

  const double conv = Number(owner, Word(w, 2), name, kConversion);
  // This kind has no limits: after the conversion factor come the x and y response variables and
  // the plume name. It must be handled before the limits are read, or the variable names would be
  // taken for numbers.
  if (type == "partcap") {
    RespVarABC* x = RespVar(owner, Word(w, 3));
    RespVarABC* y = RespVar(owner, Word(w, 4));
    const std::string plumeName = Word(w, 5);
    std::vector<POINT_2D_STRUCT>* plume = owner.plume ? owner.plume(plumeName.c_str()) : nullptr;
    // An owner may supply no plume lookup at all; that, an unknown name and an empty plume all
    // give the same message.
    if (plume == nullptr || plume->empty()) {
      FatalAllF(ERR_FILE_IO, "%s::InitConstraints() unknown plume name |%s|", owner.prefix,
                plumeName.c_str());
    }
    if (static_cast<int>(plume->size()) < kMinPlumeVertices) {
      FatalAllF(
          ERR_FILE_IO, "%s::InitConstraints() plume |%s| has %d vertices, at least %d are needed",
          owner.prefix, plumeName.c_str(), static_cast<int>(plume->size()), kMinPlumeVertices);
    }
    return new ParticleCaptureConstraint(name.c_str(), x, y, plume->data(),
                                         static_cast<int>(plume->size()), conv);
  }

  const double lwr = Number(owner, Word(w, 3), name, "lower limit");
  const double upr = Number(owner, Word(w, 4), name, "upper limit");
  if (type == "hydgrad") {
    RespVarABC* first = RespVar(owner, Word(w, 5));
    RespVarABC* second = RespVar(owner, Word(w, 6));
    return new HydGradConstraint(name.c_str(), first, second, lwr, upr, conv);
  }
  // Both remaining kinds take one response variable in the sixth column; what is not "drawdown"
  // here can only be "general".
  RespVarABC* rv = RespVar(owner, Word(w, 5));
  if (type == "drawdown") return new DrawdownConstraint(name.c_str(), rv, lwr, upr, conv);
  return new GeneralConstraint(name.c_str(), rv, lwr, upr, conv);
}

}  // namespace

// The caller owns the head, and through it the whole list. Null can mean that there is no section
// or that no line in it gave a constraint; the functions below accept null as an empty list.
std::unique_ptr<ConstraintABC> ReadConstraints(const ConstraintOwner& owner) {
  const char* fileName = GetInFileName();
  char label[64];
  std::snprintf(label, sizeof(label), "%s::InitConstraints", owner.prefix);
  FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) FileOpenFailure(label, fileName);

  std::unique_ptr<ConstraintABC> head;
  if (!CheckToken(file, kBeginConstraints)) {
    LogError(ERR_FILE_IO, "No constraints specified.");
    std::fclose(file);
    return head;
  }
  // The end marker is looked for before any line is parsed; the rewind then lets reading start
  // behind the begin marker.
  FindToken(file, kEndConstraints, fileName);
  std::rewind(file);
  FindToken(file, kBeginConstraints, fileName);
  for (;;) {
    const char* line = GetNxtDataLine(file, fileName);
    if (std::strcmp(line, kEndConstraints) == 0) break;
    // The shared line buffer is overwritten by nothing below, but a copy
    // keeps the parse independent of it.
    const std::string copy(line);
    ConstraintABC* constraint = ReadLine(owner, copy.c_str());
    if (constraint == nullptr) continue;
    if (head == nullptr)
      head.reset(constraint);
    else
      head->AddConstraint(constraint);
  }
  std::fclose(file);
  return head;
}

int CountConstraints(ConstraintABC* head) {
  int count = 0;
  for (ConstraintABC* c = head; c != nullptr; c = c->GetNext()) count++;
  return count;
}

ConstraintABC* FindConstraint(ConstraintABC* head, const char* name) {
  if (name == nullptr) return nullptr;
  for (ConstraintABC* c = head; c != nullptr; c = c->GetNext()) {
    // With duplicate names the earliest line of the section wins.
    if (std::strcmp(c->GetName(), name) == 0) return c;
  }
  return nullptr;
}

void WriteConstraintList(ConstraintABC* head, FILE* file, int mode) {
  for (ConstraintABC* c = head; c != nullptr; c = c->GetNext()) {
    c->Write(file, mode);
    std::fprintf(file, "\n");
    // The header is the same for the whole table, so one is enough. An empty list writes no header
    // either.
    if (mode == WRITE_BNR) break;
  }
}

double SumPenalties(ConstraintABC* head) {
  double penalty = 0.0;
  // CalcPenalty is more than a getter: the interval kinds store their new violation in it.
  for (ConstraintABC* c = head; c != nullptr; c = c->GetNext()) penalty += c->CalcPenalty();
  return penalty;
}
