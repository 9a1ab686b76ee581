/*
 * Builds one list that ties input sections to the words they belong to and to a function that
 * makes their keyword table. Build fills the list by asking the settings classes for their markers
 * and wrapping their Keywords functions, and SectionCatalogue keeps the result for the rest of the
 * run. The table functions run later, when a user of the catalogue calls them, so whatever they
 * capture must outlive Build. Each table over settings comes with settings of its own, so using
 * one does not touch the settings of a running program.
 */
#include "app/SectionCatalogue.h"

#include <memory>

#include "annealing/AnnealingSchedule.h"
#include "constrained/ConstraintsSection.h"
#include "constrained/GenConstrainedOpt.h"
#include "constrained/PumpAndTreat.h"
#include "core/DatabaseABC.h"
#include "core/RunSettings.h"
#include "dds/DDSAU.h"
#include "dds/DDSAlgorithm.h"
#include "dds/PADDS.h"
#include "dds/PDDSAlgorithm.h"
#include "isotherm/AdvancedKinniburghSolver.h"
#include "isotherm/BuiltInModels.h"
#include "isotherm/IsothermABC.h"
#include "isotherm/IsothermFitting.h"
#include "isotherm/IsothermSearch.h"
#include "isotherm/IsothermText.h"
#include "isotherm/KinniburghSolver.h"
#include "isotherm/McCammonSolver.h"
#include "isotherm/OrearSolver.h"
#include "localsearch/BisectionAlgorithm.h"
#include "localsearch/FletchReevesAlgorithm.h"
#include "localsearch/LevenbergAlgorithm.h"
#include "localsearch/OptMathClass.h"
#include "localsearch/OptSearchClass.h"
#include "localsearch/PowellAlgorithm.h"
#include "localsearch/SteepDescAlgorithm.h"
#include "model/DecisionModule.h"
#include "model/Model.h"
#include "model/ObservationGroup.h"
#include "model/ParameterCorrection.h"
#include "model/ResponseVarGroup.h"
#include "model/SuperMUSE.h"
#include "parameters/GeomParam.h"
#include "parameters/InitialRows.h"
#include "parameters/ParameterGroup.h"
#include "parameters/SpecialParam.h"
#include "parameters/TiedParam.h"
#include "population/APPSO.h"
#include "population/BEERS.h"
#include "population/ChromosomePool.h"
#include "population/ParticleSwarm.h"
#include "population/SCEUA.h"
#include "run/ProgramFrame.h"
#include "sampling/GLUE.h"
#include "sampling/GridAlgorithm.h"
#include "sampling/RejectionSampler.h"
#include "sampling/SMOOTH.h"
#include "sampling/SamplingAlgorithm.h"
#include "stats/StatsClass.h"

namespace {
// A table built by build over settings that the table keeps alive.
template <typename Settings, typename Build>
std::function<KeywordTable()> Over(Build build) {
  // The builder is captured by value, because the returned function is called long after the
  // argument is gone. Settings must be default-constructible, and each call makes a new object, so
  // two tables from the same entry share no values.
  return [build]() {
    auto settings = std::make_shared<Settings>();
    KeywordTable table = build(settings.get());
    // The builder got only a raw pointer. Without Keep the settings would be destroyed when this
    // lambda returns, and what the table refers to in them would dangle.
    table.Keep(settings);
    return table;
  };
}

// A section of rows or marker blocks, without settings of its own.
std::function<KeywordTable()> NoKeywords(const char* begin) {
  // The marker is copied into a string that the lambda owns. The last loop of Build depends on
  // this: it passes c_str() of a local list that is gone once Build returns.
  const std::string section = begin;
  return [section] { return KeywordTable(section); };
}

// ISO_MethodKeywords takes the address of a plain int instead of a settings object; this struct
// gives that int an owner that Over can create and the table can keep.
struct MethodScratch {
  int maxBisections = ISO_DEFAULT_BISECTIONS;
};

// DDSKeywords likewise wants three separate addresses. Both the dds and the discretedds entry use
// this struct, and each table still gets its own copy.
struct DDSScratch {
  double rVal = 0.2;
  int maxIter = 100;
  bool userInit = false;
};

// Deriving from both classes lets one kept object serve both pointer arguments of
// PDDSSettings::Keywords, each converting to the base it needs. DDSMembers is built on a null
// pointer, so nothing that follows that pointer may be called on this object.
struct PDDSScratch : DDSMembers, PDDSSettings {
  PDDSScratch() : DDSMembers(nullptr) {}
};

// Each entry holds the marker pairs, the words it applies to and the table function. The words are
// of several sorts: program types, objective words such as "pato", built-in model words such as
// "Isotherm()" and the name of the isotherm front end. Neither a marker nor a word is unique in
// the list: "pso-gml", for instance, stands in the Levenberg, particle swarm and initial rows
// entries, so a search by word has to go through the whole list.
std::vector<SectionInfo> Build() {
  std::vector<SectionInfo> list;
  list.push_back({{{"BeginLevMar", "EndLevMar"}},
                  {"levenberg-marquardt", "gml-ms", "pso-gml"},
                  Over<LevenbergSettings>(&LevenbergSettings::Keywords)});
  // The begin marker is written out here as well as coming from DDSSections(), and the two have to
  // agree, or the table would bear another section's name. The same holds for the discrete,
  // parallel and PADDS entries that follow.
  list.push_back({DDSSections(), {"dds"}, Over<DDSScratch>([](DDSScratch* s) {
                    return DDSKeywords("BeginDDSAlg", &s->rVal, &s->maxIter, &s->userInit);
                  })});
  list.push_back({DiscreteDDSSections(), {"discretedds"}, Over<DDSScratch>([](DDSScratch* s) {
                    return DDSKeywords("BeginDiscreteDDSAlg", &s->rVal, &s->maxIter, &s->userInit);
                  })});
  list.push_back({PDDSSettings::Sections(), {"paralleldds"}, Over<PDDSScratch>([](PDDSScratch* s) {
                    return PDDSSettings::Keywords("BeginParallelDDSAlg", s, s);
                  })});
  list.push_back({{{"Begin_DDSAU_Alg", "End_DDSAU_Alg"}},
                  {"ddsau"},
                  Over<DDSAUSettings>(&DDSAUSettings::Keywords)});
  list.push_back(
      {PADDSSettings::Sections(false), {"padds"}, Over<PADDSSettings>([](PADDSSettings* s) {
         return PADDSSettings::Keywords("BeginPADDSAlg", s);
       })});
  list.push_back(
      {PADDSSettings::Sections(true), {"parapadds"}, Over<PADDSSettings>([](PADDSSettings* s) {
         return PADDSSettings::Keywords("BeginParallelPADDSAlg", s);
       })});
  // The local searches, their line search and derivatives, the statistics
  // options and the three annealing programs.
  list.push_back(
      {PowellSettings::Sections(), {"powell"}, Over<PowellSettings>(&PowellSettings::Keywords)});
  list.push_back({SteepDescSettings::Sections(),
                  {"steepest-descent"},
                  Over<SteepDescSettings>(&SteepDescSettings::Keywords)});
  list.push_back({FletchReevesSettings::Sections(),
                  {"fletcher-reeves"},
                  Over<FletchReevesSettings>(&FletchReevesSettings::Keywords)});
  list.push_back({BisectionSettings::Sections(),
                  {"bisectionalgorithm"},
                  Over<BisectionSettings>(&BisectionSettings::Keywords)});
  // The line search and the derivatives have sections of their own, shared by several methods. So
  // "powell" has two entries, its own and this one, while "steepest-descent" has three, with
  // OptMathSettings as the third.
  list.push_back({OptSearchSettings::Sections(),
                  {"powell", "steepest-descent", "fletcher-reeves"},
                  Over<OptSearchSettings>(&OptSearchSettings::Keywords)});
  list.push_back({OptMathSettings::Sections(),
                  {"steepest-descent", "fletcher-reeves", "gradient", "hessian"},
                  Over<OptMathSettings>(&OptMathSettings::Keywords)});
  // Read by every calibration under least squares and by the statistics
  // programs.
  for (const auto& markers : StatsSettings::Sections()) {
    // The keywords depend on which begin marker opened the section, so every marker pair gets its
    // own entry. The string is a copy held by the lambda, and its c_str() is taken only when the
    // table is built.
    const std::string begin = markers.first;
    list.push_back({{markers}, {""}, Over<StatsSettings>([begin](StatsSettings* s) {
                      return StatsSettings::Keywords(begin.c_str(), s);
                    })});
  }
  const std::pair<AnnealingKind, const char*> annealing[] = {
      {AnnealingKind::Continuous, "simulatedannealing"},
      {AnnealingKind::VanderbiltLouie, "vanderbiltsimulatedannealing"},
      {AnnealingKind::Combinatorial, "discretesimulatedannealing"}};
  for (const auto& a : annealing) {
    // The three annealing entries carry the same markers and differ in their word and in the kind
    // passed to Keywords, so the marker alone does not tell which table applies. The kind is
    // copied out because the array ends with Build.
    const AnnealingKind kind = a.first;
    list.push_back({AnnealingSettings::Sections(),
                    {a.second},
                    Over<AnnealingSettings>([kind](AnnealingSettings* s) {
                      return AnnealingSettings::Keywords(kind, s);
                    })});
  }

  // The constrained objectives.
  list.push_back({GCOPSettings::Sections(), {"gcop"}, Over<GCOPSettings>(&GCOPSettings::Keywords)});
  list.push_back(
      {{{kBeginConstraints, kEndConstraints}}, {"gcop", "pato"}, NoKeywords(kBeginConstraints)});
  list.push_back({PATOSettings::Sections(), {"pato"}, Over<PATOSettings>(&PATOSettings::Keywords)});
  // The settings here are a single string, which is what PlumeKeywords fills, so no struct is
  // needed.
  list.push_back({{{kBeginPlumeGeometry, kEndPlumeGeometry}},
                  {"pato"},
                  Over<std::string>(&PATO::PlumeKeywords)});
  for (const auto& rows : {std::make_pair(kBeginPlumeCoords, kEndPlumeCoords),
                           std::make_pair(kBeginLookupTable, kEndLookupTable),
                           std::make_pair(kBeginCandidateWells, kEndCandidateWells)}) {
    list.push_back({{{rows.first, rows.second}}, {"pato"}, NoKeywords(rows.first)});
  }

  // "IsothermIn.txt" of the built-in models: its keywords outside every
  // section, each isotherm kind's section, the rows and the solvers' methods.
  const std::vector<std::string> models = {"Isotherm()", "Kinniburgh()", "AdvancedKinniburgh()",
                                           "McCammon()", "Orear()"};
  list.push_back(
      {{{ISO_IN_FILE, ""}}, models, Over<IsothermInSettings>(&IsothermInSettings::Keywords)});
  for (const std::string& type : ISO_TypeWords()) {
    // Sections() and Keywords() are called on an isotherm object, so one is created just to ask
    // for its markers and is dropped once the entry is stored. The lambda captures the type word
    // by value and creates a fresh isotherm for each table.
    list.push_back({ISO_CreateIsotherm(type)->Sections(), models, [type] {
                      std::shared_ptr<IsothermABC> iso = ISO_CreateIsotherm(type);
                      KeywordTable table = iso->Keywords();
                      // The table is built over the fields of this isotherm, so it has to share
                      // ownership of it, just as Over does with settings.
                      table.Keep(iso);
                      return table;
                    }});
  }
  list.push_back({{{ISO_BEGIN_CONCENTRATIONS, ISO_END_CONCENTRATIONS}},
                  models,
                  NoKeywords(ISO_BEGIN_CONCENTRATIONS)});
  // Of the five built-in models only the two Kinniburgh ones are listed for the constants section.
  list.push_back({{{ISO_BEGIN_CONSTANTS, ISO_END_CONSTANTS}},
                  {"Kinniburgh()", "AdvancedKinniburgh()"},
                  NoKeywords(ISO_BEGIN_CONSTANTS)});
  struct Method {
    const char* begin;
    const char* end;
    const char* model;
  };
  const Method methods[] = {
      {KinniburghSolver::kBeginMethod, KinniburghSolver::kEndMethod, "Kinniburgh()"},
      {AdvancedKinniburghSolver::kBeginMethod, AdvancedKinniburghSolver::kEndMethod,
       "AdvancedKinniburgh()"},
      {McCammonSolver::kBeginMethod, McCammonSolver::kEndMethod, "McCammon()"},
      {OrearSolver::kBeginMethod, OrearSolver::kEndMethod, "Orear()"}};
  for (const Method& m : methods) {
    // Only the pointer is copied, not the text. That is enough because the markers are constants
    // of the solver classes, whereas a captured reference to m would outlive the local array.
    const char* begin = m.begin;
    list.push_back({{{m.begin, m.end}}, {m.model}, Over<MethodScratch>([begin](MethodScratch* s) {
                      return ISO_MethodKeywords(begin, &s->maxBisections);
                    })});
  }

  // "SorpixIn.txt" of the isotherm-fitting front end.
  list.push_back({{{ISO_SORPIX_FILE, ""}},
                  {"VorlaneIsotherm"},
                  Over<SorpixSettings>(&SorpixSettings::Keywords)});
  list.push_back({{{ISO_BEGIN_LAB_DATA, ISO_END_LAB_DATA}},
                  {"VorlaneIsotherm"},
                  NoKeywords(ISO_BEGIN_LAB_DATA)});
  list.push_back({{{gBeginRanges, gEndRanges}}, {"VorlaneIsotherm"}, NoKeywords(gBeginRanges)});
  // The population searches and the samplers.
  list.push_back({ChromosomePoolSettings::Sections(),
                  {"geneticalgorithm", "binarygeneticalgorithm"},
                  Over<ChromosomePoolSettings>(&ChromosomePoolSettings::Keywords)});
  list.push_back({ParticleSwarmSettings::Sections(),
                  {"particleswarm", "pso-gml"},
                  Over<ParticleSwarmSettings>(&ParticleSwarmSettings::Keywords)});
  list.push_back(
      {APPSOSettings::Sections(), {"appso"}, Over<APPSOSettings>(&APPSOSettings::Keywords)});
  list.push_back({SCEUASettings::Sections(),
                  {"shuffledcomplexevolution"},
                  Over<SCEUASettings>(&SCEUASettings::Keywords)});
  list.push_back(
      {BEERSSettings::Sections(), {"beers"}, Over<BEERSSettings>(&BEERSSettings::Keywords)});
  // Rows of starting points, one value per parameter: no keywords.
  list.push_back({InitialRowsSections(),
                  {"geneticalgorithm", "binarygeneticalgorithm", "particleswarm", "pso-gml",
                   "appso", "samplingalgorithm", "paralleldds", "ddsau", "padds", "jacobian",
                   "hessian", "gradient", "modelevaluation"},
                  [] { return KeywordTable(InitialRowsSections()[0].first); }});
  list.push_back(
      {GridSettings::Sections(), {"gridalgorithm"}, Over<GridSettings>([](GridSettings* s) {
         // The Dimensions line takes one value per parameter: one here.
         s->m_Dims.assign(1, 2);
         s->m_MiniGridSize = 10;
         // Keywords comes last so that it finds the dimensions already sized and the mini-grid
         // size already set.
         return GridSettings::Keywords(s);
       })});
  list.push_back({GLUESettings::Sections(), {"glue"}, Over<GLUESettings>(&GLUESettings::Keywords)});
  // The flag chooses between the rejection sampler's markers (false) and the Metropolis sampler's
  // (true). It has to be the same here and inside the lambda, so that the table is named after the
  // entry's own section.
  list.push_back({RejectionSamplerSettings::Sections(false),
                  {"rejectionsampler"},
                  Over<RejectionSamplerSettings>([](RejectionSamplerSettings* s) {
                    return RejectionSamplerSettings::Keywords(
                        RejectionSamplerSettings::Sections(false)[0].first.c_str(), s);
                  })});
  list.push_back({RejectionSamplerSettings::Sections(true),
                  {"metropolissampler"},
                  Over<RejectionSamplerSettings>([](RejectionSamplerSettings* s) {
                    return RejectionSamplerSettings::Keywords(
                        RejectionSamplerSettings::Sections(true)[0].first.c_str(), s);
                  })});
  list.push_back(
      {SMOOTHSettings::Sections(), {"smooth"}, Over<SMOOTHSettings>(&SMOOTHSettings::Keywords)});
  list.push_back({SamplingAlgorithmSettings::Sections(),
                  {"samplingalgorithm"},
                  Over<SamplingAlgorithmSettings>(&SamplingAlgorithmSettings::Keywords)});

  // The keywords of the whole file, the model's sections and the parameter
  // sections, read by every run.
  list.push_back({{}, {""}, Over<RunWideSettings>(&RunWideSettings::Keywords)});
  list.push_back({{}, {""}, Over<ModelSettings>(&ModelSettings::Keywords)});
  list.push_back({{}, {""}, Over<ObsErrorSettings>(&ObsErrorSettings::Keywords)});
  // Among the entries without markers, this is the one tied to a program: the penalty keywords are
  // listed for "modelevaluation" alone.
  list.push_back({{}, {"modelevaluation"}, Over<PenaltySettings>(&PenaltySettings::Keywords)});
  list.push_back(
      {SuperMUSESettings::Sections(), {""}, Over<SuperMUSESettings>(&SuperMUSESettings::Keywords)});
  list.push_back(
      {DecisionSettings::Sections(), {""}, Over<DecisionSettings>(&DecisionSettings::Keywords)});
  list.push_back({ParameterCorrectionSettings::Sections(),
                  {""},
                  Over<ParameterCorrectionSettings>(&ParameterCorrectionSettings::Keywords)});
  // Sections of names or rows: their markers, without keywords.
  SectionMarkers rows = {{kBeginFilePairs, kEndFilePairs},
                         {kBeginExtraFiles, kEndExtraFiles},
                         {kBeginExtraDirs, kEndExtraDirs},
                         {kBeginParams, kEndParams},
                         {kBeginIntegerParams, kEndIntegerParams},
                         {kBeginCombinatorialParams, kEndCombinatorialParams},
                         {kBeginTiedParams, kEndTiedParams},
                         {kBeginGeomParams, kEndGeomParams},
                         {kBeginSpecialParams, kEndSpecialParams}};
  // Taking addresses avoids copying the lists and compiles only while these functions return
  // references. Their pairs are appended to rows, so that one loop below can treat them like the
  // fixed ones.
  for (const SectionMarkers* more :
       {&TypeConversionSections(), &ObservationGroup::Sections(), &ResponseVarGroup::Sections(),
        &ResponseVarGroup::TiedSections()}) {
    rows.insert(rows.end(), more->begin(), more->end());
  }
  for (const char* named : {"Corrections", "Predictions"}) {
    // NamedSections builds its markers from the given name; only the first pair is used, and it is
    // copied into rows.
    rows.push_back(ResponseVarGroup::NamedSections(named)[0]);
  }
  // Each pair becomes an entry of its own, since a KeywordTable carries one section name and a
  // shared entry could give only one of the begin markers.
  for (const auto& markers : rows) {
    list.push_back({{markers}, {""}, NoKeywords(markers.first.c_str())});
  }
  return list;
}
}  // namespace

const std::vector<SectionInfo>& SectionCatalogue() {
  // The list is built on the first call, not before main, so it does not depend on the order in
  // which other files initialise their globals. Later calls return the same object, and references
  // into it stay valid until the program's statics are destroyed.
  static const std::vector<SectionInfo> catalogue = Build();
  return catalogue;
}
