// The isotherm-fitting front end: from a laboratory data set in
// "SorpixIn.txt" to the template "IsothermIn.tpl" and a main input file
// "vorIn.txt" that calibrates the isotherm's parameters with a built-in
// model. Every failure ends the run.
#ifndef VORLANE_ISOTHERM_ISOTHERMFITTING_H
#define VORLANE_ISOTHERM_ISOTHERMFITTING_H

#include <memory>
#include <string>
#include <vector>

#include "core/KeywordTable.h"
#include "core/TextSize.h"

// Solution methods: which built-in model the calibration uses.
constexpr int ISO_METHOD_STANDARD = 0;
constexpr int ISO_METHOD_OREAR = 1;
constexpr int ISO_METHOD_MCCAMMON = 2;
constexpr int ISO_METHOD_KINNIBURGH = 3;
constexpr int ISO_METHOD_TOTAL_ERROR = 4;
constexpr int ISO_METHOD_ADV_KINNIBURGH = 5;

struct ISO_SETTINGS_STRUCT {
  bool bLumped = false;  // Langmuir-type parameters given as the product b*Q0
  bool bAllIsotherms = false;
  bool bExcludeInsensitiveObs = true;
  bool bExcludeInsensitiveParams = true;
  int nLabData = 0;
  int preserveOutputFiles = 0;
  int swarmSize = 0;    // 0: 20 times the number of parameters
  int generations = 0;  // 0: 20 times the number of parameters
  int maxBisections = 0;
  int method = ISO_METHOD_STANDARD;
  char isoType[TEXT_SIZE] = "";
  char solubility[TEXT_SIZE] = "n/a";
  char lumpedText[TEXT_SIZE] = "no";
  // One element per laboratory row: measured aqueous concentration and
  // sorbed amount, the weights of both observations, and the experimental
  // constants of the Kinniburgh methods.
  std::vector<double> C, q, wq, wC, A, B, D;
};

// The fitting input and the markers of its laboratory rows (the catalogue of
// sections takes them from here).
constexpr const char* ISO_SORPIX_FILE = "SorpixIn.txt";
constexpr const char* ISO_BEGIN_LAB_DATA = "BeginLabData";
constexpr const char* ISO_END_LAB_DATA = "EndLabData";

// What the keywords of "SorpixIn.txt" set, with their defaults, before the
// reader puts it into the settings record; the laboratory rows and the
// ranges are rows of their own.
struct SorpixSettings {
  std::string isoType;
  std::string solubilityText = "n/a";  // written into the template as it stands
  double solubility = 0.0;             // the number that text must be
  std::string lumpedText = "no";
  bool lumped = false;
  int method = ISO_METHOD_STANDARD;
  // The WeightingScheme line behind the keyword: the scheme's name and its
  // numbers, told apart by the scheme.
  std::string scheme;
  int preserveOutputFiles = 0;
  bool excludeInsensitiveParams = true;
  bool excludeInsensitiveObs = true;
  // 0: 20 times the number of parameters.
  int swarmSize = 0;
  int generations = 0;
  int maxBisections = 50;

  // Each keyword takes the line that starts where the reader finds it.
  static KeywordTable Keywords(SorpixSettings* s);
};

constexpr int ISO_PARAM_NAME_SIZE = 20;
constexpr int ISO_TX_SIZE = 10;

// One isotherm parameter of the calibration; a node owns the nodes after it.
struct IsoParamList {
  char name[ISO_PARAM_NAME_SIZE] = "";  // the template token, e.g. "KdVal"
  char tx_in[ISO_TX_SIZE] = "none";
  char tx_vor[ISO_TX_SIZE] = "none";
  char tx_out[ISO_TX_SIZE] = "none";
  double initialValue = 0.0;
  double upperBound = 0.0;
  double lowerBound = 0.0;
  double diffIncrement = 0.001;
  std::unique_ptr<IsoParamList> pNxt;

  IsoParamList() = default;
  IsoParamList(const IsoParamList&) = delete;
  IsoParamList& operator=(const IsoParamList&) = delete;
  // Iterative, so that a long list (one node per row) cannot exhaust the stack.
  ~IsoParamList();
};

extern char gBeginRanges[TEXT_SIZE];
extern char gEndRanges[TEXT_SIZE];

// Reads "SorpixIn.txt" into s.
void ISO_ReadSorpixFile(ISO_SETTINGS_STRUCT* s);
// The method named by the first line of the comment-free text that begins
// with "SolutionMethod"; ISO_METHOD_STANDARD without one.
int ISO_GetMethod(char* text);
// PopSize and MaxGens (0 when absent).
void ISO_GetSwarmParams(char* text, ISO_SETTINGS_STRUCT* s);
// MaxBisections of the four solver methods (50 unless given).
void ISO_GetSolutionSettings(char* text, ISO_SETTINGS_STRUCT* s);
// The lines between BeginRanges and EndRanges, each ended by a line break;
// empty without a ranges section or when it holds no line.
std::string ISO_GetRangesSection();

// Fills head and appends the other parameters of the isotherm type and
// method, with their default bounds overridden by the ranges section.
void ISO_CreateParamList(IsoParamList* head, ISO_SETTINGS_STRUCT* s);
// Frees p and the nodes after it; nothing for null.
void ISO_DestroyIsoParamList(IsoParamList* p);
// Takes the initial values from the optimal set of "VorOutput0.txt".
void ISO_RefreshParamList(IsoParamList* list);

// Writes "IsothermIn.tpl".
void ISO_CreateTemplateFile(ISO_SETTINGS_STRUCT* s);
// Writes "vorIn.txt"; stats asks for the statistics after the calibration.
void ISO_CreateVorlaneFile(const char* programType, IsoParamList* list, bool stats,
                           ISO_SETTINGS_STRUCT* s);

#endif
