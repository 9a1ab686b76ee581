/*
 * Runs the built-in isotherm models from input text to output file and repeats some of them in
 * memory. Each entry goes through OpenIsotherm(), which reads the text, builds the kind it names
 * and initialises it; the solver entries then set a solver on that isotherm and compute.
 * Isotherm(), McCammon() and Kinniburgh() can move their objects into file-level pointers, which
 * the Diskless functions evaluate with new parameters or release. ISO_DisklessReady() tells
 * beforehand whether the retained objects can serve the given groups. The pointers are shared
 * without a lock, so calls must not overlap.
 */
#include "isotherm/BuiltInModels.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/NumberText.h"
#include "isotherm/AdvancedKinniburghSolver.h"
#include "isotherm/BET_Isotherm.h"
#include "isotherm/DualLangmuirIsotherm.h"
#include "isotherm/FreundlichIsotherm.h"
#include "isotherm/FreundlichPartitionIsotherm.h"
#include "isotherm/IsothermText.h"
#include "isotherm/KinniburghSolver.h"
#include "isotherm/LangmuirFreundlichIsotherm.h"
#include "isotherm/LangmuirIsotherm.h"
#include "isotherm/LangmuirPartitionIsotherm.h"
#include "isotherm/LinearIsotherm.h"
#include "isotherm/McCammonIsotherm.h"
#include "isotherm/McCammonSolver.h"
#include "isotherm/OrearIsotherm.h"
#include "isotherm/OrearSolver.h"
#include "isotherm/PolanyiIsotherm.h"
#include "isotherm/PolanyiPartitionIsotherm.h"
#include "isotherm/TothIsotherm.h"
#include "model/ObservationGroup.h"
#include "parameters/ParameterGroup.h"

namespace {

// Retained for the in-memory evaluations, per process.
std::unique_ptr<IsothermABC> gIso;
// Each solver keeps a raw pointer to its isotherm, so the two are kept and released as a pair.
// Declaring the isotherm first also makes the solver go first when the process ends.
std::unique_ptr<IsothermABC> gKinIso;
std::unique_ptr<KinniburghSolver> gKinn;
std::unique_ptr<IsothermABC> gMcIso;
std::unique_ptr<McCammonSolver> gMcCam;

[[noreturn]] void UnknownType(const char* label) {
  LogErrorF(ERR_BAD_ARGS, "%s() : Unknown isotherm type, valid types are:", label);
  static const char* const kList[] = {"**********************************",
                                      "   BET_Isotherm",
                                      "   FreundlichIsotherm",
                                      "   Freundlich-PartitionIsotherm",
                                      "   LinearIsotherm",
                                      "   LangmuirIsotherm",
                                      "   DualLangmuirIsotherm",
                                      "   Langmuir-FreundlichIsotherm",
                                      "   Langmuir-PartitionIsotherm",
                                      "   PolanyiIsotherm",
                                      "   Polanyi-PartitionIsotherm",
                                      "   TothIsotherm",
                                      "**********************************"};
  for (const char* line : kList) LogError(ERR_CONTINUE, line);
  ExitProgram(1);
}

// The line of text that starts at the first occurrence of keyword, through
// the keywords of the file; false, after logging why, when its value is
// refused, and when the keyword is absent.
bool TakeKeyword(const char* text, const char* keyword, IsothermInSettings* settings) {
  // The search covers the whole text, sections included, and only the first occurrence counts.
  const char* at = std::strstr(text, keyword);
  if (at == nullptr) return false;
  char* whole = nullptr;
  ISO_GetLine(at, &whole);
  // The keyword and its value only, so that no other keyword later on the
  // line takes it.
  char first[ISO_WORD_SIZE], value[ISO_WORD_SIZE];
  // "IsothermType BET_Isotherm KinniburghLossTerm 2" is cut to "IsothermType BET_Isotherm".
  std::string cut = FirstWordOf(whole, first, ISO_WORD_SIZE);
  cut += std::string(" ") + FirstWordOf(TextAfterFirstWord(whole), value, ISO_WORD_SIZE);
  char* line = &cut[0];
  const KeywordTable keywords = IsothermInSettings::Keywords(settings);
  // Checked before it is taken, so a refused value leaves the settings as they were.
  const KeywordVerdict verdict = keywords.Check(line);
  if (verdict.kind == KeywordVerdict::kRefused) {
    LogErrorF(ERR_PARSE, "%s() : %s (in IsothermIn.txt)", ISO_GetEntry(), verdict.message.c_str());
    return false;
  }
  keywords.Take(line);
  return true;
}

// The first steps of every entry: the comment-free text of "IsothermIn.txt"
// into text, and the isotherm it names, initialised from it.
std::unique_ptr<IsothermABC> OpenIsotherm(const char* label, std::vector<char>* text) {
  // Set before anything can fail, since the messages logged further down, in the isotherm too, ask
  // ISO_GetEntry() for this label.
  ISO_SetEntry(label);
  *text = ISO_ReadText(ISO_IN_FILE);
  if (text->empty()) FatalF(ERR_FILE_IO, "%s() : empty or nonexistant input file", label);

  IsothermInSettings settings;
  // A missing keyword and a refused one both end here; the refused one has already been logged
  // with its reason.
  if (!TakeKeyword(text->data(), "IsothermType", &settings)) {
    std::vector<char>().swap(*text);
    FatalF(ERR_BAD_ARGS, "%s() : Unspecified isotherm type", label);
  }
  // Null means that the type word matched no kind, which UnknownType() reports before it ends the
  // run.
  std::unique_ptr<IsothermABC> iso = ISO_CreateIsotherm(settings.type);
  if (iso == nullptr) {
    std::vector<char>().swap(*text);
    UnknownType(label);
  }
  // Reads the isotherm's own section and the concentrations, so a solver built on the result finds
  // its samples in place.
  if (!iso->Initialize(text->data())) {
    iso.reset();
    std::vector<char>().swap(*text);
    FatalF(ERR_FILE_IO, "%s() : could not initialize Isotherm", label);
  }
  return iso;
}

// Takes the caller's own pointers so that it can empty them before the run ends. The solver goes
// before the isotherm it borrows, and the text goes last.
template <typename Solver>
[[noreturn]] void SolverFailure(const char* label, std::unique_ptr<IsothermABC>* iso,
                                std::unique_ptr<Solver>* solver, std::vector<char>* text) {
  (*solver)->Destroy();
  solver->reset();
  iso->reset();
  std::vector<char>().swap(*text);
  FatalF(ERR_FILE_IO, "%s() : could not initialize solver", label);
}

// The loss term of the advanced mass balance: 1.0 unless the text gives
// one; false when the value given is refused.
bool ReadLossTerm(const char* text, double* X) {
  IsothermInSettings settings;
  // TakeKeyword() returns false for an absent keyword as well as for a refused value, so absence
  // is tested first. Without the keyword X is 1.0; "KinniburghLossTerm 0.5" gives 0.5, and -1 is
  // refused.
  if (std::strstr(text, "KinniburghLossTerm") != nullptr &&
      !TakeKeyword(text, "KinniburghLossTerm", &settings))
    return false;
  *X = settings.lossTerm;
  return true;
}

// Solver models whose solver keeps no retained form.
template <typename Solver, typename... Args>
int RunSolverModel(const char* label, Args... args) {
  // The isotherm is declared before the solver, so on return the solver is destroyed while the
  // isotherm it points to still exists.
  std::vector<char> text;
  std::unique_ptr<IsothermABC> iso = OpenIsotherm(label, &text);
  auto solver = std::make_unique<Solver>(iso.get(), args...);
  if (!solver->Initialize(text.data())) SolverFailure(label, &iso, &solver, &text);
  solver->Compute();
  solver->Destroy();
  return 0;
}

// Does one full run through the files and, for keep equal to 1, hands both objects to the
// file-level pointers in place of an older pair. With other values this run's objects are dropped
// and an older pair stays as it was.
template <typename Solver>
int RunKeptSolverModel(const char* label, int keep, std::unique_ptr<IsothermABC>* keptIso,
                       std::unique_ptr<Solver>* keptSolver) {
  std::vector<char> text;
  std::unique_ptr<IsothermABC> iso = OpenIsotherm(label, &text);
  auto solver = std::make_unique<Solver>(iso.get());
  if (!solver->Initialize(text.data())) SolverFailure(label, &iso, &solver, &text);
  // Runs before the hand-over, so only a pair that has completed a run through the files is
  // retained. Moving the unique_ptr afterwards does not move the isotherm itself, and the solver's
  // raw pointer to it stays good.
  solver->Compute();
  if (keep == 1) {
    // The solver borrows the isotherm, so the older pair goes solver first.
    if (*keptSolver != nullptr) (*keptSolver)->Destroy();
    keptSolver->reset();
    *keptIso = std::move(iso);
    *keptSolver = std::move(solver);
  } else {
    solver->Destroy();
  }
  return 0;
}

// Serves both retained solver models. Two null groups release the pair, solver first; any other
// combination loads the parameters into the isotherm and then lets the solver compute into the
// observations, in that order because the solver works with the isotherm's current values.
template <typename Solver>
void RunKeptSolverDiskless(std::unique_ptr<IsothermABC>* iso, std::unique_ptr<Solver>* solver,
                           ParameterGroup* params, ObservationGroup* obs) {
  // Makes a call without a retained pair, or a second release, do nothing.
  if (*iso == nullptr || *solver == nullptr) return;
  if (params == nullptr && obs == nullptr) {
    (*solver)->Destroy();
    solver->reset();
    iso->reset();
    return;
  }
  (*iso)->Initialize(params);
  (*solver)->Compute(obs);
}
}  // namespace

// Holds the same words that ISO_CreateIsotherm() accepts, so a new kind must be added to both. The
// list is built on the first call and the reference stays good for the rest of the run.
const std::vector<std::string>& ISO_TypeWords() {
  static const std::vector<std::string> words = {"LinearIsotherm",
                                                 "LangmuirIsotherm",
                                                 "DualLangmuirIsotherm",
                                                 "FreundlichIsotherm",
                                                 "Polanyi-PartitionIsotherm",
                                                 "Langmuir-PartitionIsotherm",
                                                 "BET_Isotherm",
                                                 "TothIsotherm",
                                                 "Langmuir-FreundlichIsotherm",
                                                 "PolanyiIsotherm",
                                                 "Freundlich-PartitionIsotherm",
                                                 "OrearIsotherm",
                                                 "McCammonIsotherm"};
  return words;
}

// The comparison is exact and minds case: "BET_Isotherm" builds an object while "bet_isotherm"
// gives null. The caller owns the result, which holds no input until Initialize() is called.
std::unique_ptr<IsothermABC> ISO_CreateIsotherm(const std::string& type) {
  if (type == "LinearIsotherm") return std::make_unique<LinearIsotherm>();
  if (type == "LangmuirIsotherm") return std::make_unique<LangmuirIsotherm>();
  if (type == "DualLangmuirIsotherm") return std::make_unique<DualLangmuirIsotherm>();
  if (type == "FreundlichIsotherm") return std::make_unique<FreundlichIsotherm>();
  if (type == "Polanyi-PartitionIsotherm") return std::make_unique<PolanyiPartitionIsotherm>();
  if (type == "Langmuir-PartitionIsotherm") return std::make_unique<LangmuirPartitionIsotherm>();
  if (type == "BET_Isotherm") return std::make_unique<BET_Isotherm>();
  if (type == "TothIsotherm") return std::make_unique<TothIsotherm>();
  if (type == "Langmuir-FreundlichIsotherm") return std::make_unique<LangmuirFreundlichIsotherm>();
  if (type == "PolanyiIsotherm") return std::make_unique<PolanyiIsotherm>();
  if (type == "Freundlich-PartitionIsotherm")
    return std::make_unique<FreundlichPartitionIsotherm>();
  if (type == "OrearIsotherm") return std::make_unique<OrearIsotherm>();
  if (type == "McCammonIsotherm") return std::make_unique<McCammonIsotherm>();
  return nullptr;
}

// The table keeps pointers into *s, both in the lambda and for the loss term, so the settings must
// outlive it.
KeywordTable IsothermInSettings::Keywords(IsothermInSettings* s) {
  KeywordTable keywords(ISO_IN_FILE);
  keywords
      .Call(
          "IsothermType",
          [s](char* line) {
            // Type words are told apart with their case.
            char word[ISO_WORD_SIZE];
            s->type = FirstWordOf(TextAfterFirstWord(line), word, ISO_WORD_SIZE);
          },
          "text")
      // The balance is divided by 1 + X.
      .Real("KinniburghLossTerm", &s->lossTerm)
      .Above(-1.0);
  return keywords;
}

// Needs no solver: the isotherm evaluates q at the concentrations it read. Keeping it replaces,
// and so destroys, an isotherm retained earlier.
int Isotherm(int keep) {
  std::vector<char> text;
  std::unique_ptr<IsothermABC> iso = OpenIsotherm("Isotherm", &text);
  iso->Compute();
  if (keep == 1) gIso = std::move(iso);
  return 0;
}

int Orear() { return RunSolverModel<OrearSolver>("Orear"); }

// Does not use RunSolverModel() because the solver's constructor needs X, which can be read only
// after OpenIsotherm() has loaded the text.
int AdvancedKinniburgh() {
  std::vector<char> text;
  std::unique_ptr<IsothermABC> iso = OpenIsotherm("AdvancedKinniburgh", &text);
  double X = 1.0;
  // No solver exists yet at this point, so only the isotherm and the text are released before the
  // run ends.
  if (!ReadLossTerm(text.data(), &X)) {
    iso.reset();
    std::vector<char>().swap(text);
    FatalF(ERR_FILE_IO, "AdvancedKinniburgh() : could not initialize solver");
  }
  auto solver = std::make_unique<AdvancedKinniburghSolver>(iso.get(), X);
  if (!solver->Initialize(text.data())) SolverFailure("AdvancedKinniburgh", &iso, &solver, &text);
  solver->Compute();
  solver->Destroy();
  return 0;
}

int McCammon(int keep) { return RunKeptSolverModel("McCammon", keep, &gMcIso, &gMcCam); }

int Kinniburgh(int keep) { return RunKeptSolverModel("Kinniburgh", keep, &gKinIso, &gKinn); }

// Follows the same protocol as RunKeptSolverDiskless(), with the isotherm doing the computing
// itself.
void DisklessIsotherm(ParameterGroup* params, ObservationGroup* obs) {
  if (gIso == nullptr) return;
  if (params == nullptr && obs == nullptr) {
    gIso.reset();
    return;
  }
  // The values are loaded first because Compute() calls q() with whatever the isotherm holds at
  // that moment.
  gIso->Initialize(params);
  gIso->Compute(obs);
}

void DisklessMcCammon(ParameterGroup* params, ObservationGroup* obs) {
  RunKeptSolverDiskless(&gMcIso, &gMcCam, params, obs);
}

void DisklessKinniburgh(ParameterGroup* params, ObservationGroup* obs) {
  RunKeptSolverDiskless(&gKinIso, &gKinn, params, obs);
}

// The words carry their parentheses, so "Isotherm" without them is not recognised. A null word
// gives false, as do the models that retain nothing, such as Orear. For the solver models both
// halves of the pair must be there.
bool ISO_DisklessKept(const char* word) {
  const std::string w = (word != nullptr) ? word : "";
  if (w == "Isotherm()") return gIso != nullptr;
  if (w == "Kinniburgh()") return gKinIso != nullptr && gKinn != nullptr;
  if (w == "McCammon()") return gMcIso != nullptr && gMcCam != nullptr;
  return false;
}

// Works through the conditions in turn and logs the first that fails. It is more than a query:
// once past the check of the kind, it loads the group's values into the retained isotherm.
bool ISO_DisklessReady(const char* word, ParameterGroup* params, ObservationGroup* obs) {
  // Also turns away a null word, so building the string below is well defined, and ensures that
  // the pointers used in the branches are set.
  if (!ISO_DisklessKept(word)) return false;
  const std::string w = word;
  IsothermABC* iso = nullptr;
  int needed = 0;
  int rows = 0;
  if (w == "Isotherm()") {
    iso = gIso.get();
    // Called for the row count alone; the returned array is not needed here.
    iso->GetPtrToC(&rows);
    needed = rows;
  } else if (w == "Kinniburgh()") {
    iso = gKinIso.get();
    needed = gKinn->GetNumSamples();
  } else {
    iso = gMcIso.get();
    // Two observations are needed for each McCammon sample, so 8 samples call for 16.
    needed = 2 * gMcCam->GetNumSamples();
  }
  // Kinds whose values no parameter carries would repeat the first result.
  if (!iso->HasDisklessForm()) {
    LogErrorF(ERR_BAD_ARGS,
              "DisklessModel : the %s of %s has no in-memory form; every evaluation runs "
              "through the model files",
              iso->TypeWord(), word);
    return false;
  }
  // For kinds that load through SetFromGroup() a null group fails here, before the loop below
  // reads from it.
  if (!iso->Initialize(params)) {
    LogErrorF(ERR_PRM_MISMATCH,
              "DisklessModel : a parameter that carries a value of the %s of %s in memory is "
              "missing; every evaluation runs through the model files",
              iso->TypeWord(), word);
    return false;
  }
  // A parameter that reaches the model through the template alone would
  // keep its first value in memory, whatever the search makes of it.
  const std::vector<std::pair<const char*, double*>> tokens = iso->Tokens();
  // Looks from the group's side: the check above found a parameter for each token, this one finds
  // a token for each parameter. A BET isotherm carries Q0Val and bVal, so a third parameter named
  // SwVal would be refused.
  for (int i = 0; i < params->GetNumParams(); i++) {
    const char* name = params->GetParamPtr(i)->GetName();
    bool carried = false;
    for (const auto& t : tokens) carried = carried || (std::strcmp(t.first, name) == 0);
    if (!carried) {
      LogErrorF(ERR_PRM_MISMATCH,
                "DisklessModel : the parameter %s carries no value of the %s of %s in memory; "
                "every evaluation runs through the model files",
                name, iso->TypeWord(), word);
      return false;
    }
  }
  // A null group counts as 0 observations. Having more than needed is accepted: 10 observations
  // serve a model that sets 8.
  const int have = (obs != nullptr) ? obs->GetNumObs() : 0;
  if (have < needed) {
    LogErrorF(ERR_PRM_MISMATCH,
              "DisklessModel : %s sets %d observations in memory but the model has %d; every "
              "evaluation runs through the model files",
              word, needed, have);
    return false;
  }
  return true;
}
