/*
 * Turns SorpixIn.txt into the input files of a fitting run and carries the result of one run into
 * the next. ISO_ReadSorpixFile fills the settings structure, and ISO_CreateParamList builds the
 * linked parameter list from it, so the settings must be read first. ISO_CreateTemplateFile and
 * ISO_CreateVorlaneFile then write IsothermIn.tpl and vorIn.txt; the two agree only through the
 * parameter names that list and template share. ISO_RefreshParamList puts the optimum of a
 * finished run back into the list as new starting values. Input that is refused ends the run
 * instead of returning an error to the caller.
 */
#include "isotherm/IsothermFitting.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/StringUtility.h"
#include "isotherm/IsothermRows.h"
#include "isotherm/IsothermSearch.h"
#include "isotherm/IsothermText.h"

// These two markers are writable and visible outside this file. ISO_GetRangesSection searches for
// the text they hold at the time of the call, so changing both selects another section of the same
// file.
char gBeginRanges[TEXT_SIZE] = "BeginRanges";
char gEndRanges[TEXT_SIZE] = "EndRanges";

namespace {
constexpr const char* kStars = "*****************************************************";
constexpr const char* kShortStars = "**********************************";

// Logs the first line and its continuation lines, then ends the run.
[[noreturn]] void FatalList(int code, const char* first, std::initializer_list<const char*> more) {
  LogError(code, first);
  for (const char* line : more) LogError(ERR_CONTINUE, line);
  ExitProgram(1);
}

// A prefix test, not a word test: a line "PopSizes 5" also begins with "PopSize".
bool BeginsWith(const char* line, const char* word) {
  return std::strncmp(line, word, std::strlen(word)) == 0;
}

// The line that starts at pos, as its own copy.
std::string LineAt(const char* pos) {
  // The copy starts at pos itself, not at the start of the line around it. Callers pass the
  // position of a keyword, so that anything standing before the keyword on its line is dropped.
  char* line = nullptr;
  ISO_GetLine(pos, &line);
  return line;
}

// The word behind the line's first word, as written.
std::string ValueWord(const char* line) {
  char word[ISO_WORD_SIZE];
  return FirstWordOf(TextAfterFirstWord(line), word, ISO_WORD_SIZE);
}

// The blank-separated words of the line.
std::vector<std::string> Words(const char* line) {
  std::vector<std::string> words;
  char word[ISO_WORD_SIZE];
  int used = 0;
  // The width 319 leaves room for the terminator, so ISO_WORD_SIZE must not fall below 320. A
  // longer word comes out in pieces. The count from %n includes the blanks skipped before the
  // word, so adding it to line lands right behind the word.
  while (std::sscanf(line, "%319s%n", word, &used) == 1) {
    words.emplace_back(word);
    line += used;
  }
  return words;
}

// The first `words` words of a line that starts with a keyword (the whole
// line for 0) through the keywords of the file, so that no other keyword
// later on the line takes it; a refused value ends the run.
void TakeLine(SorpixSettings* settings, const std::string& line, size_t words) {
  // Works on a copy because Take wants writable text and the caller's line must stay as it is.
  // With words = 2, the line "SolutionMethod Orear PopSize 5" is cut to "SolutionMethod Orear", so
  // PopSize has no effect here. A line with fewer words than asked for is used whole.
  std::string cut = line;
  if (words > 0) {
    const std::vector<std::string> all = Words(line.c_str());
    cut.clear();
    for (size_t k = 0; k < words && k < all.size(); k++) cut += (k > 0 ? " " : "") + all[k];
  }
  const KeywordTable keywords = SorpixSettings::Keywords(settings);
  // Check comes before Take so that a bad value is reported with the file name before anything is
  // stored in settings.
  const KeywordVerdict verdict = keywords.Check(cut.c_str());
  if (verdict.kind == KeywordVerdict::kRefused)
    FatalF(ERR_BAD_ARGS, "ISO_ReadSorpixFile() : %s (in SorpixIn.txt)", verdict.message.c_str());
  keywords.Take(&cut[0]);
}

// The line that starts at the first occurrence of keyword, as TakeLine
// takes it; false when the text lacks keyword.
bool TakeKeyword(const char* text, const char* keyword, SorpixSettings* settings,
                 size_t words = 2) {
  // The search covers the whole text, so a keyword counts wherever it stands, even in the middle
  // of a line or as part of a longer word. LineBeginningWith is the stricter search, and the two
  // can therefore pick different lines for the same keyword.
  const char* at = std::strstr(text, keyword);
  if (at == nullptr) return false;
  TakeLine(settings, LineAt(at), words);
  return true;
}

// The first line of the text that begins with keyword; false without one.
bool LineBeginningWith(const char* text, const char* keyword, std::string* line) {
  // Goes line by line and compares only the start of each, so a keyword that appears further along
  // a line is passed over.
  for (const char* pos = text; *pos != '\0';) {
    char* l = nullptr;
    pos = ISO_GetLine(pos, &l);
    if (BeginsWith(l, keyword)) {
      *line = l;
      return true;
    }
  }
  return false;
}

// The names must match those tested in DefaultParams letter for letter. AllIsotherms is the
// exception: it is accepted as input but has no parameters of its own.
const char* const kIsothermTypes[] = {"AllIsotherms",
                                      "BET_Isotherm",
                                      "DualLangmuirIsotherm",
                                      "FreundlichIsotherm",
                                      "Freundlich-PartitionIsotherm",
                                      "LinearIsotherm",
                                      "LangmuirIsotherm",
                                      "Langmuir-FreundlichIsotherm",
                                      "Langmuir-PartitionIsotherm",
                                      "PolanyiIsotherm",
                                      "Polanyi-PartitionIsotherm",
                                      "TothIsotherm",
                                      "OrearIsotherm",
                                      "McCammonIsotherm"};

// Compares whole names with case, so "langmuirisotherm" or a name with a suffix is unknown.
bool IsKnownIsotherm(const char* type) {
  for (const char* known : kIsothermTypes)
    if (std::strcmp(type, known) == 0) return true;
  return false;
}

// The solution method that word names; another word ends the run.
int MethodOf(const std::string& method) {
  // The comparison is exact, so an empty or differently cased word also ends the run. The result
  // decides later which weighting schemes are allowed, which columns a laboratory row holds, and
  // which model and observations are written.
  if (method == "Standard") return ISO_METHOD_STANDARD;
  if (method == "Orear") return ISO_METHOD_OREAR;
  if (method == "McCammon") return ISO_METHOD_MCCAMMON;
  if (method == "Kinniburgh") return ISO_METHOD_KINNIBURGH;
  if (method == "AdvancedKinniburgh") return ISO_METHOD_ADV_KINNIBURGH;
  if (method == "TotalError") return ISO_METHOD_TOTAL_ERROR;
  FatalList(ERR_BAD_ARGS, "ISO_GetMethod() : Unknown method, valid methods are:",
            {kShortStars, "   Standard", "   Orear", "   McCammon", "   Kinniburgh",
             "   TotalError", "   AdvancedKinniburgh", kShortStars});
}

[[noreturn]] void UnknownSchemeFailure(const char* first) {
  FatalList(ERR_BAD_ARGS, first,
            {kStars, "Uniform <weight>", "SorbedRelative  <relative error>",
             "AqueousRelative <relative error>  <conversion factor>", "IndividualStdDevs", kStars});
}

// The weighting scheme and its numbers.
struct Scheme {
  char name[ISO_WORD_SIZE] = "";
  // The weight itself for Uniform and the relative error for the two relative schemes.
  // IndividualStdDevs does not use it, because its weights come from the laboratory rows.
  double p1 = 0.0;
  double p2 = 1.0;  // the conversion factor of AqueousRelative
};

// Returns only a scheme that suits the method. Unless the name is IndividualStdDevs, its first
// number is finite and above 0, so ReadLabData can divide by it without testing it again. The
// method must therefore be known before this is called.
Scheme ReadScheme(const std::string& line, int method) {
  Scheme scheme;
  const std::vector<std::string> words = Words(line.c_str());
  // Gives an empty word past the end of the line, so a short line leads to the syntax message
  // rather than to an index outside the vector.
  auto word = [&words](size_t i) { return (i < words.size()) ? words[i] : std::string(); };
  std::snprintf(scheme.name, sizeof(scheme.name), "%s", word(0).c_str());
  const std::string name = scheme.name;
  const bool individual = name == "IndividualStdDevs";
  if (name != "Uniform" && name != "SorbedRelative" && name != "AqueousRelative" && !individual)
    UnknownSchemeFailure("ISO_ReadSorpixFile() : Unknown weighting scheme, valid syntax is:");
  // A number that is absent or unreadable would weight every observation
  // with whatever the field held.
  const WordStatus first = ParseNumberWord(word(1).c_str(), &scheme.p1);
  // The status is ignored for IndividualStdDevs, which takes no number; any text behind that name
  // is left unused.
  if (!individual && (first == WordStatus::kMissing || first == WordStatus::kMalformed))
    UnknownSchemeFailure(
        "ISO_ReadSorpixFile() : Missing number in the weighting scheme, valid syntax is:");
  // Only AqueousRelative has a second number, and even there it may be left out. For the other
  // schemes the status is set to kMissing by hand, which makes the range check at the end skip the
  // conversion factor.
  const WordStatus second = (name == "AqueousRelative")
                                ? ParseNumberWord(word(2).c_str(), &scheme.p2)
                                : WordStatus::kMissing;
  if (second == WordStatus::kMalformed)
    UnknownSchemeFailure(
        "ISO_ReadSorpixFile() : The conversion factor of the weighting scheme is not a number, "
        "valid syntax is:");
  for (int k = 1; k <= 2; k++) {
    const WordStatus status = (k == 1) ? first : second;
    if (!individual && status == WordStatus::kNotFinite)
      FatalF(ERR_BAD_ARGS, "ISO_ReadSorpixFile() : WeightingScheme %s: |%s| is not a finite number",
             name.c_str(), word(k).c_str());
  }

  const bool relative = name == "SorbedRelative" || name == "AqueousRelative";
  // This test and the next leave SorbedRelative to the Standard method alone, while
  // AqueousRelative remains open to Standard and both Kinniburgh methods. Uniform and
  // IndividualStdDevs pass for every method.
  if (relative && (method == ISO_METHOD_OREAR || method == ISO_METHOD_MCCAMMON ||
                   method == ISO_METHOD_TOTAL_ERROR)) {
    FatalList(ERR_BAD_ARGS, "ISO_ReadSorpixFile() : Invalid weighting scheme",
              {"For Orear/McCammon/TotalError solution methods,", "valid schemes are:", kStars,
               "Uniform <weight>", "IndividualStdDevs", kStars});
  }
  // The Kinniburgh methods are fitted to the aqueous concentrations only, as ISO_CreateVorlaneFile
  // writes no sorbed amounts for them, so a weight scaled by the sorbed amount is refused.
  if (name == "SorbedRelative" &&
      (method == ISO_METHOD_KINNIBURGH || method == ISO_METHOD_ADV_KINNIBURGH)) {
    FatalList(ERR_BAD_ARGS, "ISO_ReadSorpixFile() : Invalid weighting scheme",
              {"For the Kinniburgh and AdvancedKinniburgh solution methods,", "valid schemes are:",
               kStars, "Uniform <weight>", "AqueousRelative <relative error>  <conversion factor>",
               "IndividualStdDevs", kStars});
  }
  if (name == "SorbedRelative" && scheme.p1 == 0.0)
    FatalF(ERR_BAD_ARGS,
           "ISO_ReadSorpixFile() : SorbedRelative weights divide by the relative "
           "error, which is zero");
  // Tests the product because that is what the weight divides by. Two tiny factors can be above 0
  // and still multiply to 0: 1e-200 times 1e-200 underflows.
  if (name == "AqueousRelative" && scheme.p1 * scheme.p2 == 0.0)
    FatalF(ERR_BAD_ARGS,
           "ISO_ReadSorpixFile() : AqueousRelative weights divide by the relative "
           "error and the conversion factor, and one of them is zero");
  // A weight, a relative error or a conversion factor below 0 means no
  // weight, and a uniform weight of 0 would leave every residual out.
  const char* what[3] = {"the weight", "the relative error", "the conversion factor"};
  for (int k = 1; k <= 2; k++) {
    if (individual || (k == 2 && second == WordStatus::kMissing)) continue;
    const double v = (k == 1) ? scheme.p1 : scheme.p2;
    // Written as a negation so that a value which compares false with everything, such as NaN,
    // would be refused as well. A Uniform weight of 0 is caught here; a zero in a relative scheme
    // has already ended the run above with its own message.
    if (!(v > 0.0))
      FatalF(ERR_BAD_ARGS,
             "ISO_ReadSorpixFile() : WeightingScheme %s: %s |%s| must be greater than 0",
             name.c_str(), what[(k == 2) ? 2 : (relative ? 1 : 0)], word(k).c_str());
  }
  return scheme;
}

// Reads the laboratory rows that follow the BeginLabData line and gives each
// observation its weight.
void ReadLabData(const char* text, const Scheme& scheme, ISO_SETTINGS_STRUCT* s) {
  // Relies on MissingSorpixMarkers having found both markers. The rows are read twice: this pass
  // counts the lines up to the end marker, so that the arrays have their final size before the
  // second pass fills them by index.
  const char* first = ISO_AfterMarkerLine(text, ISO_BEGIN_LAB_DATA);
  int n = 0;
  for (const char* pos = first; *pos != '\0';) {
    char* line = nullptr;
    pos = ISO_GetLine(pos, &line);
    if (std::strstr(line, ISO_END_LAB_DATA) != nullptr) break;
    n++;
  }
  s->nLabData = n;
  // All seven arrays get the same length n, which the writers below count on when they index them
  // with nLabData. Values from an earlier read are replaced.
  for (std::vector<double>* v : {&s->C, &s->q, &s->wq, &s->wC, &s->A, &s->B, &s->D})
    v->assign(static_cast<size_t>(n), 0.0);

  const std::string name = scheme.name;
  const bool individual = name == "IndividualStdDevs";
  const bool kinniburgh =
      s->method == ISO_METHOD_KINNIBURGH || s->method == ISO_METHOD_ADV_KINNIBURGH;
  // The numbers a row must hold: those that have no default.
  int needed = 2;
  // Two numbers are enough for C and q, or for C and its deviation with the Kinniburgh methods.
  // Standard with individual deviations needs C, q and the sorbed deviation. Orear, McCammon and
  // TotalError need the aqueous deviation as a fourth, because they weight both quantities.
  if (individual && !kinniburgh) needed = (s->method == ISO_METHOD_STANDARD) ? 3 : 4;

  // A deviation that the row layout does not contain stays at 1.0 and gives a weight of 1. Nothing
  // carries over from row to row: a deviation that the layout does contain is among the needed
  // numbers, so each row sets it anew or ends the run.
  double s1 = 1.0, s2 = 1.0;
  const char* pos = first;
  for (int i = 0; i < n; i++) {
    char* line = nullptr;
    pos = ISO_GetLine(pos, &line);
    double& C = s->C[i];
    double& q = s->q[i];
    double& A = s->A[i];
    double& B = s->B[i];
    double& D = s->D[i];
    // Set before the row is read, since A, B and D may be left out at the end of a row. The arrays
    // were filled with 0, which would not do for D, as the constants use it as a divisor.
    A = 0.0;
    B = 1.0;
    D = 1.0;
    // A measured sorbed amount may lie below 0 (a mass balance of noisy
    // measurements). The constants are those of C + (B / D) q = A.
    const IsoColumn c{"aqueous concentration", IsoRange::kAtLeastZero, &C};
    const IsoColumn sorbed{"sorbed amount", IsoRange::kAnyValue, &q};
    const IsoColumn a{"A", IsoRange::kAtLeastZero, &A};
    const IsoColumn b{"B", IsoRange::kAtLeastZero, &B};
    const IsoColumn d{"D", IsoRange::kAboveZero, &D};
    // A deviation of 0 is refused below, with the weights it would divide.
    const IsoColumn sorbedDev{"sorbed standard deviation", IsoRange::kAtLeastZero, &s1};
    // The Kinniburgh layout has one deviation, the aqueous one, and it goes into s1. The
    // assignment of the weights further down swaps the roles of s1 and s2 to match.
    const IsoColumn aqueousDev{"aqueous standard deviation", IsoRange::kAtLeastZero,
                               kinniburgh ? &s1 : &s2};
    // This layout has no column for the sorbed amount, so q holds a defined 0 instead of a
    // measurement.
    if (individual && kinniburgh) q = 0.0;
    // The order in the list is the order of the numbers on the line. With Standard and
    // IndividualStdDevs the row "0.5 12 0.3" gives C = 0.5, q = 12 and s1 = 0.3, hence wq = 1 /
    // 0.3 = 3.33 and wC = 1, while A, B and D keep their defaults.
    const auto columns = [&]() -> std::vector<IsoColumn> {
      if (!individual) return {c, sorbed, a, b, d};
      if (kinniburgh) return {c, aqueousDev, a, b};
      if (s->method == ISO_METHOD_STANDARD) return {c, sorbed, sorbedDev, a, b, d};
      return {c, sorbed, sorbedDev, aqueousDev};
    };
    const IsoRowRead read = ISO_ReadRow(line, columns(), needed);
    if (!read.refusal.empty())
      FatalF(ERR_BAD_ARGS, "ISO_ReadSorpixFile() : laboratory row %d: %s", i + 1,
             read.refusal.c_str());
    const int got = read.numbers;
    if (got < needed)
      FatalF(
          ERR_BAD_ARGS,
          "ISO_ReadSorpixFile() : laboratory row %d holds %d of the %d numbers it needs: |%.200s|",
          i + 1, got, needed, line);
    if (individual && (s1 == 0.0 || s2 == 0.0))
      FatalF(ERR_BAD_ARGS,
             "ISO_ReadSorpixFile() : IndividualStdDevs weights divide by the standard deviations, "
             "and one of them is zero in laboratory row %d",
             i + 1);
    // For the schemes other than IndividualStdDevs both deviations are still 1 here, and the
    // weights of 1 set now are overwritten by the loop below.
    if (kinniburgh) {
      s->wC[i] = 1.0 / s1;
      s->wq[i] = 1.0 / s2;
    } else {
      s->wq[i] = 1.0 / s1;
      s->wC[i] = 1.0 / s2;
    }
  }

  // IndividualStdDevs matches none of the branches and so keeps the weights from the rows. The
  // other schemes give wC and wq the same value, whichever of the two the method uses later.
  for (int i = 0; i < n; i++) {
    if (name == "Uniform") {
      s->wC[i] = s->wq[i] = scheme.p1;
    } else if (name == "SorbedRelative") {
      if (s->q[i] == 0.0)
        FatalF(
            ERR_BAD_ARGS,
            "ISO_ReadSorpixFile() : SorbedRelative weights divide by the sorbed amount, which is "
            "zero in laboratory row %d",
            i + 1);
      // With a relative error of 0.1 and q = 20 the weight is 1.96 / (0.1 * 20) = 0.98.
      s->wC[i] = s->wq[i] = 1.96 / (scheme.p1 * s->q[i]);
    } else if (name == "AqueousRelative") {
      if (s->C[i] == 0.0)
        FatalF(
            ERR_BAD_ARGS,
            "ISO_ReadSorpixFile() : AqueousRelative weights divide by the aqueous concentration, "
            "which is zero in laboratory row %d",
            i + 1);
      // With a relative error of 0.05, a factor of 1 and C = 10 the weight is 1.96 / (0.05 * 1 *
      // 10) = 3.92.
      s->wC[i] = s->wq[i] = 1.96 / (scheme.p1 * scheme.p2 * s->C[i]);
    }
  }
}

// Each required marker that the text lacks, on a line of its own.
std::string MissingSorpixMarkers(const char* text) {
  // Collects all missing markers instead of stopping at the first, so the user can complete the
  // file in one go. An empty result means that nothing is missing.
  std::string missing;
  const char* begin = std::strstr(text, ISO_BEGIN_LAB_DATA);
  if (begin == nullptr) missing += std::string(ISO_BEGIN_LAB_DATA) + "\n";
  // The end marker counts only on a line after the BeginLabData line.
  const char* after = (begin != nullptr) ? ISO_GetLine(begin, nullptr) : text;
  if (std::strstr(after, ISO_END_LAB_DATA) == nullptr)
    missing += std::string(ISO_END_LAB_DATA) + "\n";
  for (const char* marker : {"WeightingScheme", "IsothermType"})
    if (std::strstr(text, marker) == nullptr) missing += std::string(marker) + "\n";
  return missing;
}

// One default parameter: its names (lumped in place of plain when the
// Langmuir-type parameters are given as a product), start, bounds and
// transformation.
struct ParamDefault {
  const char* name;
  // Null when the parameter has no product form; the plain name is then used even if lumping is
  // asked for.
  const char* lumped;
  double initial, lower, upper;
  const char* txVor;
};

// Parameters with the log10 transformation have a lower bound above 0, since the logarithm of 0
// does not exist; those whose range reaches 0 or below use "none". Within a type the product comes
// before the parameter whose name begins it, such as b*Q0Val before bVal, and ApplyRanges depends
// on that order. The result is empty for AllIsotherms and for an unknown type.
std::vector<ParamDefault> DefaultParams(const std::string& type) {
  const double lo = 1e-6, hi = 1e6;
  if (type == "LinearIsotherm") return {{"KdVal", nullptr, 100, lo, hi, "log10"}};
  if (type == "LangmuirIsotherm")
    return {{"Q0Val", "b*Q0Val", 100, lo, hi, "log10"}, {"bVal", nullptr, 50, lo, hi, "log10"}};
  if (type == "FreundlichIsotherm")
    return {{"KfVal", nullptr, 100, lo, hi, "log10"}, {"(1/n)Val", nullptr, 0.5, lo, 1, "none"}};
  if (type == "DualLangmuirIsotherm")
    return {{"Q01Val", "b1*Q01Val", 100, lo, hi, "log10"},
            {"b1Val", nullptr, 50, lo, hi, "log10"},
            {"Q02Val", "b2*Q02Val", 100, lo, hi, "log10"},
            {"b2Val", nullptr, 50, lo, hi, "log10"}};
  if (type == "Polanyi-PartitionIsotherm")
    return {{"KpVal", nullptr, 100, lo, hi, "log10"},
            {"Q0Val", nullptr, 100, lo, hi, "log10"},
            {"aVal", nullptr, 0.1, lo, 1, "none"},
            {"bVal", nullptr, 2, lo, 10, "none"}};
  if (type == "Langmuir-PartitionIsotherm")
    return {{"KpVal", nullptr, 100, lo, hi, "log10"},
            {"Q0Val", "b*Q0Val", 50, lo, hi, "log10"},
            {"bVal", nullptr, 100, lo, hi, "log10"}};
  if (type == "BET_Isotherm")
    return {{"Q0Val", "b*Q0Val", 100, lo, hi, "log10"}, {"bVal", nullptr, 100, 1, hi, "log10"}};
  if (type == "TothIsotherm")
    return {{"Q0Val", "b*Q0Val", 100, lo, hi, "log10"},
            {"bVal", nullptr, 50, lo, hi, "log10"},
            {"nVal", nullptr, 0.5, lo, 1, "none"}};
  if (type == "Langmuir-FreundlichIsotherm")
    return {{"Q0Val", nullptr, 100, lo, hi, "log10"},
            {"bVal", nullptr, 50, lo, hi, "log10"},
            {"(1/n)Val", nullptr, 0.5, lo, 1, "none"}};
  if (type == "PolanyiIsotherm")
    return {{"Q0Val", nullptr, 100, lo, hi, "log10"},
            {"aVal", nullptr, 0.1, lo, 1, "none"},
            {"bVal", nullptr, 2, lo, 10, "none"}};
  if (type == "Freundlich-PartitionIsotherm")
    return {{"KfVal", nullptr, 100, lo, hi, "log10"},
            {"(1/n)Val", nullptr, 0.5, lo, 1, "none"},
            {"KpVal", nullptr, 100, lo, hi, "log10"}};
  if (type == "OrearIsotherm")
    return {{"aVal", nullptr, 0.5, 0, 1, "none"}, {"bVal", nullptr, 100, 1, hi, "log10"}};
  if (type == "McCammonIsotherm")
    return {{"AVal", nullptr, 0.0125, 0, 0.025, "none"},
            {"BVal", nullptr, -0.25, -0.5, 0, "none"},
            {"CVal", nullptr, 0.0125, 0, 0.025, "none"},
            {"EVal", nullptr, -0.25, -0.5, 0, "none"}};
  return {};
}

void SetNode(IsoParamList* node, const char* name, double initial, double lower, double upper,
             const char* txVor) {
  // Text longer than the field is cut, not refused. The input and output transformations are
  // "none" for all nodes; only tx_vor differs between parameters.
  std::snprintf(node->name, sizeof(node->name), "%s", name);
  std::snprintf(node->tx_in, sizeof(node->tx_in), "%s", "none");
  std::snprintf(node->tx_vor, sizeof(node->tx_vor), "%s", txVor);
  std::snprintf(node->tx_out, sizeof(node->tx_out), "%s", "none");
  node->initialValue = initial;
  node->lowerBound = lower;
  node->upperBound = upper;
  // The default step for finite differences, which the fourth value of a ranges line can replace.
  node->diffIncrement = 0.001;
}

IsoParamList* Append(IsoParamList* tail) {
  // The list owns itself through pNxt, and the returned pointer is only a view of the new node.
  // Call this with the last node: assigning pNxt would destroy any nodes already hanging there.
  tail->pNxt = std::make_unique<IsoParamList>();
  return tail->pNxt.get();
}

// Each line of the ranges section sets the bounds, transformation and
// increment of the first parameter whose name, without "Val", begins it.
void ApplyRanges(IsoParamList* head, const std::string& ranges) {
  const char* pos = ranges.c_str();
  while (*pos != '\0') {
    char* line = nullptr;
    pos = ISO_GetLine(pos, &line);
    for (IsoParamList* node = head; node != nullptr; node = node->pNxt.get()) {
      const size_t len = std::strlen(node->name);
      // Drops the ending "Val", so Q0Val is matched by lines that start with Q0. A name of three
      // characters or fewer would leave a prefix of 0, which matches every line, so parameter
      // names must be longer.
      const size_t prefix = (len > 3) ? len - 3 : 0;
      // Only the prefix is compared, and the first node that fits takes the line. For "b*Q0 1 500"
      // the node b*Q0Val has to come before bVal, because the prefix "b" fits that line too and
      // would leave "*Q0" to be read as the lower bound.
      if (std::strncmp(line, node->name, prefix) != 0) continue;
      const std::vector<std::string> words = Words(line + prefix);
      // Lower and upper bound, transformation and increment; the values not
      // given keep the defaults.
      double* numbers[4] = {&node->lowerBound, &node->upperBound, nullptr, &node->diffIncrement};
      const char* what[4] = {"lower bound", "upper bound", "", "DiffIncrement"};
      // The position decides the meaning. "Q0 1 500 log10 0.01" sets the bounds to 1 and 500, the
      // transformation to log10 and the increment to 0.01. To change a later value, the ones
      // before it must be given as well, and words beyond the fourth are ignored.
      for (size_t k = 0; k < words.size() && k < 4; k++) {
        if (numbers[k] == nullptr) {
          std::snprintf(node->tx_vor, sizeof(node->tx_vor), "%s", words[k].c_str());
          continue;
        }
        double value = 0.0;
        const WordStatus status = ParseNumberWord(words[k].c_str(), &value);
        const char* why = nullptr;
        if (status == WordStatus::kMalformed) why = "is not a number";
        if (status == WordStatus::kNotFinite) why = "is not a finite number";
        // A finite difference needs a step.
        if (status == WordStatus::kOk && k == 3 && !(value > 0.0)) why = "must be greater than 0";
        if (why != nullptr)
          FatalF(ERR_BAD_ARGS, "ISO_CreateParamList() : ranges line |%s|: %s |%s| %s", line,
                 what[k], words[k].c_str(), why);
        *numbers[k] = value;
      }
      // The start moves to the middle of the bounds on any matching line, even one that gives no
      // bounds: 1 and 500 give 250.5, and the default bounds 1e-6 and 1e6 give about 500000 in
      // place of the default start.
      node->initialValue = 0.5 * (node->lowerBound + node->upperBound);
      break;
    }
  }
}

int CountNodes(const IsoParamList* list) {
  int n = 0;
  for (; list != nullptr; list = list->pNxt.get()) n++;
  return n;
}
}  // namespace

// The table stores pointers into s and lambdas that hold s, so s must outlive the table.
// WeightingScheme is kept as plain text here, because its check in ReadScheme needs the method. A
// limit such as Above or Between applies to the key just before it.
KeywordTable SorpixSettings::Keywords(SorpixSettings* s) {
  KeywordTable keywords(ISO_SORPIX_FILE);
  keywords
      .Call(
          "IsothermType", [s](char* line) { s->isoType = ValueWord(line); }, "text")
      // The aqueous solubility divides and bounds the concentrations.
      .Real("Solubility", &s->solubility)
      .Above(0.0)
      .Choice("LumpedQ0*b", &s->lumped, {{"yes", true}, {"no", false}}, WordMatch::kEquals)
      .Call(
          "SolutionMethod", [s](char* line) { s->method = MethodOf(ValueWord(line)); }, "text",
          "Standard")
      .Call(
          "WeightingScheme", [s](char* line) { s->scheme = TextAfterFirstWord(line); }, "text")
      .Call(
          "PreserveOutputFiles", [s](char*) { s->preserveOutputFiles = 1; }, "flag")
      .Set("ExcludeInsensitiveParameters", &s->excludeInsensitiveParams, true)
      .Set("IncludeInsensitiveParameters", &s->excludeInsensitiveParams, false)
      .Set("ExcludeInsensitiveObservations", &s->excludeInsensitiveObs, true)
      .Set("IncludeInsensitiveObservations", &s->excludeInsensitiveObs, false)
      // 0 asks for 20 times the number of parameters.
      .Int("PopSize", &s->swarmSize)
      .AtLeast(0)
      .Int("MaxGens", &s->generations)
      .AtLeast(0)
      // 0 halvings solve every sample to 0.
      .Int("MaxBisections", &s->maxBisections)
      .Between(0, ISO_MAX_BISECTIONS);
  return keywords;
}

IsoParamList::~IsoParamList() {
  // Takes the nodes apart in a loop, since the default destructor would call itself once per node
  // and a TotalError list has one node for each laboratory row. On each pass next takes over the
  // successor before the old node is deleted, so the deleted node no longer owns anything.
  std::unique_ptr<IsoParamList> next = std::move(pNxt);
  while (next != nullptr) next = std::move(next->pNxt);
}

// Uses settings of its own, so nothing else the caller has read is touched. Without a line that
// begins with SolutionMethod, the default method of SorpixSettings is returned.
int ISO_GetMethod(char* text) {
  SorpixSettings settings;
  std::string line;
  if (LineBeginningWith(text, "SolutionMethod", &line)) TakeLine(&settings, line, 2);
  return settings.method;
}

// Both fields of s are always written, with the defaults of SorpixSettings for a keyword that has
// no line. A 0 is kept as it is here and is replaced only in ISO_CreateVorlaneFile, when the
// number of parameters is known.
void ISO_GetSwarmParams(char* text, ISO_SETTINGS_STRUCT* s) {
  SorpixSettings settings;
  for (const char* keyword : {"PopSize", "MaxGens"}) {
    std::string line;
    if (!LineBeginningWith(text, keyword, &line)) continue;
    // A keyword without its number would leave the setting undefined.
    if (KeywordTable::KeywordValue(line.c_str()).empty())
      FatalF(ERR_BAD_ARGS, "ISO_GetSwarmParams() : %s needs a number: |%.200s|", keyword,
             line.c_str());
    TakeLine(&settings, line, 2);
  }
  s->swarmSize = settings.swarmSize;
  s->generations = settings.generations;
}

void ISO_GetSolutionSettings(char* text, ISO_SETTINGS_STRUCT* s) {
  // s->method must be set before this call. Standard and TotalError use no bisection, so a
  // MaxBisections line is not looked at for them and s->maxBisections keeps its value.
  if (s->method == ISO_METHOD_STANDARD || s->method == ISO_METHOD_TOTAL_ERROR) return;
  SorpixSettings settings;
  std::string line;
  if (LineBeginningWith(text, "MaxBisections", &line)) TakeLine(&settings, line, 2);
  s->maxBisections = settings.maxBisections;
}

// The order of the steps matters: the type decides whether Solubility is required, the method is
// needed to check the weighting scheme, and method and scheme together fix the layout of the
// laboratory rows. A refusal at any step ends the run, so the caller sees s only when it is
// completely filled.
void ISO_ReadSorpixFile(ISO_SETTINGS_STRUCT* s) {
  std::vector<char> buffer = ISO_ReadText(ISO_SORPIX_FILE);
  if (buffer.empty()) FatalF(ERR_FILE_IO, "ISO_ReadSorpixFile() : empty or nonexistant input file");
  char* text = buffer.data();

  const std::string missing = MissingSorpixMarkers(text);
  if (!missing.empty()) {
    std::printf("The following tokens are missing:\n%s", missing.c_str());
    std::string list = missing;
    for (char& c : list)
      if (c == '\n') c = ' ';
    FatalF(ERR_FILE_IO, "ISO_ReadSorpixFile() : missing tokens: %s", list.c_str());
  }

  SorpixSettings settings;
  TakeKeyword(text, "IsothermType", &settings);
  std::snprintf(s->isoType, sizeof(s->isoType), "%s", settings.isoType.c_str());
  if (settings.isoType.empty() || !IsKnownIsotherm(s->isoType)) {
    FatalList(
        ERR_BAD_ARGS, "ISO_ReadSorpixFile() : Unknown isotherm type, valid types are:",
        {kShortStars, "   AllIsotherms", "   BET_Isotherm", "   DualLangmuirIsotherm",
         "   FreundlichIsotherm", "   Freundlich-PartitionIsotherm", "   LinearIsotherm",
         "   LangmuirIsotherm", "   Langmuir-FreundlichIsotherm", "   Langmuir-PartitionIsotherm",
         "   PolanyiIsotherm", "   Polanyi-PartitionIsotherm", "   TothIsotherm", kShortStars});
  }
  const std::string type = s->isoType;
  // These kinds have an Sw line in their template section, and AllIsotherms includes them. For the
  // other types the Solubility keyword is not searched for.
  if (type == "Polanyi-PartitionIsotherm" || type == "PolanyiIsotherm" || type == "BET_Isotherm" ||
      type == "AllIsotherms") {
    if (!TakeKeyword(text, "Solubility", &settings)) {
      std::printf("The following token is missing: Solubility \n");
      FatalF(ERR_FILE_IO, "ISO_ReadSorpixFile() : missing token: Solubility");
    }
    // TakeKeyword has already checked the number; the word itself is kept as well, so that the
    // template gets the solubility exactly as the user wrote it, without rounding.
    settings.solubilityText = ValueWord(LineAt(std::strstr(text, "Solubility")).c_str());
  }
  std::snprintf(s->solubility, sizeof(s->solubility), "%s", settings.solubilityText.c_str());

  if (TakeKeyword(text, "LumpedQ0*b", &settings)) {
    settings.lumpedText =
        KeywordTable::KeywordValue(LineAt(std::strstr(text, "LumpedQ0*b")).c_str());
    // The keyword without a value is recorded as "no".
    if (settings.lumpedText.empty()) settings.lumpedText = "no";
  }
  std::snprintf(s->lumpedText, sizeof(s->lumpedText), "%s", settings.lumpedText.c_str());

  // Must come before ReadScheme and ReadLabData, which both depend on the method.
  s->method = ISO_GetMethod(text);
  TakeKeyword(text, "WeightingScheme", &settings, 0);
  const Scheme scheme = ReadScheme(settings.scheme, s->method);
  ReadLabData(text, scheme, s);

  // Tested in this order, so that an Include keyword wins over its Exclude.
  for (const char* flag :
       {"PreserveOutputFiles", "ExcludeInsensitiveParameters", "IncludeInsensitiveParameters",
        "ExcludeInsensitiveObservations", "IncludeInsensitiveObservations"})
    TakeKeyword(text, flag, &settings, 1);
  s->preserveOutputFiles = settings.preserveOutputFiles;
  s->bExcludeInsensitiveParams = settings.excludeInsensitiveParams;
  s->bExcludeInsensitiveObs = settings.excludeInsensitiveObs;

  s->bAllIsotherms = type == "AllIsotherms";
  s->bLumped = settings.lumped;

  // Read before the copy below, so that a refused setting leaves no file.
  ISO_GetSwarmParams(text, s);
  ISO_GetSolutionSettings(text, s);

  if (s->preserveOutputFiles == 1) {
    FILE* copy = std::fopen("SorpixIn.str", "w");
    if (copy == nullptr) FileOpenFailure("ISO_ReadSorpixFile", "SorpixIn.str");
    for (const char* c = text; *c != '\0'; c++) std::fputc(*c, copy);
    std::fclose(copy);
  }
}

// Reads the file again, so it can be called without ISO_ReadSorpixFile. The section is optional:
// without a begin marker the result is empty and the default bounds stay in force. A begin marker
// without an end marker after it ends the run.
std::string ISO_GetRangesSection() {
  std::vector<char> buffer = ISO_ReadText(ISO_SORPIX_FILE);
  if (buffer.empty())
    FatalF(ERR_FILE_IO, "ISO_GetRangesSection() : empty or non-existant input file");
  const char* text = buffer.data();
  const char* begin = std::strstr(text, gBeginRanges);
  if (begin == nullptr) return "";
  if (std::strstr(begin, gEndRanges) == nullptr) {
    std::printf("Missing token (End*Ranges)\n");
    FatalF(ERR_FILE_IO, "Missing token (End*Ranges)\n");
  }
  std::string section;
  // The first call only skips what is left of the marker line. The section is closed by a line
  // that begins with the end marker.
  for (const char* pos = ISO_GetLine(begin, nullptr); *pos != '\0';) {
    char* line = nullptr;
    pos = ISO_GetLine(pos, &line);
    if (BeginsWith(line, gEndRanges)) break;
    section += line;
    section += '\n';
  }
  return section;
}

// Fills head in place and appends the other nodes behind it, so head must be an existing node that
// the caller owns. The isotherm type must be a single kind; AllIsotherms has no default parameters
// and ends the run here.
void ISO_CreateParamList(IsoParamList* head, ISO_SETTINGS_STRUCT* s) {
  const std::vector<ParamDefault> defaults = DefaultParams(s->isoType);
  if (defaults.empty()) {
    std::printf("ISO_CreateParamList() : Unknown Isotherm type\n");
    // release() empties head->pNxt before the nodes are deleted, so head does not own them a
    // second time.
    ISO_DestroyIsoParamList(head->pNxt.release());
    FatalF(ERR_BAD_ARGS, "ISO_CreateParamList() : Unknown Isotherm type");
  }
  const bool freundlich = std::strcmp(s->isoType, "FreundlichIsotherm") == 0;
  IsoParamList* tail = head;
  for (size_t k = 0; k < defaults.size(); k++) {
    const ParamDefault& d = defaults[k];
    if (k > 0) tail = Append(tail);
    if (freundlich) std::printf((k == 0) ? "Adding Kf val\n" : "Adding (1/n) val\n");
    // With lumping on, LangmuirIsotherm gets b*Q0Val and bVal instead of Q0Val and bVal.
    // ISO_CreateTemplateFile must make the same choice from bLumped, or the names no longer meet.
    const char* name = (s->bLumped && d.lumped != nullptr) ? d.lumped : d.name;
    SetNode(tail, name, d.initial, d.lower, d.upper, d.txVor);
  }
  if (s->method == ISO_METHOD_ADV_KINNIBURGH) {
    tail = Append(tail);
    // Added before the ranges are applied, so a ranges line beginning with "X" can change its
    // bounds. The template carries the name in its KinniburghLossTerm line.
    SetNode(tail, "XVal", 0.0, 0.0, 1.0, "none");
  }

  const std::string ranges = ISO_GetRangesSection();
  if (!ranges.empty()) ApplyRanges(head, ranges);

  // These nodes come after ApplyRanges, so no ranges line can reach them. Each laboratory
  // concentration becomes a parameter to be estimated, named after its row from Conc0_Val on.
  if (s->method == ISO_METHOD_TOTAL_ERROR) {
    for (int i = 0; i < s->nLabData; i++) {
      tail = Append(tail);
      char name[ISO_PARAM_NAME_SIZE];
      std::snprintf(name, sizeof(name), "Conc%d_Val", i);
      // The small offset keeps the bounds apart when the measured concentration is 0: x = 1e-10
      // gives 5e-11 to 2e-10, where 0 would give an empty range. For C = 4 the range is
      // practically 2 to 8.
      const double x = s->C[i] + 1e-10;
      SetNode(tail, name, x, 0.5 * x, 2.0 * x, "none");
    }
  }
}

// Deletes the whole chain from p on, through the destructor. p must come from new and must not
// still be held by the pNxt of another node; null is allowed.
void ISO_DestroyIsoParamList(IsoParamList* p) { delete p; }

// Expects VorOutput0.txt of a finished run. Names that the list does not contain are ignored, and
// nodes the output does not mention keep their values. The bounds and increments are not changed.
void ISO_RefreshParamList(IsoParamList* list) {
  std::vector<char> buffer = ISO_ReadText("VorOutput0.txt");
  if (buffer.empty())
    FatalF(ERR_FILE_IO, "ISO_RefreshParamList() : empty or nonexistent output file");
  const char* at = std::strstr(buffer.data(), "Optimal Parameter Set");
  if (at == nullptr)
    FatalF(ERR_FILE_IO, "ISO_RefreshParamList() : couldn't locate Optimal Parameter Set");
  for (const char* pos = ISO_GetLine(at, nullptr);;) {
    // Checked on each pass, so a result section cut off before its closing heading ends the run
    // instead of reading on past the text.
    if (*pos == '\0')
      FatalF(ERR_FILE_IO, "ISO_RefreshParamList() : couldn't locate Observation Residuals");
    char* line = nullptr;
    pos = ISO_GetLine(pos, &line);
    if (std::strstr(line, "Observation Residuals") != nullptr) break;
    // Parameter lines have the form "name : value"; headings and blank lines have no colon and are
    // skipped.
    if (std::strchr(line, ':') == nullptr) continue;
    const std::string copy = line;
    char name[TEXT_SIZE];
    const int rest = ExtractColString(copy.c_str(), name, ':');
    ValidateExtraction(rest, 1, 2, "ISO_RefreshParamList()");
    const std::string value = copy.substr(static_cast<size_t>(rest));
    MyTrim(name);
    for (IsoParamList* node = list; node != nullptr; node = node->pNxt.get()) {
      if (std::strcmp(node->name, name) != 0) continue;
      // atof reports no error: a value that is not a number becomes a start of 0.
      node->initialValue = std::atof(value.c_str());
      // The next vorIn.txt written from this list therefore carries no transformation for the
      // refreshed parameters.
      std::snprintf(node->tx_vor, sizeof(node->tx_vor), "%s", "none");
      break;
    }
  }
}

// The parameter names in the template are the places where the values of a run go when
// IsothermIn.txt is made from it. They must therefore equal the names from ISO_CreateParamList.
// The sections of all kinds are written each time, and the IsothermType line tells which one
// applies.
void ISO_CreateTemplateFile(ISO_SETTINGS_STRUCT* s) {
  FILE* f = std::fopen("IsothermIn.tpl", "w");
  if (f == nullptr) FileOpenFailure("ISO_CreateTemplateFile", "IsothermIn.tpl");
  const bool lumped = s->bLumped;
  // First the input key, then the parameter name, both switched to the product form together. The
  // Polanyi and Langmuir-Freundlich sections keep plain Q0, in line with DefaultParams, which has
  // no product for them.
  const char* q0 = lumped ? "b*Q0 b*Q0Val" : "Q0 Q0Val";
  const char* sw = s->solubility;

  std::fprintf(f, "Isotherm Template File, AutoGenerated by Vorlane\n");
  std::fprintf(f, "IsothermType %s\n", s->isoType);
  std::fprintf(f, "KinniburghLossTerm  XVal\n\n");

  auto section = [f](const char* type, std::initializer_list<std::string> lines) {
    std::fprintf(f, "Begin%s\n", type);
    for (const std::string& line : lines) std::fprintf(f, "%s\n", line.c_str());
    std::fprintf(f, "End%s\n\n", type);
  };
  const std::string swLine = std::string("Sw ") + sw;
  section("LinearIsotherm", {"Kd KdVal"});
  section("LangmuirIsotherm", {q0, "b  bVal"});
  section("FreundlichIsotherm", {"Kf KfVal", "(1/n)  (1/n)Val"});
  section("Polanyi-PartitionIsotherm", {"Q0 Q0Val", "a  aVal", "b  bVal", "Kp KpVal", swLine});
  section("Langmuir-PartitionIsotherm", {q0, "b  bVal", "Kp KpVal"});
  section("PolanyiIsotherm", {"Q0 Q0Val", "a  aVal", "b  bVal", swLine});
  section("BET_Isotherm", {q0, "b  bVal", swLine});
  section("TothIsotherm", {q0, "b  bVal", "n  nVal"});
  section("Langmuir-FreundlichIsotherm", {"Q0 Q0Val", "b  bVal", "(1/n)  (1/n)Val"});
  section("Freundlich-PartitionIsotherm", {"Kf KfVal", "Kp  KpVal", "(1/n)  (1/n)Val"});
  section("DualLangmuirIsotherm", {lumped ? "b1*Q01 b1*Q01Val" : "Q01 Q01Val", "b1  b1Val",
                                   lumped ? "b2*Q02 b2*Q02Val" : "Q02 Q02Val", "b2  b2Val"});
  section("OrearIsotherm", {"a aVal", "b  bVal"});
  section("McCammonIsotherm", {"A AVal", "B  BVal", "C   CVal", "_E_   EVal", "F   FVal"});

  std::fprintf(f, "Name\tC\n");
  std::fprintf(f, "BeginConcentrations\n");
  for (int i = 0; i < s->nLabData; i++) {
    // With TotalError the concentration is a parameter, so its name stands in place of the number.
    // Orear and McCammon rows also carry the sorbed amount and both weights, in the order C, q,
    // wC, wq. The other methods need the concentration alone.
    switch (s->method) {
      case ISO_METHOD_TOTAL_ERROR:
        std::fprintf(f, "obs%d\tConc%d_Val\n", i, i);
        break;
      case ISO_METHOD_OREAR:
      case ISO_METHOD_MCCAMMON:
        std::fprintf(f, "obs%d\t%E\t%E\t%E\t%E\n", i, s->C[i], s->q[i], s->wC[i], s->wq[i]);
        break;
      default:
        std::fprintf(f, "obs%d\t%E\n", i, s->C[i]);
        break;
    }
  }
  std::fprintf(f, "EndConcentrations\n");

  // The constants have no row names; they belong to the concentrations by position, so both loops
  // must run over the same rows in the same order.
  auto constants = [f, s]() {
    std::fprintf(f, "\nBeginExperimentalConstants\n");
    for (int i = 0; i < s->nLabData; i++)
      std::fprintf(f, "%E  %E  %E\n", s->A[i], s->B[i], s->D[i]);
    std::fprintf(f, "EndExperimentalConstants\n");
  };
  auto method = [f, s](const char* name) {
    std::fprintf(f, "\nBegin%sMethod\n", name);
    std::fprintf(f, "MaxBisections  %d\n", s->maxBisections);
    std::fprintf(f, "End%sMethod\n", name);
  };
  // Standard and TotalError need no solution block. Only the two Kinniburgh methods also get the
  // constants A, B and D.
  switch (s->method) {
    case ISO_METHOD_KINNIBURGH:
      method("Kinniburgh");
      constants();
      break;
    case ISO_METHOD_ADV_KINNIBURGH:
      method("AdvancedKinniburgh");
      constants();
      break;
    case ISO_METHOD_OREAR:
      method("Orear");
      break;
    case ISO_METHOD_MCCAMMON:
      method("McCammon");
      break;
    default:
      break;
  }
  std::fclose(f);
}

void ISO_CreateVorlaneFile(const char* programType, IsoParamList* list, bool stats,
                           ISO_SETTINGS_STRUCT* s) {
  const int nodes = CountNodes(list);
  // The result is stored in s, so a later call with a list of another length keeps the numbers of
  // the first. Two Langmuir parameters give a swarm of 40; with TotalError and 10 rows there are
  // 12 parameters and the swarm is 240.
  if (s->swarmSize == 0) s->swarmSize = 20 * nodes;
  if (s->generations == 0) s->generations = 20 * nodes;

  FILE* f = std::fopen("vorIn.txt", "w");
  if (f == nullptr) FileOpenFailure("ISO_CreateVorlaneFile", "vorIn.txt");
  std::fprintf(f,
               "#Configuration File for Vorlane Program\n\nProgramType %s\n\nModelSubdir    .\n\n"
               "NumDigitsOfPrecision 16\n\nBeginFilePairs\n%s\t%s\nEndFilePairs\n\n",
               programType, "IsothermIn.tpl", "IsothermIn.txt");
  if (stats) std::fprintf(f, "CheckSensitivities no\n");

  // Standard and TotalError both run this model; they differ in their parameters and observations,
  // not in the executable.
  const char* model = "Isotherm()";
  switch (s->method) {
    case ISO_METHOD_OREAR:
      model = "Orear()";
      break;
    case ISO_METHOD_MCCAMMON:
      model = "McCammon()";
      break;
    case ISO_METHOD_KINNIBURGH:
      model = "Kinniburgh()";
      break;
    case ISO_METHOD_ADV_KINNIBURGH:
      model = "AdvancedKinniburgh()";
      break;
    default:
      break;
  }
  std::fprintf(f, "ModelExecutable    %s\n\n", model);

  std::fprintf(f,
               "#Parameter Specification\nBeginParams\n"
               "#parameter\tinit.\tlow\thigh\ttx_in  tx_vor\ttx_out\n");
  for (IsoParamList* p = list; p != nullptr; p = p->pNxt.get())
    std::fprintf(f, "%s\t%E\t%E\t%E\t%s\t%s\t%s\n", p->name, p->initialValue, p->lowerBound,
                 p->upperBound, p->tx_in, p->tx_vor, p->tx_out);
  std::fprintf(f, "EndParams\n\n");

  // The starting values stand on one line without names, so they must follow the same list order
  // as the BeginParams block above.
  if (s->method == ISO_METHOD_TOTAL_ERROR) {
    std::fprintf(f, "BeginInitParams\n");
    for (IsoParamList* p = list; p != nullptr; p = p->pNxt.get())
      std::fprintf(f, "%E  ", p->initialValue);
    std::fprintf(f, "\nEndInitParams\n\n");
  }

  std::fprintf(f,
               "#Observation Configuration\nBeginObservations\n"
               "#observation\tvalue\tweight\tfile\t\tkeyword\t\tline\tcolumn\n");
  const int n = s->nLabData;
  // The names start at first, while the line number always starts at 1, because each group reads
  // the same rows of IsothermOut.txt from its own column. Column 2 goes with C and column 3 with
  // q.
  auto observations = [f, n](int first, const std::vector<double>& value,
                             const std::vector<double>& weight, int column) {
    for (int i = 0; i < n; i++)
      std::fprintf(f, "obs%d\t%E\t%E\t%s\tConcentration\t%d\t%d\n", first + i, value[i], weight[i],
                   "IsothermOut.txt", i + 1, column);
  };
  switch (s->method) {
    case ISO_METHOD_OREAR:
    case ISO_METHOD_MCCAMMON:
    case ISO_METHOD_TOTAL_ERROR:
      observations(0, s->q, s->wq, 3);
      observations(n, s->C, s->wC, 2);
      break;
    case ISO_METHOD_KINNIBURGH:
    case ISO_METHOD_ADV_KINNIBURGH:
      observations(0, s->C, s->wC, 2);
      break;
    default:
      observations(0, s->q, s->wq, 3);
      break;
  }

  // The settings of all the algorithms are written whatever programType is, so the same layout
  // serves each kind of run.
  std::fprintf(f,
               "EndObservations\n\n#Configuration for Levenberg-Marquardt algorithm\n"
               "BeginLevMar\n"
               "  InitialLambda    10.0\n"
               "  LambdaScaleFactor    1.1\n"
               "  MoveLimit    0.1\n"
               "  AlgorithmConvergenceValue    1E-10\n"
               "  LambdaPhiRatio    0.3\n"
               "  LambdaRelReduction    0.01\n"
               "  MaxLambdas    10\n"
               "  MaxIterations    100\n"
               "EndLevMar\n\n");
  std::fprintf(f,
               "BeginParticleSwarm\n  SwarmSize %d\n  InertiaReductionRate linear\n"
               "  NumGenerations %d\n  InitPopulationMethod LHS\n  ConvergenceVal -1.00\n"
               "  EndParticleSwarm\n\n",
               s->swarmSize, s->generations);
  std::fprintf(f,
               "#Powell's Algorithm Configuration\nBeginPowellAlg\nConvergenceVal 1E-10\n"
               "MaxIterations 200\nEndPowellAlg\n\n"
               "#Configuration of One-Dimensional Search\nBegin1dSearch\n"
               "1dSearchConvergeVal 1.000000E-006\n1dSearchMethod Brent\nEnd1dSearch\n\n");

  std::fprintf(f,
               "BeginMathAndStats\nDiffType    forward\nDiffIncType    value-relative\n"
               "DiffIncrement    ");
  // One increment per parameter, on a single line and without names, so the order has to be that
  // of the BeginParams block.
  for (IsoParamList* p = list; p != nullptr; p = p->pNxt.get())
    std::fprintf(f, "%E  ", p->diffIncrement);
  std::fprintf(f, "\n");
  if (stats) {
    for (const char* line : {"StdDev", "StdErr", "CorrCoeff", "Beale", "Linssen", "CooksD",
                             "DFBETAS", "Confidence", "NormPlot", "Sensitivity", "Matrices",
                             "RunsTest", "AutorunFunction", "BestBoxCox", "MMRI"})
      std::fprintf(f, "%s\n", line);
    std::fprintf(f, "%s\n",
                 s->bExcludeInsensitiveObs ? "ExcludeInsensitiveObservations"
                                           : "IncludeInsensitiveObservations");
    std::fprintf(f, "%s\n",
                 s->bExcludeInsensitiveParams ? "ExcludeInsensitiveParameters"
                                              : "IncludeInsensitiveParameters");
  }
  std::fprintf(f, "EndMathAndStats\n");

  // This file is optional. If it exists, its content is appended unchanged behind the generated
  // blocks; if it cannot be opened, the step is passed over without a message.
  FILE* extras = std::fopen("VorInExtras.txt", "r");
  if (extras != nullptr) {
    char piece[1000];
    size_t got;
    while ((got = std::fread(piece, 1, 999, extras)) > 0) std::fwrite(piece, 1, got, f);
    std::fclose(extras);
  }
  std::fclose(f);
}
