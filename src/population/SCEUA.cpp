/*
 * Minimises the model's objective by shuffled complex evolution: a ranked population is dealt into
 * complexes, each complex improves its poor points by simplex steps, and the results are merged
 * and ranked again. Optimize has InitFromFile write the settings to a control file, scein reads
 * them back and corrects them, and sceua runs the search with cce for the steps and Evaluate for
 * the model runs. The current best point travels in m_Point, and bounds and ranges are shared
 * through members. The file names must be set before scein runs, and m_Range before getpnt or
 * parstt is called.
 */
#include "population/SCEUA.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/KeywordTable.h"
#include "core/LineReader.h"
#include "core/ModelABC.h"
#include "core/NumberText.h"
#include "core/Processes.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "model/Model.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"
#include "run/RegistryLookup.h"
#include "run/ReportWriters.h"

namespace {

// The two negative codes go to WriteInnerEval in place of a step number, before and after a series
// of evaluations.
constexpr int INNER_EVAL_START = -15;
constexpr int INNER_EVAL_DONE = -3;
// Length of the record of best values in sceua. It also caps kstop, which counts back from the
// record's last element and must not reach past its first.
constexpr int kHistory = 20;
// Caps the number of complexes times the points in each, and with it the number of complexes
// alone.
constexpr int kMaxPopulation = 1320;
constexpr int kMaxSubComplex = 50;
constexpr int kDefaultSeed = 1969;

using Points = std::vector<std::vector<double>>;

// Ranks points by value, ascending; equal values never change places.
void SortPoints(int count, Points* x, std::vector<double>* xf) {
  for (int i = 0; i < count; i++) {
    for (int j = i + 1; j < count; j++) {
      if ((*xf)[j] < (*xf)[i]) {
        // Value and point are swapped together, so one index keeps naming the same point in both
        // arrays.
        std::swap((*xf)[i], (*xf)[j]);
        std::swap((*x)[i], (*x)[j]);
      }
    }
  }
}

void WriteNames(FILE* out, const std::vector<std::string>& names, const char* format) {
  for (const std::string& name : names) std::fprintf(out, format, name.c_str());
}

void WriteValues(FILE* out, const std::vector<double>& x, const char* format) {
  for (double v : x) std::fprintf(out, format, v);
}

// Opens a file of the search, ending the run when it cannot be opened: the
// search cannot go on without its control or report file.
FILE* OpenOrFail(const std::string& name, const char* mode) {
  FILE* file = std::fopen(name.c_str(), mode);
  if (file == nullptr) FileOpenFailure("SCEUA", name.c_str());
  return file;
}

// The numbers of the next line of the control file, one per letter of kinds
// ('i' a whole number, 'r' a real). The search wrote the file itself, so
// anything else means the file was changed under it, and the run ends
// naming the file, the line and the word.
std::vector<double> ReadControlLine(FILE* in, const std::string& name, int lineNo,
                                    const char* kinds) {
  char line[1600];
  if (std::fgets(line, sizeof(line), in) == nullptr) {
    FatalF(ERR_FILE_IO, "%s: line %d is missing", name.c_str(), lineNo);
  }
  std::vector<double> values;
  const char* text = line;
  for (int k = 0; kinds[k] != '\0'; k++) {
    // The word is kept for the error message; the number itself is parsed from the text.
    char word[TEXT_SIZE];
    FirstWordOf(text, word, TEXT_SIZE);
    double v = 0.0;
    bool ok = (ParseNumberWord(text, &v) == WordStatus::kOk);
    if (ok && kinds[k] == 'i') {
      // The callers cast these values to int, and such a cast is undefined for a double outside
      // the int range, so the range is settled here.
      ok = (v == std::trunc(v)) && (v >= static_cast<double>(INT_MIN)) &&
           (v <= static_cast<double>(INT_MAX));
    }
    if (!ok) {
      FatalF(ERR_FILE_IO, "%s, line %d, value %d: |%s| is not a %s", name.c_str(), lineNo, k + 1,
             word, (kinds[k] == 'r') ? "finite number" : "whole number");
    }
    values.push_back(v);
    text = TextAfterFirstWord(text);
  }
  return values;
}

}  // namespace

std::string SCEFileName(const char* stem, const char* extension) {
  const int rank = ProcessNumber();
  std::string name = stem;
  if (rank != 0) name += std::to_string(rank);
  return name + extension;
}

// Draws nps different positions out of npg, favouring the low ones, which hold the better points
// of a sorted complex. The chance falls linearly with the position: with npg = 5 it is 5/15 for
// position 0 and 1/15 for position 4.
std::vector<int> SCESubComplexPositions(int npg, int nps) {
  std::vector<int> lcs(static_cast<size_t>(nps));
  // With nps above npg the loop below could not find enough different positions and would not end,
  // so the positions are simply counted off.
  if (nps >= npg) {
    for (int k = 0; k < nps; k++) lcs[k] = k;
    return lcs;
  }
  const double a = static_cast<double>(npg) + 0.5;
  const double b = static_cast<double>(npg) * static_cast<double>(npg + 1);
  for (int k = 0; k < nps; k++) {
    for (;;) {
      // Inverts the cumulative distribution of the falling chances. For npg = 5, a is 5.5 and b is
      // 30: a draw of 0 gives position 0, and 0.5 gives 5.5 - sqrt(15.25) = 1.59, so position 1.
      const double d = a * a - b * UniformRandom();
      int lpos = static_cast<int>(a - std::sqrt(std::max(d, 0.0)));
      // A draw close to 1 can round up to npg itself, one past the last position.
      if (lpos > npg - 1) lpos = npg - 1;
      // The search stops at k because the later elements are still zero and would make position 0
      // look taken.
      if (std::find(lcs.begin(), lcs.begin() + k, lpos) == lcs.begin() + k) {
        lcs[k] = lpos;
        break;
      }
    }
  }
  // Increasing positions keep the sub-complex ranked, and cce relies on that: it takes the first
  // point as the best and the last as the worst.
  std::sort(lcs.begin(), lcs.end());
  return lcs;
}

// Complex k owns the elements m * ngs + k, so dropping the last complex removes every ngs-th
// element. With ngs = 3 and npg = 2, elements 0, 1, 3 and 4 stay, and they come out laid out for
// two complexes. Ranked input stays ranked.
void SCERemoveLastComplex(int ngs, int npg, Points* points, std::vector<double>* values) {
  Points kept;
  std::vector<double> keptValues;
  kept.reserve(static_cast<size_t>(npg) * static_cast<size_t>(ngs - 1));
  for (int m = 0; m < npg; m++) {
    for (int k = 0; k < ngs - 1; k++) {
      const size_t old = static_cast<size_t>(m) * static_cast<size_t>(ngs) + static_cast<size_t>(k);
      kept.push_back((*points)[old]);
      keptValues.push_back((*values)[old]);
    }
  }
  *points = std::move(kept);
  *values = std::move(keptValues);
}

// m_Lowest starts at the largest double so that the first run with a smaller objective counts as
// an improvement and is saved.
SCEUA::SCEUA(ModelABC* model) : m_pModel(model) {
  RegisterAlgPtr(this);
  m_Lowest = DBL_MAX;
  IncCtorCount();
}

SCEUA::~SCEUA() { Destroy(); }

void SCEUA::Destroy() {
  // The destructor calls Destroy as well; the flag keeps the destructor count from rising twice.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  m_Point.clear();
  m_Lower.clear();
  m_Upper.clear();
  IncDtorCount();
}

// Fills in defaults that depend on the number of parameters, then lets the section override them.
// With 4 parameters the defaults are 2 complexes of 9 points, 5 points per sub-complex and 9
// evolution steps. A file that cannot be opened is logged and the defaults stand.
void SCEUA::InitFromFile(const char* fileName) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int n = group->GetNumParams();
  m_NumParams = n;
  const int root = static_cast<int>(std::sqrt(static_cast<double>(n)));
  m_Budget = 10000;
  m_Kstop = 5;
  m_Pcento = 0.01;
  m_PopConv = 0.001;
  m_NumComplexes = root;
  m_Seed = kDefaultSeed;
  m_NumPtsPerComplex = 2 * n + 1;
  m_NumPtsPerSubComplex = n + 1;
  m_NumEvoSteps = 2 * n + 1;
  m_MinNumComplexes = root;
  m_bUseInitPt = false;

  m_Point.resize(static_cast<size_t>(n));
  m_Lower.resize(static_cast<size_t>(n));
  m_Upper.resize(static_cast<size_t>(n));
  for (int j = 0; j < n; j++) {
    ParameterABC* p = group->GetParamPtr(j);
    m_Point[j] = p->GetEstVal();
    m_Lower[j] = p->GetLwrBnd();
    m_Upper[j] = p->GetUprBnd();
  }

  FILE* file = std::fopen(fileName, "r");
  if (file == nullptr) {
    LogError(ERR_FILE_IO, "Couldn't open SCEUA config. file. Using Defaults");
  } else {
    if (CheckToken(file, "RandomSeed")) m_Seed = GetRandomSeed();
    // The token search has moved the read position, so the section is looked for from the start of
    // the file again.
    std::rewind(file);
    Keywords(this).ReadSection(file, fileName, Sections()[0].first.c_str(),
                               Sections()[0].second.c_str());
    std::fclose(file);
  }
  // Needed with or without an input file, because scein takes the settings from the control file
  // and not from the members.
  WriteControlFile();
}

const SectionMarkers& SCEUASettings::Sections() {
  static const SectionMarkers markers = {{"BeginSCEUA", "EndSCEUA"}};
  return markers;
}

// Ties the keywords to the fields of s, so s has to exist while a section is read.
KeywordTable SCEUASettings::Keywords(SCEUASettings* s) {
  // The sizes depend on each other: they are held to their ranges when the
  // control file is read back (scein), where a value outside them is
  // corrected with a warning in the report file and the error report, or
  // refused (the number of complexes). Here they need only be whole numbers.
  KeywordTable keywords(Sections()[0].first);
  // The budget gets its range here because scein takes it over without a check: a budget of 50
  // becomes 100.
  keywords.Int("Budget", &s->m_Budget)
      .AtLeast(100)
      .OrDefault(100.0, "Invalid SCEUA budget. Defaulting to 100.")
      .Int("LoopStagnationCriteria", &s->m_Kstop)
      .AnyValue()
      // A negative criterion never holds: that test never ends the search.
      .Real("PctChangeCriteria", &s->m_Pcento)
      .AnyValue()
      .Real("PopConvCriteria", &s->m_PopConv)
      .AnyValue()
      .Int("NumComplexes", &s->m_NumComplexes)
      .AnyValue()
      .Int("NumPointsPerComplex", &s->m_NumPtsPerComplex)
      .AnyValue()
      .Int("NumPointsPerSubComplex", &s->m_NumPtsPerSubComplex)
      .AnyValue()
      .Int("NumEvolutionSteps", &s->m_NumEvoSteps)
      .AnyValue()
      .Int("MinNumOfComplexes", &s->m_MinNumComplexes)
      .AnyValue()
      .Choice<bool>("UseInitialPoint", &s->m_bUseInitPt, {{"yes", true}, {"no", false}},
                    WordMatch::kEquals);
  return keywords;
}

void SCEUA::WriteControlFile() const {
  FILE* out = OpenOrFail(SCEFileName("sce", ".in"), "w");
  // The final 1 on this line is what scein reads as ideflt, and it announces that the line with
  // the sizes follows. The order of the numbers here and in the next two prints has to match the
  // letter strings that scein passes to ReadControlLine.
  std::fprintf(out, "%d  %d  %lf  %d  %d  1\n", m_Budget, m_Kstop, m_Pcento, m_NumComplexes,
               m_Seed);
  std::fprintf(out, "%d  %d  %d  %d  %d  2\n", m_NumPtsPerComplex, m_NumPtsPerSubComplex,
               m_NumEvoSteps, m_MinNumComplexes, m_bUseInitPt ? 1 : 0);
  for (int j = 0; j < m_NumParams; j++) {
    // Written with seven significant digits, and scein reads these values back into the same
    // members, so the search starts from the rounded numbers.
    std::fprintf(out, "%E %E %E\n", m_Point[j], m_Lower[j], m_Upper[j]);
  }
  std::fclose(out);
}

// Reads the control file, corrects values outside their ranges and writes the settings to a fresh
// report. The corrections go into the returned Control; the settings members keep what was asked
// for, and WriteMetrics prints those. The starting point and bounds are replaced by the values in
// the file.
SCEUA::Control SCEUA::scein() {
  const int n = m_NumParams;
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  m_Names.clear();
  // Names are cut to nine characters to fit the report's columns.
  for (int j = 0; j < n; j++)
    m_Names.emplace_back(std::string(group->GetParamPtr(j)->GetName()).substr(0, 9));

  const std::string inName = SCEFileName("sce", ".in");
  FILE* in = OpenOrFail(inName, "r");
  // Opened for writing, which empties an older report. sceua later appends to the same file, so it
  // has to run after this method has closed it.
  FILE* out = OpenOrFail(m_OutName, "w");

  Control c;
  const std::vector<double> first = ReadControlLine(in, inName, 1, "iiriii");
  c.budget = static_cast<int>(first[0]);
  c.kstop = static_cast<int>(first[1]);
  c.pcento = first[2];
  c.ngs = static_cast<int>(first[3]);
  c.seed = static_cast<int>(first[4]);
  const int ideflt = static_cast<int>(first[5]);
  if (c.seed == 0) c.seed = kDefaultSeed;
  // WriteControlFile puts 1 here, so the sizes come from the second line. With another value that
  // line is not read, and the sizes follow from the number of parameters.
  if (ideflt == 1) {
    const std::vector<double> sizes = ReadControlLine(in, inName, 2, "iiiiii");
    c.npg = static_cast<int>(sizes[0]);
    c.nps = static_cast<int>(sizes[1]);
    c.nspl = static_cast<int>(sizes[2]);
    c.mings = static_cast<int>(sizes[3]);
    c.iniflg = static_cast<int>(sizes[4]);
  } else {
    c.npg = 2 * n + 1;
    c.nps = n + 1;
    c.nspl = c.npg;
    c.mings = c.ngs;
    c.iniflg = 0;
  }
  for (int j = 0; j < n; j++) {
    const std::vector<double> bounds = ReadControlLine(in, inName, 3 + j, "rrr");
    m_Point[j] = bounds[0];
    m_Lower[j] = bounds[1];
    m_Upper[j] = bounds[2];
  }
  std::fclose(in);

  // Each correction is also named in the error report, where the user looks
  // first.
  const char* report = m_OutName.c_str();
  // Warnings are corrected and the run goes on; an error ends it, but not before the remaining
  // checks and the tables are written.
  int ierror = 0;
  int iwarn = 0;
  // The one setting that is refused rather than corrected.
  if (c.ngs < 1 || c.ngs >= kMaxPopulation) {
    std::fprintf(out,
                 "**ERROR** NUMBER OF COMPLEXES IN INITIAL POPULATION (%d) IS NOT A VALID "
                 "CHOICE\n",
                 c.ngs);
    ierror = 1;
  }
  // sceua reads its record at kHistory - 1 - kstop, so a kstop of 20 or more would index before
  // the start.
  if (c.kstop < 0 || c.kstop >= kHistory) {
    std::fprintf(out,
                 "**WARNING** THE NUMBER OF SHUFFLING LOOPS IN WHICH THE CRITERION VALUE MUST "
                 "CHANGE SHOULD BE GREATER THAN 0 AND LESS THAN 10. kstop = %d WAS SPECIFIED. "
                 "BUT kstop = 5 WILL BE USED INSTEAD.\n",
                 c.kstop);
    LogErrorF(ERR_FILE_IO,
              "LoopStagnationCriteria: |%d| must lie between 0 and %d; using 5 (see %s)", c.kstop,
              kHistory - 1, report);
    iwarn++;
    c.kstop = 5;
  }
  // The later checks use values settled by earlier ones: mings is compared with ngs, npg is
  // limited by ngs, and nps is compared with npg after npg has been corrected. Reordering them
  // would test against numbers that still change.
  if (c.mings < 1 || c.mings > c.ngs) {
    std::fprintf(out,
                 "**WARNING** THE MINIMUM NUMBER OF COMPLEXES (%d) IS NOT A VALID CHOICE. SET IT "
                 "TO DEFAULT \n",
                 c.mings);
    LogErrorF(ERR_FILE_IO,
              "MinNumOfComplexes: |%d| must lie between 1 and NumComplexes (%d); using %d (see %s)",
              c.mings, c.ngs, c.ngs, report);
    iwarn++;
    c.mings = c.ngs;
  }
  // The limit is the population cap shared among the complexes: 10 complexes may have up to 132
  // points each. A refused ngs of zero still gets here, hence the divisor of at least 1.
  if (c.npg < 2 || static_cast<double>(c.npg) > static_cast<double>(kMaxPopulation) /
                                                    static_cast<double>(std::max(c.ngs, 1))) {
    std::fprintf(out,
                 "**WARNING** THE NUMBER OF POINTS IN A COMPLEX (%d) IS NOT A VALID CHOICE, SET "
                 "IT TO DEFAULT\n",
                 c.npg);
    LogErrorF(ERR_FILE_IO,
              "NumPointsPerComplex: |%d| must lie between 2 and %d / NumComplexes; using %d (see "
              "%s)",
              c.npg, kMaxPopulation, 2 * n + 1, report);
    iwarn++;
    c.npg = 2 * n + 1;
  }
  if (c.nps < 2 || c.nps > c.npg || c.nps > kMaxSubComplex) {
    std::fprintf(out,
                 "**WARNING** THE NUMBER OF POINTS IN A SUB-COMPLEX (%d) IS NOT A VALID CHOICE, "
                 "SET IT TO DEFAULT\n",
                 c.nps);
    LogErrorF(ERR_FILE_IO,
              "NumPointsPerSubComplex: |%d| must lie between 2 and NumPointsPerComplex (%d), at "
              "most %d; using %d (see %s)",
              c.nps, c.npg, kMaxSubComplex, n + 1, report);
    iwarn++;
    c.nps = n + 1;
  }
  if (c.nspl < 1) {
    std::fprintf(out,
                 "**WARNING** THE NUMBER OF EVOLUTION STEPS TAKEN IN EACH COMPLEX BEFORE "
                 "SHUFFLING (%d) IS NOT A VALID CHOICE, SET IT TO DEFAULT\n",
                 c.nspl);
    LogErrorF(ERR_FILE_IO, "NumEvolutionSteps: |%d| must be at least 1; using %d (see %s)", c.nspl,
              c.npg, report);
    iwarn++;
    c.nspl = c.npg;
  }
  // An accepted npg keeps the product within the cap, so with a valid ngs this catches the default
  // put in its place. With 100 parameters, 10 complexes and 150 points asked for, npg falls back
  // to 201, and 2010 points exceed 1320; the search then uses 2 complexes of 201.
  const long npt = static_cast<long>(c.npg) * static_cast<long>(c.ngs);
  if (npt > kMaxPopulation) {
    std::fprintf(out,
                 "**WARNING** THE NUMBER OF POINTS IN INITIAL POPULATION (%ld) EXCEED THE "
                 "POPULATION LIMIT SET NGS TO 2, AND NPG, NPS AND NSPL TO DEFAULTS\n",
                 npt);
    LogErrorF(ERR_FILE_IO,
              "NumComplexes x NumPointsPerComplex: |%ld| points exceed %d; using 2 complexes of %d "
              "points (see %s)",
              npt, kMaxPopulation, 2 * n + 1, report);
    iwarn++;
    c.ngs = 2;
    c.npg = 2 * n + 1;
    c.nps = n + 1;
    c.nspl = 2 * n + 1;
  }
  // The defaults the checks fall back to can leave more points per
  // sub-complex than a complex holds, and then no sub-complex can be drawn.
  const int npsLimit = std::min(c.npg, kMaxSubComplex);
  // With 2 parameters, npg = 2 and nps = 5, the check above sets nps to 3, which is still more
  // than the complex holds, so it ends as 2. Both limits are at least 2, so cce has a point
  // besides the worst to average.
  if (ierror == 0 && c.nps > npsLimit) {
    std::fprintf(out,
                 "**WARNING** THE NUMBER OF POINTS IN A SUB-COMPLEX (%d) EXCEEDS THE POINTS IN A "
                 "COMPLEX OR 50, SET IT TO %d\n",
                 c.nps, npsLimit);
    LogErrorF(ERR_FILE_IO, "SCEUA: %d points per sub-complex exceed the limit; %d are used", c.nps,
              npsLimit);
    iwarn++;
    c.nps = npsLimit;
  }
  if (ierror > 0) std::fprintf(out, "*** TOTAL NUMBER OF ERROR MESSAGES IS %d\n", ierror);
  if (iwarn > 0) std::fprintf(out, "*** TOTAL NUMBER OF WARNING MESSAGES IS %d\n", iwarn);

  std::fprintf(out,
               "  SCE CONTROL     MAX TRIALS     REQUIRED IMPROVEMENT     RANDOM\n"
               "   PARAMETER        ALLOWED      PERCENT    NO. LOOPS      SEED\n"
               "  -----------     ----------     -------    ---------     ------\n");
  // pcento is a fraction and is shown as a percentage: 0.01 prints as 1.00.
  std::fprintf(out, "  %-11s     %-10d     %7.2lf    %-9d     %-6d\n\n\n", "USER SPEC.", c.budget,
               c.pcento * 100.0, c.kstop, c.seed);
  std::fprintf(out,
               "                  SCE ALGORITHM CONTROL PARAMETERS\n"
               "                  ================================\n\n"
               "  NUMBER OF     POINTS PER     POINTS IN      POINTS PER    EVOL. STEPS\n"
               "  COMPLEXES      COMPLEX      INI. POPUL.     SUB-COMPLX    PER COMPLEX\n"
               "  ---------     ----------    -----------     ----------    -----------\n");
  std::fprintf(out, "  %-9d     %-10d    %-11d     %-10d    %-11d\n\n\n", c.ngs, c.npg,
               c.ngs * c.npg, c.nps, c.nspl);
  std::fprintf(out,
               "               COMPLX NO.     MIN COMPLEX     INI. POINT\n"
               "               REDUCTION      NO. ALLOWED      INCLUDED\n"
               "               ----------     -----------     ----------\n");
  std::fprintf(out, "               %-10s     %-11d     %-10s\n\n\n",
               (c.mings < c.ngs) ? "YES" : "NO", c.mings, (c.iniflg == 1) ? "YES" : "NO");
  std::fprintf(out,
               "        INITIAL PARAMETER VALUES AND PARAMETER BOUNDS\n"
               "        =============================================\n\n"
               "  PARAMETER     INITIAL VALUE     LOWER BOUND     UPPER BOUND\n"
               "  ---------     -------------     -----------     -----------\n");
  for (int j = 0; j < n; j++) {
    std::fprintf(out, "  %-9s     %13.3lf     %11.3lf     %11.3lf\n", m_Names[j].c_str(),
                 m_Point[j], m_Lower[j], m_Upper[j]);
  }
  std::fprintf(out, "\n\n");

  // The report is closed before the run ends, so the tables and the message are in the file when
  // the user looks there.
  if (ierror > 0) {
    std::fprintf(out,
                 "*** THE OPTIMIZATION SEARCH IS NOT CONDUCTED BECAUSE OF INPUT DATA ERROR ***\n");
    std::fclose(out);
    // Every process reads the same settings, so every process ends here.
    LogErrorF(ERR_BAD_ARGS, "NumComplexes: |%d| must lie between 1 and %d; see %s", c.ngs,
              kMaxPopulation - 1, report);
    ExitProgramAll(1);
  }
  std::fclose(out);
  return c;
}

// The corrected settings are handed to the search as one value, so the checks in scein are
// complete before sceua opens the report again.
void SCEUA::scemain() {
  m_NumParams = m_pModel->GetParamGroupPtr()->GetNumParams();
  const Control c = scein();
  sceua(c);
}

// Returns true when the point lies outside the bounds. A coordinate exactly on a bound counts as
// inside.
bool SCEUA::chkcst(const std::vector<double>& x) const {
  for (int j = 0; j < m_NumParams; j++) {
    if (x[j] < m_Lower[j] || x[j] > m_Upper[j]) return true;
  }
  return false;
}

// Draws a point one coordinate at a time, repeating a coordinate until it lies within its bounds.
// Distribution 1 is uniform and is used with m_Lower as centre and a spread of 1, which covers the
// whole range. Distribution 2 is Gaussian about a good point, with the spread given as a share of
// the range.
void SCEUA::getpnt(int distribution, std::vector<double>* x, const std::vector<double>& spread,
                   const std::vector<double>& centre) {
  const int r0 = m_pModel->GetCounter();
  for (int j = 0; j < m_NumParams; j++) {
    // A parameter with equal bounds is fixed: no draw could differ from it.
    if (m_Range[j] <= 0.0) {
      (*x)[j] = m_Lower[j];
      continue;
    }
    // With bounds 10 and 30, centre 12 and spread 0.1, a Gaussian draw of -1.5 gives 12 - 3 = 9,
    // which is below the bound and is drawn again. The centre has to lie within the bounds for a
    // draw to succeed reasonably soon.
    do {
      const double r = (distribution == 1) ? UniformRandom() : GaussRandom();
      (*x)[j] = centre[j] + spread[j] * r * (m_Upper[j] - m_Lower[j]);
      // Rejected draws are traced too. When the trace file cannot be opened, drawing goes on
      // without it.
      if (FILE* trace = std::fopen(m_TraceName.c_str(), "a+")) {
        std::fprintf(trace,
                     "%d\tx[%d]:%E\txi[%d]:%e\tstd[%d]:%E\tmyrand : %E\tbu[%d]:%E\tbl[%d]:%E\n", r0,
                     j + 1, (*x)[j], j + 1, centre[j], j + 1, spread[j], r, j + 1, m_Upper[j],
                     j + 1, m_Lower[j]);
        std::fclose(trace);
      }
    } while ((*x)[j] < m_Lower[j] || (*x)[j] > m_Upper[j]);
  }
}

// Measures how far the first npt points still spread. stdv gets each parameter's standard
// deviation as a share of its range, which getpnt takes as its Gaussian spread. gnrng is the
// geometric mean of the occupied shares of the ranges: shares of 0.04 and 0.0001 give 0.002. The
// population has converged when gnrng is no larger than m_PopConv.
void SCEUA::parstt(int npt, const Points& x, std::vector<double>* stdv, double* gnrng,
                   bool* converged) const {
  const double delta = 1.0e-20;
  double gsum = 0.0;
  int free = 0;
  for (int j = 0; j < m_NumParams; j++) {
    // A fixed parameter has no spread and takes no part in the range.
    if (m_Range[j] <= 0.0) {
      (*stdv)[j] = 0.0;
      continue;
    }
    double xmax = -1.0e20;
    double xmin = 1.0e20;
    double xsum1 = 0.0;
    double xsum2 = 0.0;
    for (int k = 0; k < npt; k++) {
      const double v = x[k][j];
      xmax = std::max(xmax, v);
      xmin = std::min(xmin, v);
      xsum1 += v;
      xsum2 += v * v;
    }
    const double xmean = xsum1 / npt;
    double var = xsum2 / npt - xmean * xmean;
    // The difference of two nearly equal numbers can round to slightly below zero, and its square
    // root would be NaN. The floor also leaves the Gaussian draws a small spread.
    if (var < delta) var = delta;
    (*stdv)[j] = std::sqrt(var) / m_Range[j];
    // Adding delta keeps the logarithm finite when the points agree exactly in this parameter.
    gsum += std::log(delta + (xmax - xmin) / m_Range[j]);
    free++;
  }
  *gnrng = (free > 0) ? std::exp(gsum / free) : 0.0;
  *converged = (m_PopConv >= *gnrng);
}

// Runs the model at x and returns its objective. x may come back changed, since two corrections
// are applied on the way; centre is the good point that the first of them works with.
double SCEUA::Evaluate(std::vector<double>* x, const std::vector<double>& centre) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  // The share of the budget already used: 2500 runs out of 10000 give 0.25.
  const double t = static_cast<double>(m_pModel->GetCounter()) / static_cast<double>(m_Budget);
  for (int j = 0; j < m_NumParams; j++) {
    (*x)[j] = TelescopicCorrection(m_Lower[j], m_Upper[j], centre[j], t, (*x)[j]);
  }
  group->WriteParams(x->data());
  m_pModel->PerformParameterCorrections();
  // The model's corrections may have changed the parameters, so they are read back. Otherwise the
  // population would hold a point that does not belong to f.
  for (int j = 0; j < m_NumParams; j++) (*x)[j] = group->GetParamPtr(j)->GetEstVal();
  const double f = m_pModel->Execute();
  // The lowest objective is tracked over the single runs, so a trial that is an improvement is
  // saved at once, before another run takes place.
  if (f < m_Lowest) {
    m_Lowest = f;
    m_pModel->SaveBest(0);
  }
  return f;
}

// Fills the status but does not write it; the callers pass it to WriteStatus and take its
// percentage for the record, so this comes first.
void SCEUA::WriteProgress(int current) {
  const int r = m_pModel->GetCounter();
  m_Status.maxIter = m_Budget;
  m_Status.curIter = current;
  m_Status.pct = (1.0f - static_cast<float>(m_Budget - r) / static_cast<float>(m_Budget)) * 100.0f;
  m_Status.numRuns = r;
}

// One evolution step: replaces the worst point of a ranked sub-complex. It tries the reflection of
// the worst point through the centroid of the others, then a point halfway between the two, then a
// random point near the best. s must arrive sorted, best first, with at least two points. count
// rises by the runs made.
void SCEUA::cce(Points* s, std::vector<double>* sf, const std::vector<double>& stdv, int* count,
                double budget) {
  const int n = m_NumParams;
  const int q = static_cast<int>(s->size());
  const std::vector<double> sb = (*s)[0];
  const std::vector<double> sw = (*s)[q - 1];
  const double fw = (*sf)[q - 1];
  std::vector<double> ce(static_cast<size_t>(n), 0.0);
  // The worst point is left out of the centroid, so the reflection leads away from it.
  for (int i = 0; i < q - 1; i++) {
    for (int j = 0; j < n; j++) ce[j] += (*s)[i][j];
  }
  for (int j = 0; j < n; j++) ce[j] /= static_cast<double>(q - 1);

  auto evaluate = [&](std::vector<double>* x) {
    WriteInnerEval(*count + 1, m_NumEvoSteps, '.');
    const double f = Evaluate(x, sb);
    (*count)++;
    return f;
  };

  std::vector<double> snew(static_cast<size_t>(n));
  // With a centroid of 4 and a worst value of 10, the reflection lands at -2 and the contraction
  // further down at 7.
  for (int j = 0; j < n; j++) snew[j] = ce[j] + (ce[j] - sw[j]);
  // A reflection can leave the bounds and is then replaced by a random point about the best. The
  // contraction needs no such test, since it lies between two points and stays within the bounds
  // if both do.
  if (chkcst(snew)) getpnt(2, &snew, stdv, sb);
  double fnew = evaluate(&snew);
  if (fnew > fw) {
    // Returning here leaves the sub-complex as it came, the worst point included.
    if (*count >= budget) return;
    for (int j = 0; j < n; j++) snew[j] = ce[j] - 0.5 * (ce[j] - sw[j]);
    fnew = evaluate(&snew);
    if (fnew > fw) {
      if (*count >= budget) return;
      // The random point is accepted whatever its objective is, even if worse than the point it
      // replaces, which keeps a stuck sub-complex moving.
      getpnt(2, &snew, stdv, sb);
      fnew = evaluate(&snew);
    }
  }
  (*s)[q - 1] = snew;
  (*sf)[q - 1] = fnew;
}

// The search itself: evaluates the starting point, draws and ranks a population, then loops over
// evolving the complexes, shuffling, reporting and testing for an end. The population is stored
// ranked, and element m * ngs + igs is the m-th point of complex igs, so ngs and the stored layout
// have to change together.
void SCEUA::sceua(const Control& c) {
  const int n = m_NumParams;
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  const int budget = c.budget;
  int ngs = c.ngs;
  const int npg = c.npg;
  const int nps = c.nps;
  const int nspl = c.nspl;
  int npt = ngs * npg;

  FILE* out = OpenOrFail(m_OutName, "a");
  std::fprintf(out,
               "  ==================================================\n"
               "  ENTER THE SHUFFLED COMPLEX EVOLUTION GLOBAL SEARCH\n"
               "  ==================================================\n\n\n");

  m_Range.assign(static_cast<size_t>(n), 0.0);
  for (int j = 0; j < n; j++) m_Range[j] = m_Upper[j] - m_Lower[j];
  // Together with m_Lower as centre, a spread of 1 makes getpnt draw uniformly over the full
  // range.
  const std::vector<double> unit(static_cast<size_t>(n), 1.0);

  // A warm start or extracted values replace the starting point from the control file, so both
  // come before the first run.
  if (m_pModel->CheckWarmStart()) {
    WarmStart();
    group->ReadParams(m_Point.data());
  }
  if (group->m_bExtracted) group->ReadParams(m_Point.data());

  group->WriteParams(m_Point.data());
  const double f0 = m_pModel->Execute();
  if (f0 < m_Lowest) {
    m_Lowest = f0;
    m_pModel->SaveBest(0);
  }
  WriteProgress(0);
  WriteRecord(m_pModel, 0, f0, m_Status.pct);
  m_CurIter++;
  WriteStatus(&m_Status);

  std::fprintf(out, "*** PRINT THE INITIAL POINT AND ITS CRITERION VALUE ***\n\n CRITERION    ");
  WriteNames(out, m_Names, "%-9s    ");
  std::fprintf(out, "\n  %8.0lf     ", f0);
  WriteValues(out, m_Point, "%5.3lf     ");
  std::fprintf(out, "\n\n\n");

  Points x(static_cast<size_t>(npt), std::vector<double>(static_cast<size_t>(n)));
  std::vector<double> xf(static_cast<size_t>(npt), DBL_MAX);
  std::vector<double> bestx = m_Point;
  std::vector<double> stdv(static_cast<size_t>(n), 0.0);
  double gnrng = 0.0;
  bool converged = false;

  if (c.iniflg == 1) {
    x[0] = m_Point;
    xf[0] = f0;
    WriteInnerEval(INNER_EVAL_START, npt, '.');
    WriteInnerEval(1, npt, '.');
  } else {
    getpnt(1, &x[0], unit, m_Lower);
    WriteInnerEval(INNER_EVAL_START, npt, '.');
    WriteInnerEval(1, npt, '.');
    xf[0] = Evaluate(&x[0], bestx);
    // The starting point has been run already, so it takes the random point's place when it is
    // better, and the population starts no worse than the user's values.
    if (xf[0] > f0) {
      std::fprintf(out,
                   "THE INITIAL POINT IS BETTER THAN THE RANDOM STARTING POINT. USING IT INSTEAD.");
      x[0] = m_Point;
      xf[0] = f0;
    }
  }
  // icall is the search's own count of trials. It is compared with the budget inside a loop, while
  // the model's run counter is tested before each new loop.
  int icall = 1;
  int nloop = 0;
  int lastSteps = 0;
  int lastComplex = 0;
  bool first = true;

  auto writeHeading = [&]() {
    std::fprintf(out, " LOOP TRIALS COMPLXS  BEST F   WORST F   PAR RNG         ");
    WriteNames(out, m_Names, "%-9s ");
    std::fprintf(out, "\n");
  };
  // count must be the number last given to rank, so that the worst value printed belongs to the
  // ranked points.
  auto writeResult = [&](int count) {
    std::fprintf(out, " %4d %6d %7d  %6.2lf  %9.3E  %8.3lf      ", nloop, icall, ngs, xf[0],
                 xf[count - 1], gnrng);
    WriteValues(out, bestx, "%6.3lf    ");
    std::fprintf(out, "\n");
  };
  // Has to follow a change of the population: it restores the ranking and brings the best point,
  // its objective, the spread and the convergence flag up to date.
  auto rank = [&](int count) {
    SortPoints(count, &x, &xf);
    bestx = x[0];
    m_Point = bestx;
    m_Best = xf[0];
    parstt(count, x, &stdv, &gnrng, &converged);
  };
  auto budgetMessage = [&]() {
    std::fprintf(out,
                 "*** OPTIMIZATION SEARCH TERMINATED BECAUSE THE\n"
                 "    LIMIT ON THE MAXIMUM NUMBER OF TRIALS (%d)\n"
                 "    WAS EXCEEDED.  SEARCH WAS STOPPED AT %d SUB-COMPLEX\n"
                 "    OF COMPLEX %d IN SHUFFLING LOOP %d ***\n\n",
                 budget, lastSteps, lastComplex, nloop);
  };
  // Closes the report, so both ways out of the search call it once, as their last step.
  auto endBlock = [&]() {
    std::fprintf(out,
                 "*** PRINT THE FINAL PARAMETER ESTIMATE AND ITS CRITERION VALUE ***\n\n"
                 " CRITERION        ");
    WriteNames(out, m_Names, "%-9s ");
    std::fprintf(out, "\n%6.3lf    ", m_Best);
    WriteValues(out, bestx, "%6.3lf    ");
    std::fprintf(out, "\n");
    std::fclose(out);
  };
  // Draws the population but its best point, ranks it and reports it; false
  // when the budget ends the search. A population that has converged is
  // drawn again at once.
  auto drawAndRank = [&]() {
    for (;;) {
      // Starts at 1 because element 0 holds the best point so far, which survives a redraw.
      int i = 1;
      for (; i < npt && icall < budget; i++) {
        getpnt(1, &x[i], unit, m_Lower);
        WriteInnerEval(i + 1, npt, '.');
        xf[i] = Evaluate(&x[i], bestx);
        icall++;
      }
      WriteInnerEval(INNER_EVAL_DONE, npt, '.');
      // If the budget cuts the first draw short, the elements after i have no drawn point and are
      // left out. On a later draw they still hold points of the earlier population with their
      // objectives, so the whole population can be ranked.
      const int count = first ? i : npt;
      first = false;
      rank(count);
      std::fprintf(out, "**** PRINT THE RESULTS OF THE SCE SEARCH ***\n\n");
      writeHeading();
      writeResult(count);
      if (icall >= budget) {
        budgetMessage();
        return false;
      }
      if (!converged) return true;
      std::fprintf(out,
                   " *** OPTIMIZATION RESTARTED BECAUSE THE POPULATION HAS\n"
                   "     CONVERGED INTO %5.2lf PERCENT OF THE FEASIBLE SPACE ***\n\n",
                   gnrng * 100.0);
    }
  };

  if (!drawAndRank()) {
    endBlock();
    return;
  }

  // Best values of the last loops, newest at the end. The zeros are placeholders that the
  // stagnation test must not read.
  std::vector<double> criter(kHistory, 0.0);
  for (;;) {
    const int r = m_pModel->GetCounter();
    m_Status.curIter = nloop + 1;
    // A request to quit is looked at between loops, so a loop that has begun is completed, ranked
    // and recorded.
    if (IsQuit()) break;
    if (r >= m_Budget) {
      m_Status.pct = 100.0f;
      budgetMessage();
      break;
    }
    nloop++;

    lastComplex = ngs + 1;
    for (int igs = 0; igs < ngs; igs++) {
      // Dealing the ranks out in turn gives the complexes a similar mix: with 3 complexes, the
      // first gets ranks 0, 3, 6 and so on. Taken in this order each complex is already sorted.
      Points cx(static_cast<size_t>(npg));
      std::vector<double> cf(static_cast<size_t>(npg));
      for (int m = 0; m < npg; m++) {
        cx[m] = x[static_cast<size_t>(m) * ngs + igs];
        cf[m] = xf[static_cast<size_t>(m) * ngs + igs];
      }
      WriteInnerEval(INNER_EVAL_START, m_NumEvoSteps, '.');
      int count = 0;
      lastSteps = 0;
      for (int step = 0; step < nspl; step++) {
        // The positions are kept so that the changed sub-complex can be written back to the places
        // it was copied from.
        const std::vector<int> lcs = SCESubComplexPositions(npg, nps);
        Points s(static_cast<size_t>(nps));
        std::vector<double> sf(static_cast<size_t>(nps));
        for (int k = 0; k < nps; k++) {
          s[k] = cx[lcs[k]];
          sf[k] = cf[lcs[k]];
        }
        cce(&s, &sf, stdv, &count, static_cast<double>(budget));
        for (int k = 0; k < nps; k++) {
          cx[lcs[k]] = s[k];
          cf[lcs[k]] = sf[k];
        }
        // The next draw favours low positions and cce expects ranked points, so the complex is
        // sorted again after the step.
        SortPoints(npg, &cx, &cf);
        lastSteps = step + 1;
      }
      WriteInnerEval(INNER_EVAL_DONE, m_NumEvoSteps, '.');
      icall += count;
      // Written back before the budget test, so the improvements of a last, unfinished loop still
      // reach the final ranking.
      for (int m = 0; m < npg; m++) {
        x[static_cast<size_t>(m) * ngs + igs] = cx[m];
        xf[static_cast<size_t>(m) * ngs + igs] = cf[m];
      }
      if (icall >= budget) {
        lastComplex = igs + 1;
        break;
      }
    }

    // Ranking across the complexes is the shuffle: on the next loop the points are dealt out anew.
    rank(npt);
    // The trials left the group at the last point tried, so the best one is put back before the
    // status and the record are written.
    group->WriteParams(m_Point.data());
    WriteProgress(nloop + 1);
    WriteStatus(&m_Status);
    WriteRecord(m_pModel, nloop, m_Best, m_Status.pct);
    m_CurIter++;

    if (nloop % 5 == 0) writeHeading();
    writeResult(npt);
    if (icall >= budget) {
      budgetMessage();
      break;
    }

    criter[kHistory - 1] = m_Best;
    // With kstop = 5 the first test comes in loop 6 and compares with loop 1, whose value has by
    // then moved to element 14. An earlier test would read a placeholder zero.
    if (nloop > c.kstop) {
      const double h = criter[kHistory - 1 - c.kstop];
      const double denom = std::fabs(h + m_Best) * 0.5;
      // The change is measured against the mean of the two values: from 102 to 101.5 it is 0.5 /
      // 101.75, about 0.005, which is below 0.01 and ends the search. If both values are zero the
      // quotient is NaN and the search goes on.
      if (c.pcento > std::fabs(h - m_Best) / denom) {
        std::fprintf(out,
                     "*** OPTIMIZATION TERMINATED BECAUSE THE CRITERION\n"
                     "    VALUE HAS NOT CHANGED %5.2lf PERCENT IN %d\n"
                     "    SHUFFLING LOOPS ***\n\n",
                     c.pcento * 100.0, c.kstop);
        break;
      }
    }
    // Shifts the record after the test, making room at the end for the next loop's best value.
    for (int l = 0; l < kHistory - 1; l++) criter[l] = criter[l + 1];

    if (converged) {
      std::fprintf(out,
                   " *** OPTIMIZATION RESTARTED BECAUSE THE POPULATION HAS\n"
                   "     CONVERGED INTO %5.2lf PERCENT OF THE FEASIBLE SPACE ***\n\n",
                   gnrng * 100.0);
      if (!drawAndRank()) break;
    } else if (c.mings < ngs) {
      // The removal needs the old ngs to find the last complex, so the count is lowered afterwards
      // and npt follows. The best point stays, because it belongs to the first complex.
      SCERemoveLastComplex(ngs, npg, &x, &xf);
      ngs--;
      npt = npg * ngs;
    }
  }
  endBlock();
}

// Runs the whole search and reports it. The two file names come first, since scein opens the
// report and getpnt the trace under them.
void SCEUA::Optimize() {
  m_OutName = SCEFileName("sce", ".out");
  m_TraceName = SCEFileName("getpnt", ".txt");
  InitFromFile(GetInFileName());
  WriteSetup(m_pModel, "Shuffled Complex Evolution - University of Arizona");
  m_CurIter = 0;
  WriteBanner(m_pModel, "gen   best value     ", "Pct. Complete");

  scemain();

  // The last trial need not have been the best, so the model is run once more at the best point
  // before the results are written. This run is included in the final run count.
  m_pModel->GetParamGroupPtr()->WriteParams(m_Point.data());
  m_pModel->Execute();
  WriteOptimal(m_pModel, m_Best);
  m_Status.pct = 100.0f;
  m_Status.numRuns = m_pModel->GetCounter();
  WriteStatus(&m_Status);
  WriteAlgMetrics(this);
}

// Each process ran a search of its own, so each reports the statistics too.
void SCEUA::Calibrate() { CalibrateWithStats(this, m_pModel, StatsReport::kEveryProcess); }

// Prints the settings as read from the input, followed by the model's own metrics.
void SCEUA::WriteMetrics(FILE* file) {
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(file, "Algorithm                : Shuffled Complex Evolution (SCE)\n");
  std::fprintf(file, "Budget                   : %d\n", m_Budget);
  std::fprintf(file, "Loop Stagnation Criteria : %d\n", m_Kstop);
  std::fprintf(file, "Pct Change Criteria      : %lf\n", m_Pcento);
  std::fprintf(file, "Number of Complexes      : %d\n", m_NumComplexes);
  std::fprintf(file, "Points Per Complex       : %d\n", m_NumPtsPerComplex);
  std::fprintf(file, "Points Per Sub-Complex   : %d\n", m_NumPtsPerSubComplex);
  std::fprintf(file, "Num. of Evolution Steps  : %d\n", m_NumEvoSteps);
  std::fprintf(file, "Min. Num. of Complexes   : %d\n", m_MinNumComplexes);
  m_pModel->WriteMetrics(file);
}

void SCEUA::WarmStart() { WarmStartFromRecord(m_pModel); }

void SCEUA_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<SCEUA>(); }
