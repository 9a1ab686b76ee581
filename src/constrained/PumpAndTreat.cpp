/*
 * Prices a field of candidate wells as one objective value: pumping, operating, capital or
 * treatment cost, adjusted by constraint penalties. Construction reads the input file section by
 * section, settings first, and turns names into pointers to parameters and response variables.
 * CalcObjFunc then extracts the response values, clears the cost fields of the wells, runs the
 * cost methods that the chosen cost function needs, folds in the penalties and appends a log line.
 * The cost methods leave their parts in the wells and in member totals, which the Write methods
 * print, so a report shows the latest evaluation.
 */
#include "constrained/PumpAndTreat.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "constrained/AdjustedCost.h"
#include "constrained/ConstraintsSection.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/NumberText.h"
#include "core/RunSettings.h"
#include "core/StringUtility.h"
#include "core/TextSize.h"
#include "model/RespVarABC.h"
#include "model/ResponseVarGroup.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"

namespace {

// Process-wide: the first evaluation of the process truncates the log.
bool m_bFirstCall = true;

// Maintenance adjustment factors per period; a longer time frame sums all.
constexpr int kNumAdjFactors = 30;
// CalcOperationCost sums the first entries, one per whole period: 5 periods give 0.01 + 0.02 +
// 0.01 + 0.02 + 0.05 = 0.11, and the full table gives 0.81.
constexpr double kAdjFactors[kNumAdjFactors] = {
    0.01, 0.02, 0.01, 0.02, 0.05, 0.01, 0.02, 0.01, 0.02, 0.1,  0.01, 0.02, 0.01, 0.02, 0.05,
    0.01, 0.02, 0.01, 0.02, 0.1,  0.01, 0.02, 0.01, 0.02, 0.05, 0.01, 0.02, 0.01, 0.02, 0.1};

// Built-in pump prices: rate in gallons per minute and lift in feet, turned
// into cubic metres per day and metres when loaded.
constexpr double kRateConversion = 5.4496;
constexpr double kLiftConversion = 0.3048;
// A row holds minimum and maximum rate, minimum and maximum lift, then the cost. The first row,
// once loaded, covers rates 0 to 38.1472 and lifts 0 to 42.672 at a cost of 1828; the cost itself
// is not converted.
constexpr PUMP_LKUP_TABLE_STRUCT kDefaultPumpTable[] = {
    {0, 7, 0, 140, 1828},         {0, 7, 140, 240, 1981},       {0, 7, 240, 340, 2302},
    {0, 7, 340, 520, 2604},       {0, 7, 520, 800, 3409},       {7, 14, 0, 80, 1584},
    {7, 14, 80, 140, 1685},       {7, 14, 140, 220, 1955},      {7, 14, 220, 280, 2179},
    {7, 14, 280, 460, 2613},      {7, 14, 460, 600, 3000},      {7, 14, 600, 800, 4212},
    {14, 20, 0, 80, 1594},        {14, 20, 80, 160, 1824},      {14, 20, 160, 240, 2013},
    {14, 20, 240, 300, 2278},     {14, 20, 300, 400, 2675},     {14, 20, 400, 600, 3566},
    {14, 20, 600, 1000, 4949},    {20, 32, 0, 60, 1632},        {20, 32, 60, 120, 1803},
    {20, 32, 120, 160, 1940},     {20, 32, 160, 200, 2157},     {20, 32, 200, 280, 2433},
    {20, 32, 280, 340, 3245},     {20, 32, 340, 600, 4346},     {32, 55, 0, 20, 2031},
    {32, 55, 20, 100, 2168},      {32, 55, 100, 160, 2305},     {32, 55, 160, 220, 3148},
    {32, 55, 220, 340, 4451},     {32, 55, 340, 600, 5909},     {32, 55, 600, 800, 8246},
    {55, 95, 0, 40, 2170},        {55, 95, 40, 100, 3042},      {55, 95, 100, 220, 4113},
    {55, 95, 220, 300, 5072},     {55, 95, 300, 400, 6794},     {95, 200, 0, 50, 2281},
    {95, 200, 50, 100, 3779},     {95, 200, 100, 150, 4481},    {95, 200, 150, 200, 6001},
    {95, 200, 200, 300, 7400},    {95, 200, 300, 400, 9360},    {95, 200, 400, 500, 10505},
    {95, 200, 500, 600, 13800},   {95, 200, 600, 725, 16758},   {95, 200, 725, 950, 20507},
    {95, 200, 950, 1100, 35430},  {95, 200, 1100, 1400, 42382}, {200, 410, 0, 75, 4067},
    {200, 410, 75, 150, 6657},    {200, 410, 150, 175, 8212},   {200, 410, 175, 225, 9076},
    {200, 410, 225, 300, 11989},  {200, 410, 300, 400, 13448},  {200, 410, 400, 500, 15447},
    {200, 410, 500, 600, 20787},  {200, 410, 600, 750, 26495},  {410, 680, 0, 50, 6527},
    {410, 680, 50, 125, 8806},    {410, 680, 125, 200, 12010},  {410, 680, 200, 275, 12972},
    {410, 680, 275, 350, 16018},  {410, 680, 350, 400, 18306},  {410, 680, 400, 500, 23349},
    {410, 680, 500, 700, 30504},  {410, 680, 700, 900, 40264},  {680, 1400, 0, 100, 13381},
    {680, 680, 100, 175, 19466},  {680, 1400, 175, 200, 23575}, {680, 680, 200, 225, 30772},
    {680, 1400, 225, 350, 35045}, {680, 680, 350, 400, 40218},  {680, 1400, 400, 475, 51951},
    {680, 680, 475, 600, 58854},  {680, 1400, 600, 750, 66279}};

// One setup label per cost function, indexed by its number.
const char* const kCostFuncLabels[] = {
    "Minimize Total Q", "Minimize Operational Costs", "Minimize Capital and Operational Costs",
    "Minimize Capital and Operational Costs (Mayer Drilling and Pump Costs)",
    "Minimize Capital, Operational and Treatment Costs"};

// What a cost-function or penalty word that names no setting leaves there,
// for the reader to report and undo.
constexpr int kUnknownWord = -1;

// First and second blank-separated words of a line ("" when absent).
void FirstTwoWords(const char* line, char* first, char* second) {
  // ExtractString gives -1 when nothing follows the first word, and second is then not written, so
  // it has to be emptied beforehand. Both buffers must be able to hold a word of the line.
  second[0] = '\0';
  const int next = ExtractString(line, first);
  if (next != -1) ExtractString(line + next, second);
}

// The caller closes the returned file.
FILE* OpenInput(const char* label) {
  FILE* file = std::fopen(GetInFileName(), "r");
  if (file == nullptr) FileOpenFailure(label, GetInFileName());
  return file;
}

// Data lines of an optional section, up to the line that equals the end
// marker; false when no line holds the begin marker.
bool ReadSection(const char* label, const char* begin, const char* end,
                 std::vector<std::string>* lines) {
  const char* fileName = GetInFileName();
  FILE* file = OpenInput(label);
  // An absent section is an ordinary result here: the caller decides whether to fall back on
  // defaults or go on without the data.
  if (!CheckToken(file, begin)) {
    std::fclose(file);
    return false;
  }
  // The end marker is searched for before any line is taken, so the loop below has a line to stop
  // at. Both searches move the read position, hence the rewind and the second search for the begin
  // marker.
  FindToken(file, end, fileName);
  std::rewind(file);
  FindToken(file, begin, fileName);
  for (;;) {
    const char* line = GetNxtDataLine(file, fileName);
    // The whole line has to equal the marker; a line that merely contains it is kept as data.
    if (std::strcmp(line, end) == 0) break;
    lines->emplace_back(line);
  }
  std::fclose(file);
  return true;
}

// Only the characters of a decimal number (the empty word passes).
bool IsNumberWord(const char* word) {
  // This checks characters, not form: 1e-3 passes, and so does 1-2, while inf and nan fail on
  // their letters. InitWells therefore pairs it with ParseNumberWord.
  for (const char* p = word; *p != '\0'; p++) {
    if (std::strchr("0123456789.eE+-", *p) == nullptr) return false;
  }
  return true;
}

// A number of a row that is missing, is no number or is not finite ends
// the run; item names the row and column in the message.
double RowNumber(const char* word, const std::string& item) {
  double value = 0.0;
  // The failing cases have no break because FatalAllF does not come back; if it did, a missing
  // word would run on into the next message.
  switch (ParseNumberWord(word, &value)) {
    case WordStatus::kOk:
      return value;
    case WordStatus::kMissing:
      FatalAllF(ERR_FILE_IO, "%s is missing", item.c_str());
    case WordStatus::kMalformed:
      FatalAllF(ERR_FILE_IO, "%s: |%s| is not a number", item.c_str(), word);
    case WordStatus::kNotFinite:
      break;
  }
  FatalAllF(ERR_FILE_IO, "%s: |%s| is not a finite number", item.c_str(), word);
}

}  // namespace

// The group stays the caller's and must outlive this object, since the wells keep pointers to its
// parameters.
PATO::PATO(ParameterGroup* group) : m_pParamGroup(group) {
  // The cost comes from parameters and response variables, so the inherited observation group
  // stays empty.
  m_pObsGroup = nullptr;
  SetObjFuncStr("PATO");
  InitFromFile();
  IncCtorCount();
}

PATO::~PATO() { Destroy(); }

void PATO::Destroy() {
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  // Constraints go first because they hold pointers to response variables and to plume vertices,
  // which the steps below release.
  m_pConstraints.reset();
  m_Wells.clear();
  m_PumpTable.clear();
  m_Plumes.clear();
  if (m_pRespVarGroup != nullptr) m_pRespVarGroup->Destroy();
  m_pRespVarGroup.reset();
  IncDtorCount();
}

/******************************************************************************
Input
******************************************************************************/
void PATO::InitFromFile() {
  // The order matters. InitWells needs the cost function and the threshold from the settings,
  // InitConstraints looks up plumes and response variables by name, and InitWells looks up
  // response variables too. Moving a step ahead of what it reads would leave it with defaults or
  // with nothing to find.
  InitSettings();
  InitPlumes();
  InitResponseVars();
  InitConstraints();
  InitLookupTable();
  InitWells();
}

// Keywords and InitSettings both take the section's markers from here, so the two cannot drift
// apart.
const SectionMarkers& PATOSettings::Sections() {
  static const SectionMarkers markers = {{"BeginPumpAndTreat", "EndPumpAndTreat"}};
  return markers;
}

// The table is bound to the fields of s, so s must outlive it. AtLeast applies to the Real entry
// just before it, which is why each limit follows its own keyword. An unmatched word for
// CostFunction or PenaltyFunction stores kUnknownWord, and InitSettings puts the old value back.
KeywordTable PATOSettings::Keywords(PATOSettings* s) {
  KeywordTable keywords(Sections()[0].first);
  keywords
      .Choice("CostFunction", &s->m_CostFunc,
              {{"pumprate", PATO_PUMP_RATE},
               {"opcost", PATO_OP_COST},
               {"cap&opcost", PATO_CAP_OP_COST},
               {"mayer", PATO_MAYER},
               {"cap&op&treatcost", PATO_CAP_OP_TREAT_COST}},
              WordMatch::kEquals, std::optional<int>(kUnknownWord))
      .Choice("PenaltyFunction", &s->m_PenType, PenMethWords(), WordMatch::kEquals,
              std::optional<int>(kUnknownWord))
      // A band below 0 would count a well at rest as pumping.
      .Real("OnOffThreshold", &s->m_OnOffThreshold)
      .AtLeast(0.0)
      // The cost factors price what the design uses; 0 leaves that cost out,
      // and a negative price would pay for pumping.
      .Real("ExtRateCF", &s->m_ExtRateCF)
      .AtLeast(0.0)
      .Real("InjRateCF", &s->m_InjRateCF)
      .AtLeast(0.0)
      .Real("FixedWellCF", &s->m_FixedWellCF)
      .AtLeast(0.0)
      .Real("DepthDepWellCF", &s->m_DepthDepWellCF)
      .AtLeast(0.0)
      .Real("MayerDrillCF", &s->m_MayerDrillCF)
      .AtLeast(0.0)
      .Real("MayerPumpCF", &s->m_MayerPumpCF)
      .AtLeast(0.0)
      // Unit conversions of rate and lift; 0 (the default) prices every pump
      // at rate and lift 0.
      .Real("RateUCF", &s->m_RateUCF)
      .AtLeast(0.0)
      .Real("LiftUCF", &s->m_LiftUCF)
      .AtLeast(0.0)
      .Real("ExtEnergyRate", &s->m_ExtEnergyRate)
      .AtLeast(0.0)
      .Real("InjEnergyRate", &s->m_InjEnergyRate)
      .AtLeast(0.0)
      .Real("LaborRate", &s->m_LaborRate)
      .AtLeast(0.0)
      .Real("AnalyticRate", &s->m_AnalyticRate)
      .AtLeast(0.0)
      .Real("SampleFreq", &s->m_SampleFreq)
      .AtLeast(0.0)
      .Real("DisposalRate", &s->m_DisposalRate)
      .AtLeast(0.0)
      .Real("MaintFactor", &s->m_MaintFactor)
      .AtLeast(0.0)
      // A number of periods; 0 leaves the operating costs out.
      .Real("TimeFrame", &s->m_TimeFrame)
      .AtLeast(0.0)
      // A discount rate: below 0 the annuity factor grows without bound with
      // the time frame.
      .Real("InterestRate", &s->m_InterestRate)
      .AtLeast(0.0)
      .Real("TreatCapCoeff", &s->m_TreatCapCoeff)
      .AtLeast(0.0)
      // A negative exponent would price a field that extracts nothing
      // infinitely.
      .Real("TreatCapExpon", &s->m_TreatCapExpon)
      .AtLeast(0.0)
      .Real("TreatOpCoeff", &s->m_TreatOpCoeff)
      .AtLeast(0.0)
      .Real("TreatOpExpon", &s->m_TreatOpExpon)
      .AtLeast(0.0);
  return keywords;
}

void PATO::InitSettings() {
  const char* fileName = GetInFileName();
  FILE* file = OpenInput("PATO::InitFromFile");
  const char* begin = Sections()[0].first.c_str();
  // Unlike the sections read through ReadSection, this one is not probed first: the settings are
  // looked for directly.
  FindToken(file, begin, fileName);
  const KeywordTable keywords = Keywords(this);
  ForEachSectionLine(
      file, fileName, begin, Sections()[0].second.c_str(), SectionEnd::kContains,
      [this, &keywords](char* line) {
        // Saved for each line so that an unknown word can be undone. A later bad CostFunction line
        // thus keeps the choice made by an earlier good one, or the default if there was none.
        const int costFunc = m_CostFunc;
        const int penType = m_PenType;
        if (!keywords.Take(line)) {
          LogErrorF(ERR_FILE_IO, "PATO::InitFromFile(): unknown token |%s|", line);
          return;
        }
        const std::string word = KeywordTable::KeywordValue(line);
        // The marker value must not outlive this line: CostFuncLabel uses m_CostFunc as an array
        // index, and -1 would read in front of the labels.
        if (m_CostFunc == kUnknownWord) {
          LogErrorF(ERR_FILE_IO, "PATO::InitFromFile() invalid Cost Function: |%s|", word.c_str());
          m_CostFunc = costFunc;
        }
        if (m_PenType == kUnknownWord) {
          LogErrorF(ERR_FILE_IO, "PATO::InitFromFile() invalid Penalty Function: |%s|",
                    word.c_str());
          m_PenType = penType;
        }
      });
  std::fclose(file);
}

// Appending can move the vertex storage. ParticleCaptureConstraint shares that storage, so
// vertices may be added only before the constraints are built.
void PATO::ResizePlume(double x, double y, PLUME_2D_STRUCT* plume) {
  plume->poly.push_back(POINT_2D_STRUCT{x, y});
}

// The table writes the second word of the line through name, so name must stay valid while the
// table is in use. A line with the keyword alone gives an empty name.
KeywordTable PATO::PlumeKeywords(std::string* name) {
  KeywordTable keywords(kBeginPlumeGeometry);
  keywords.Call(
      kPlumeName,
      [name](char* line) {
        char first[TEXT_SIZE], second[TEXT_SIZE];
        FirstTwoWords(line, first, second);
        *name = second;
      },
      "text");
  return keywords;
}

// Works in two passes over the section: the first counts the PlumeName lines to size the list, the
// second fills the plumes with a small state machine. Lines that do not fit the current state are
// logged and skipped without changing the state.
void PATO::InitPlumes() {
  std::vector<std::string> lines;
  if (!ReadSection("PATO::InitPlumes", kBeginPlumeGeometry, kEndPlumeGeometry, &lines)) {
    LogError(ERR_FILE_IO, "No plume geometry specified.");
    return;
  }
  char first[TEXT_SIZE], second[TEXT_SIZE];
  size_t count = 0;
  for (const std::string& line : lines) {
    FirstTwoWords(line.c_str(), first, second);
    if (std::strcmp(first, kPlumeName) == 0) count++;
  }
  // Sizing the list once keeps the plumes in place while their names and vertices are filled in.
  m_Plumes.resize(count);

  // State 0 waits for a plume name, 1 for the start of its coordinates, and 2 takes vertices until
  // the end of the coordinates, which moves on to the next plume.
  int state = 0;
  size_t index = 0;
  for (const std::string& text : lines) {
    const char* line = text.c_str();
    // Once the counted plumes are filled, the rest of the section is ignored; with no PlumeName
    // line at all, the loop stops at once.
    if (index >= m_Plumes.size()) break;
    PLUME_2D_STRUCT& plume = m_Plumes[index];
    switch (state) {
      case 0:
        FirstTwoWords(line, first, second);
        if (std::strcmp(first, kPlumeName) == 0) {
          // Take wants a writable line, so it gets a copy and the stored text stays as read.
          std::string copy = text;
          PlumeKeywords(&plume.name).Take(&copy[0]);
          state = 1;
        } else {
          LogErrorF(ERR_FILE_IO, "PATO::InitPlumes() expected PlumeName, got |%s|", first);
        }
        break;
      case 1:
        if (std::strcmp(line, kBeginPlumeCoords) == 0) {
          state = 2;
        } else {
          LogErrorF(ERR_FILE_IO, "PATO::InitPlumes() expected BeginPlumeCoords, got |%s|", line);
        }
        break;
      default:
        if (std::strcmp(line, kEndPlumeCoords) == 0) {
          // The index moves on here and not at the name, because the name and the vertices must
          // land in the same plume.
          index++;
          state = 0;
        } else {
          char word[2][TEXT_SIZE];
          FirstTwoWords(line, word[0], word[1]);
          double xy[2] = {0.0, 0.0};
          // Both words are parsed before either is judged, so a vertex is added with two good
          // coordinates or not at all.
          const WordStatus status[2] = {ParseNumberWord(word[0], &xy[0]),
                                        ParseNumberWord(word[1], &xy[1])};
          for (int k = 0; k < 2; k++) {
            // A vertex at no finite place would make every distance to the
            // plume, and so every objective, no number.
            if (status[k] == WordStatus::kNotFinite) {
              // The reported number counts from 1 and names the vertex being read: with three
              // vertices stored, the message says vertex 4.
              FatalAllF(ERR_FILE_IO,
                        "PATO::InitPlumes() plume |%s|, vertex %d: |%s| is not a finite number",
                        plume.name.c_str(), static_cast<int>(plume.poly.size()) + 1, word[k]);
            }
          }
          if (status[0] == WordStatus::kOk && status[1] == WordStatus::kOk) {
            ResizePlume(xy[0], xy[1], &plume);
          } else {
            // A malformed line is less severe than a non-finite one: it is logged and left out,
            // and the polygon goes on with its other vertices.
            LogErrorF(ERR_PARSE,
                      "PATO::InitPlumes() plume |%s|: expected two coordinates, got |%s|",
                      plume.name.c_str(), line);
          }
        }
        break;
    }
  }
}

void PATO::InitResponseVars() {
  m_pRespVarGroup = std::make_unique<ResponseVarGroup>(m_pParamGroup);
}

// Hands the constraint reader what it needs to resolve names: the parameters, the response
// variables and a plume lookup. The lookup returns the address of the plume's own vertex list, so
// m_Plumes must not be resized afterwards.
void PATO::InitConstraints() {
  ConstraintOwner owner{"PATO", true, m_pParamGroup, m_pRespVarGroup.get(),
                        [this](const char* name) -> std::vector<POINT_2D_STRUCT>* {
                          std::vector<POINT_2D_STRUCT>* found = nullptr;
                          // The search does not stop at a match, so if two plumes share a name the
                          // later one is used; an unknown name gives null.
                          for (PLUME_2D_STRUCT& plume : m_Plumes) {
                            if (plume.name == name) found = &plume.poly;
                          }
                          return found;
                        }};
  m_pConstraints = ReadConstraints(owner);
}

// Fills the pump price table from the input file, or from the built-in rows if the section is
// absent. Rows from the file are stored as given, without conversion, so they must use the units
// that RateUCF and LiftUCF produce.
void PATO::InitLookupTable() {
  std::vector<std::string> lines;
  if (!ReadSection("PATO::InitLookupTable", kBeginLookupTable, kEndLookupTable, &lines)) {
    LogError(ERR_FILE_IO, "Using default lookup table for pump costs.");
    for (const PUMP_LKUP_TABLE_STRUCT& row : kDefaultPumpTable) {
      m_PumpTable.push_back({row.minRate * kRateConversion, row.maxRate * kRateConversion,
                             row.minLift * kLiftConversion, row.maxLift * kLiftConversion,
                             row.cost});
    }
    return;
  }
  const char* const columns[5] = {"minimum rate", "maximum rate", "minimum lift", "maximum lift",
                                  "cost"};
  for (size_t row = 0; row < lines.size(); row++) {
    const char* p = lines[row].c_str();
    char words[5][TEXT_SIZE];
    for (int k = 0; k < 4; k++) {
      const int next = ExtractString(p, words[k]);
      // The first four words must each have another behind them, so a row of four numbers already
      // stops here, before any of them is parsed.
      if (next == -1)
        FatalAllF(ERR_FILE_IO, "%s : Unexpected end of input", "PATO::InitLookupTable()");
      p += next;
    }
    // Nothing needs to follow the fifth word, so its result is ignored; further words on the line
    // are too.
    ExtractString(p, words[4]);
    double values[5];
    for (int k = 0; k < 5; k++) {
      // Rows are counted from 1 in the message, so the first data line is row 1.
      const std::string item =
          "PATO::InitLookupTable() row " + std::to_string(row + 1) + ", " + columns[k];
      values[k] = RowNumber(words[k], item);
    }
    m_PumpTable.push_back({values[0], values[1], values[2], values[3], values[4]});
  }
}

// A row holds a name, the parameters for x, y and rate, then head, surface and base. The first
// four words are used for every cost function, the last three only when the cost depends on lift
// or depth.
void PATO::InitWells() {
  std::vector<std::string> lines;
  if (!ReadSection("PATO::InitWells", kBeginCandidateWells, kEndCandidateWells, &lines)) {
    LogError(ERR_FILE_IO, "No wells specified.");
    return;
  }
  for (const std::string& text : lines) {
    constexpr int kWords = 7;
    char words[kWords][TEXT_SIZE];
    const char* p = text.c_str();
    bool ended = false;
    for (int k = 0; k < kWords; k++) {
      // Words past the end of a short row become empty strings, so the lookups below never see
      // text left from the row before.
      words[k][0] = '\0';
      if (ended) continue;
      const int next = ExtractString(p, words[k]);
      if (next == -1)
        ended = true;
      else
        p += next;
    }
    WELL_STRUCT well;
    well.name = words[0];
    // The three parameters are found by one loop through pointers to the fields; word 0 is the
    // name, hence the offset of 1. A name with no parameter ends the run, so later code uses x, y
    // and Q without a null check.
    ParameterABC** slots[3] = {&well.x, &well.y, &well.Q};
    for (int k = 0; k < 3; k++) {
      *slots[k] = m_pParamGroup->GetParamPtr(words[k + 1]);
      if (*slots[k] == nullptr) {
        FatalAllF(ERR_FILE_IO, "PATO::InitWells(), unknown parameter : |%s|", words[k + 1]);
      }
    }
    // The rate parameter gets the same band that IsExtraction and IsInjection test, so a threshold
    // of 0.5 passes -0.5 and 0.5 here.
    well.Q->SetThreshVal(-m_OnOffThreshold, m_OnOffThreshold, 0.0);

    // The plain pumping cost uses no heads, so with it a row may end after the rate and the later
    // words are not looked at.
    if (m_CostFunc != PATO_PUMP_RATE) {
      well.pHead = m_pRespVarGroup->GetRespVarPtr(words[4]);
      if (well.pHead == nullptr) {
        FatalAllF(ERR_FILE_IO, "PATO::InitWells() unknown response variable |%s|", words[4]);
      }
      RespVarABC** vars[2] = {&well.pSurf, &well.pBase};
      double* numbers[2] = {&well.surf, &well.base};
      for (int k = 0; k < 2; k++) {
        const char* word = words[5 + k];
        *vars[k] = m_pRespVarGroup->GetRespVarPtr(word);
        // Surface and base may each be a response variable or a fixed number. The variable is
        // tried first and wins if a name could be read as both; an absent word leaves the number
        // at its initial value.
        if (*vars[k] != nullptr || word[0] == '\0') continue;
        const WordStatus status = ParseNumberWord(word, numbers[k]);
        // The character test comes first, so a word such as inf is reported as an unknown
        // variable. The message about a non-finite number is left for words made of number
        // characters.
        if (!IsNumberWord(word) || status == WordStatus::kMalformed) {
          FatalAllF(ERR_FILE_IO,
                    "PATO::InitWells() unknown response variable or invalid number format |%s|",
                    word);
        }
        if (status == WordStatus::kNotFinite) {
          FatalAllF(ERR_FILE_IO, "PATO::InitWells() well |%s|, %s: |%s| is not a finite number",
                    well.name.c_str(), (k == 0) ? "surface" : "base", word);
        }
      }
    }
    m_Wells.push_back(std::move(well));
  }
}

/******************************************************************************
Cost
******************************************************************************/
bool PATO::IsExtraction(const WELL_STRUCT& w) const { return w.Q->GetEstVal() > m_OnOffThreshold; }

// Injection is a negative rate and extraction a positive one. The limits themselves count as rest:
// with a threshold of 0.5, rates of -0.5 and 0.5 are idle, while -0.6 injects and 0.6 extracts.
bool PATO::IsInjection(const WELL_STRUCT& w) const { return w.Q->GetEstVal() < -m_OnOffThreshold; }

// A response variable takes precedence over the fixed number, and its value is the one from the
// latest extraction, so the surface can change between evaluations.
double PATO::Surface(const WELL_STRUCT& w) const {
  return (w.pSurf != nullptr) ? w.pSurf->GetCurrentVal() : w.surf;
}

double PATO::Base(const WELL_STRUCT& w) const {
  return (w.pBase != nullptr) ? w.pBase->GetCurrentVal() : w.base;
}

// The height from the head up to the surface, not below 0: surface 100 and head 80 give 20, while
// a head of 105 gives 0, so a well that flows by itself costs no lifting energy.
double PATO::Lift(const WELL_STRUCT& w) const {
  const double head = (w.pHead != nullptr) ? w.pHead->GetCurrentVal() : 0.0;
  const double surf = Surface(w);
  return (surf > head) ? surf - head : 0.0;
}

// Clamped like the lift, so a base above the surface cannot make the depth-dependent drilling cost
// negative.
double PATO::Depth(const WELL_STRUCT& w) const {
  const double surf = Surface(w);
  const double base = Base(w);
  return (surf > base) ? surf - base : 0.0;
}

// Present value of paying 1 per period over the time frame. A rate of 0.05 over 10 periods gives
// about 7.72 instead of 10; a time frame of 0 gives 0.
double PATO::AnnuityFactor() const {
  // The formula would divide 0 by 0 at a zero rate; the time frame is its limit there.
  if (m_InterestRate == 0.0) return m_TimeFrame;
  return (1.0 - std::pow(1.0 + m_InterestRate, -m_TimeFrame)) / m_InterestRate;
}

// Prices the rates alone. With ExtRateCF 2 and InjRateCF 1, wells at 100 and -50 cost 200 and 50,
// in total 250. Idle wells are skipped and keep the zeros that CalcObjFunc set.
double PATO::CalcPumpingRate() {
  m_ExtCost = 0.0;
  m_InjCost = 0.0;
  for (WELL_STRUCT& w : m_Wells) {
    const double q = w.Q->GetEstVal();
    if (IsExtraction(w)) {
      w.totalCost = m_ExtRateCF * q;
      m_ExtCost += m_ExtRateCF * q;
    } else if (IsInjection(w)) {
      w.totalCost = m_InjRateCF * std::fabs(q);
      m_InjCost += m_InjRateCF * std::fabs(q);
    }
  }
  return m_ExtCost + m_InjCost;
}

// Prices drilling for active wells and pumps for extraction wells. It assigns its results and does
// not add to earlier ones, because one evaluation can call it twice: directly, and again from
// CalcOperationCost for the maintenance.
double PATO::CapitalCost(bool mayer) {
  double drill = 0.0;
  double pumps = 0.0;
  for (WELL_STRUCT& w : m_Wells) {
    if (!IsActive(w)) continue;
    if (mayer) {
      // The Mayer variant charges a flat sum per well, regardless of depth, rate or lift.
      w.drillCost = m_MayerDrillCF;
      drill += m_MayerDrillCF;
      if (IsExtraction(w)) {
        w.pumpCost = m_MayerPumpCF;
        pumps += m_MayerPumpCF;
      }
    } else {
      // A fixed cost of 1000 plus 50 per unit of depth gives 2000 for a depth of 20.
      w.drillCost = m_FixedWellCF + m_DepthDepWellCF * Depth(w);
      drill += w.drillCost;
      if (IsExtraction(w)) {
        // Rate and lift are converted to the units of the price table before the lookup; an
        // injection well gets no pump.
        w.pumpCost = LookupPumpCost(m_RateUCF * w.Q->GetEstVal(), m_LiftUCF * Lift(w));
        pumps += w.pumpCost;
      }
    }
  }
  // Kept for WriteCost, which prints the two parts apart.
  m_DrillCost = drill;
  m_PumpCost = pumps;
  return drill + pumps;
}

double PATO::CalcCapitalCost() { return CapitalCost(m_CostFunc == PATO_MAYER); }

double PATO::CalcMayerCost() { return CapitalCost(true); }

// Returns the cheapest row whose rate and lift ranges both hold the point, or the dearest price in
// the table if no row does. A pump outside the table is thus penalized and not free. An empty
// table prices pumps at 0.
double PATO::LookupPumpCost(double rate, double lift) const {
  if (m_PumpTable.empty()) return 0.0;
  double cost = 0.0;
  for (const PUMP_LKUP_TABLE_STRUCT& row : m_PumpTable) {
    if (row.cost > cost) cost = row.cost;
  }
  for (const PUMP_LKUP_TABLE_STRUCT& row : m_PumpTable) {
    // Ranges include both ends, so neighbouring rows overlap at their limits. In the built-in
    // units, rate 7 and lift 100 fit rows costing 1828 and 1685, and the lower one is taken
    // whatever the row order.
    if (row.minRate <= rate && rate <= row.maxRate && row.minLift <= lift && lift <= row.maxLift &&
        row.cost < cost) {
      cost = row.cost;
    }
  }
  return cost;
}

// Adds energy, labor, analysis, disposal and maintenance per period, then multiplies by the
// annuity factor. The stored parts are discounted as well, so they add up to the returned cost.
double PATO::CalcOperationCost() {
  const double v = AnnuityFactor();
  double injected = 0.0, extracted = 0.0, rateLift = 0.0;
  int active = 0;
  for (WELL_STRUCT& w : m_Wells) {
    const double q = w.Q->GetEstVal();
    if (IsInjection(w)) {
      // The well's own energy cost is discounted here, while the field sum is discounted at the
      // end.
      w.energyCost = v * m_InjEnergyRate * std::fabs(q);
      injected += std::fabs(q);
    }
    if (IsActive(w)) active++;
  }
  for (WELL_STRUCT& w : m_Wells) {
    if (!IsExtraction(w)) continue;
    const double q = w.Q->GetEstVal();
    extracted += q;
    const double lift = Lift(w);
    // With no lift the well keeps the energy cost of 0 set by CalcObjFunc, though its rate still
    // counts towards disposal.
    if (lift > 0.0) {
      w.energyCost = v * m_ExtEnergyRate * q * lift;
      rateLift += q * lift;
    }
  }
  const double energy = m_InjEnergyRate * injected + m_ExtEnergyRate * rateLift;
  // Labor grows with the square root of the number of active wells: 3 wells cost 110 times the
  // labor rate, 12 wells only twice that. The cast keeps the division from dropping its fraction.
  const double labor = 110.0 * m_LaborRate * std::sqrt(static_cast<double>(active) / 3.0);
  // Sampling grows in step with the wells: a rate of 100, a frequency of 4 and 2 active wells give
  // 8000.
  const double analytic = 10.0 * m_AnalyticRate * m_SampleFreq * active;
  // Water put back into the ground needs no disposal: 100 extracted and 30 injected leave 70 to
  // pay for. Injecting more than is extracted gives 0, not a credit.
  double disposal = (extracted - injected) * m_DisposalRate;
  if (disposal < 0.0) disposal = 0.0;
  double maint = 0.0;
  // Maintenance is a share of the capital cost, so it is left out when operating cost alone is
  // wanted.
  if (m_CostFunc != PATO_OP_COST) {
    // The limit is tested before the cast, so a huge time frame neither overflows the integer nor
    // runs past the table. A fraction is dropped: 4.9 periods use four factors, 0.06 in total.
    int k = (m_TimeFrame >= kNumAdjFactors) ? kNumAdjFactors : static_cast<int>(m_TimeFrame);
    double sum = 0.0;
    for (int i = 0; i < k; i++) sum += kAdjFactors[i];
    maint = sum * m_MaintFactor * CalcCapitalCost();
  }
  m_LaborCost = v * labor;
  m_EnergyCost = v * energy;
  m_AnalyticCost = v * analytic;
  m_DisposalCost = v * disposal;
  m_MaintCost = v * maint;
  return v * (energy + labor + analytic + disposal + maint);
}

// Prices treatment by the total extraction rate of the field; injection does not reduce it. The
// capital part is paid once, the operating part is multiplied by the annuity factor.
double PATO::CalcTreatmentCost() {
  double total = 0.0;
  for (const WELL_STRUCT& w : m_Wells) {
    if (IsExtraction(w)) total += w.Q->GetEstVal();
  }
  // A coefficient of 1000 and an exponent of 0.5 turn a total of 100 into 10000. With an exponent
  // of 0 the power is 1 even for a total of 0, so the coefficient is charged although nothing is
  // extracted.
  m_TreatCapCost = m_TreatCapCoeff * std::pow(total, m_TreatCapExpon);
  m_TreatOpCost = m_TreatOpCoeff * std::pow(total, m_TreatOpExpon) * AnnuityFactor();
  return m_TreatCapCost + m_TreatOpCost;
}

double PATO::CalcObjFunc() {
  // Has to come first: the lifts, the depths and the constraints read the current values of the
  // response variables.
  m_pRespVarGroup->ExtractVals();
  // Every cost field starts afresh, so a well switched off carries nothing
  // over from an earlier evaluation.
  for (WELL_STRUCT& w : m_Wells) {
    w.drillCost = 0.0;
    w.pumpCost = 0.0;
    w.energyCost = 0.0;
    w.totalCost = 0.0;
  }
  double cost = 0.0;
  switch (m_CostFunc) {
    case PATO_PUMP_RATE:
      cost = CalcPumpingRate();
      break;
    case PATO_OP_COST:
      cost = CalcOperationCost();
      break;
    case PATO_CAP_OP_COST:
    case PATO_MAYER:
      // The Mayer choice shares this branch because CalcCapitalCost selects the flat prices itself
      // from m_CostFunc.
      cost = CalcCapitalCost();
      cost += CalcOperationCost();
      break;
    default:
      cost = CalcCapitalCost();
      cost += CalcOperationCost();
      cost += CalcTreatmentCost();
      break;
  }
  // Under the pumping cost the three parts are 0 and the total set by CalcPumpingRate stays;
  // otherwise the total starts at 0 and becomes their sum. Treatment and the shared operating
  // costs are not spread over the wells.
  for (WELL_STRUCT& w : m_Wells) w.totalCost += w.pumpCost + w.drillCost + w.energyCost;

  // Penalties are computed even when the cost is 0, and the log gets the plain cost, the penalty
  // and the adjusted value apart.
  const double penalty = SumPenalties(m_pConstraints.get());
  const double adjusted = AdjustedCost(cost, penalty, m_PenType);
  AppendDesignLog(DesignLogName("VorPatoOut"), m_bFirstCall, cost, penalty, adjusted);
  // Cleared after the first log line, so later evaluations, also those of another object in this
  // process, append to the log.
  m_bFirstCall = false;
  return adjusted;
}

// There is a single cost here, so the answer is -1 for any arguments and values is left untouched.
int PATO::CalcMultiObjFunc(double* /*values*/, int /*count*/) { return -1; }

ConstraintABC* PATO::GetConstraintPtr(const char* name) {
  return FindConstraint(m_pConstraints.get(), name);
}

/******************************************************************************
Reports
******************************************************************************/
const char* PATO::CostFuncLabel() const { return kCostFuncLabels[m_CostFunc]; }

void PATO::WriteSetupToFile(FILE* file) {
  std::fprintf(file, "Number of Resp. Vars   : %d\n", m_pRespVarGroup->GetNumRespVars());
  std::fprintf(file, "Number of Constraints  : %d\n", CountConstraints(m_pConstraints.get()));
  std::fprintf(file, "Max. Number of Wells   : %d\n", GetNumWells());
  std::fprintf(file, "Number of Plumes       : %d\n", static_cast<int>(m_Plumes.size()));
  std::fprintf(file, "Cost Function          : %s\n", CostFuncLabel());
  std::fprintf(file, "Penalty Method         : %s\n", GetPenMethStr(m_PenType));
}

void PATO::WriteConstraints(FILE* file, int mode) {
  WriteConstraintList(m_pConstraints.get(), file, mode);
}

// Prints the parts of the latest evaluation and their sum. The total is the cost before penalties,
// so it can differ from the value CalcObjFunc returned. In banner mode nothing is written.
void PATO::WriteCost(FILE* file, int mode) {
  if (mode == WRITE_BNR) return;
  const bool sci = (mode == WRITE_SCI);
  auto line = [&](const char* label, double value) {
    std::fprintf(file, "%s", label);
    std::fprintf(file, sci ? "%E\n" : "%10.2lf\n", value);
  };
  double total = 0.0;
  // Prints a part and adds it to the total; the total itself goes through line, so that it is not
  // counted again.
  auto item = [&](const char* label, double value) {
    line(label, value);
    total += value;
  };
  switch (m_CostFunc) {
    case PATO_PUMP_RATE:
      item("Extraction Cost : ", m_ExtCost);
      item("Injection Cost  : ", m_InjCost);
      line("Total Cost      : ", total);
      return;
    case PATO_CAP_OP_TREAT_COST:
      item("Labor Cost                 : ", m_LaborCost);
      item("Energy Cost                : ", m_EnergyCost);
      item("Analytic Cost              : ", m_AnalyticCost);
      item("Disposal Cost              : ", m_DisposalCost);
      item("Maintenance Cost           : ", m_MaintCost);
      item("Drilling Cost              : ", m_DrillCost);
      item("Cost of Pumps              : ", m_PumpCost);
      item("Treatment Capital Cost     : ", m_TreatCapCost);
      item("Treatment Operational Cost : ", m_TreatOpCost);
      line("Total Cost       : ", total);
      return;
    default:
      item("Labor Cost       : ", m_LaborCost);
      item("Energy Cost      : ", m_EnergyCost);
      item("Analytic Cost    : ", m_AnalyticCost);
      item("Disposal Cost    : ", m_DisposalCost);
      item("Maintenance Cost : ", m_MaintCost);
      // These parts do not belong to a cost of operation alone, so they are neither printed nor
      // added.
      if (m_CostFunc != PATO_OP_COST) {
        item("Drilling Cost    : ", m_DrillCost);
        item("Cost of Pumps    : ", m_PumpCost);
      }
      line("Total Cost       : ", total);
      return;
  }
}

// Writes one table row in the column order of the banner from WriteWells. Columns without data are
// filled with n/a so that the later ones stay in place.
void PATO::WriteWellLine(FILE* file, const WELL_STRUCT& w, bool sci) {
  const char* active = IsActive(w) ? "YES" : "NO";
  const double x = w.x->GetEstVal(), y = w.y->GetEstVal(), q = w.Q->GetEstVal();
  const char* noHead = "n/a         n/a         n/a         n/a         n/a           ";
  if (w.pHead != nullptr) {
    const double head = w.pHead->GetCurrentVal(), surf = Surface(w), base = Base(w);
    if (sci) {
      std::fprintf(file, "%-16s  %-6s  %E  %E  %E  ", w.name.c_str(), active, x, y, q);
      // The last two differences are printed as they are, while Lift and Depth stop at 0: surface
      // 100 and head 105 show -5 here but are priced as 0.
      std::fprintf(file, "%E  %E  %E  %E  %E  ", head, surf, base, surf - head, surf - base);
    } else {
      std::fprintf(file, "%-12s  %-6s  %-10.3lf  %-10.3lf  %-10.3lf  ", w.name.c_str(), active, x,
                   y, q);
      std::fprintf(file, "%-10.3lf  %-10.3lf  %-10.3lf  %-10.3lf  %-10.3lf  ", head, surf, base,
                   surf - head, surf - base);
    }
  } else {
    if (sci)
      std::fprintf(file, "%-12s  %-6s  %E  %E  %E  ", w.name.c_str(), active, x, y, q);
    else
      std::fprintf(file, "%-12s  %-6s  %-10.3lf  %-10.3lf  %-10.3lf  ", w.name.c_str(), active, x,
                   y, q);
    // Stands for the five columns head, surface, base, lift and depth.
    std::fprintf(file, "%s", noHead);
  }
  // The cost columns depend on the cost function: pumping fills the total alone, operation adds
  // energy, and the others fill all four.
  switch (m_CostFunc) {
    case PATO_PUMP_RATE:
      std::fprintf(file,
                   sci ? "n/a         n/a         n/a         %E\n"
                       : "n/a         n/a         n/a         %-10.2lf\n",
                   w.totalCost);
      break;
    case PATO_OP_COST:
      std::fprintf(
          file,
          sci ? "n/a         n/a         %E  %E\n" : "n/a         n/a         %-10.2lf  %-10.2lf\n",
          w.energyCost, w.totalCost);
      break;
    default:
      std::fprintf(file, sci ? "%E  %E  %E  %E\n" : "%-10.2lf  %-10.2lf  %-10.2lf  %-10.2lf\n",
                   w.drillCost, w.pumpCost, w.energyCost, w.totalCost);
      break;
  }
}

// Banner mode writes the headings, scientific and decimal modes one row per well, and any other
// mode a block of text per well. Costs and the active state are meaningful after CalcObjFunc has
// run.
void PATO::WriteWells(FILE* file, int mode) {
  if (mode == WRITE_BNR) {
    std::fprintf(file, "Name           Active?  X-loc       Y-loc       Rate        ");
    std::fprintf(file, "Head        Surface     Base        Lift        Depth       ");
    std::fprintf(file, "Drill Cost  Pump Cost   Energy      Total Cost\n");
    return;
  }
  if (mode == WRITE_SCI || mode == WRITE_DEC) {
    for (const WELL_STRUCT& w : m_Wells) WriteWellLine(file, w, mode == WRITE_SCI);
    return;
  }
  for (size_t i = 0; i < m_Wells.size(); i++) {
    const WELL_STRUCT& w = m_Wells[i];
    std::fprintf(file, "\n***** Well[%d] Information *****\n", static_cast<int>(i));
    std::fprintf(file, "Name : %s\n", w.name.c_str());
    std::fprintf(file, "---------- x-location ----------\n");
    w.x->Write(file, mode);
    std::fprintf(file, "\n---------- y-location ----------\n");
    w.y->Write(file, mode);
    std::fprintf(file, "\n---------- rate       ----------\n");
    w.Q->Write(file, mode);
    std::fprintf(file, "Active? %s\n", IsActive(w) ? "YES" : "NO");
    // Surface and base belong to the head, so they are left out with it; each prints its response
    // variable if it has one, or else the fixed number.
    if (w.pHead != nullptr) {
      std::fprintf(file, "\n---------- head ----------\n");
      w.pHead->Write(file, mode);
      std::fprintf(file, "\n---- surface elevation ----\n");
      if (w.pSurf != nullptr)
        w.pSurf->Write(file, mode);
      else
        std::fprintf(file, "%lf\n", w.surf);
      std::fprintf(file, "\n---- aquifer base ----\n");
      if (w.pBase != nullptr)
        w.pBase->Write(file, mode);
      else
        std::fprintf(file, "%lf\n", w.base);
    }
    std::fprintf(file, "Drill Cost  : %lf\n", w.drillCost);
    std::fprintf(file, "Pump  Cost  : %lf\n", w.pumpCost);
    std::fprintf(file, "Energy Cost : %lf\n", w.energyCost);
    std::fprintf(file, "Total  Cost : %lf\n", w.totalCost);
  }
}
