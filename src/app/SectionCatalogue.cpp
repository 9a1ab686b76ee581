#include "app/SectionCatalogue.h"

#include <memory>

#include "annealing/AnnealingSchedule.h"
#include "dds/DDSAU.h"
#include "dds/DDSAlgorithm.h"
#include "dds/PADDS.h"
#include "dds/PDDSAlgorithm.h"
#include "localsearch/BisectionAlgorithm.h"
#include "localsearch/FletchReevesAlgorithm.h"
#include "localsearch/LevenbergAlgorithm.h"
#include "localsearch/OptMathClass.h"
#include "localsearch/OptSearchClass.h"
#include "localsearch/PowellAlgorithm.h"
#include "localsearch/SteepDescAlgorithm.h"
#include "stats/StatsClass.h"

namespace {
// A table built by build over settings that the table keeps alive.
template <typename Settings, typename Build>
std::function<KeywordTable()> Over(Build build) {
  return [build]() {
    auto settings = std::make_shared<Settings>();
    KeywordTable table = build(settings.get());
    table.Keep(settings);
    return table;
  };
}

struct DDSScratch {
  double rVal = 0.2;
  int maxIter = 100;
  bool userInit = false;
};

struct PDDSScratch : DDSMembers, PDDSSettings {
  PDDSScratch() : DDSMembers(nullptr) {}
};

std::vector<SectionInfo> Build() {
  std::vector<SectionInfo> list;
  list.push_back({{{"BeginLevMar", "EndLevMar"}},
                  {"levenberg-marquardt", "gml-ms"},
                  Over<LevenbergSettings>(&LevenbergSettings::Keywords)});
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
  list.push_back({OptSearchSettings::Sections(),
                  {"powell", "steepest-descent", "fletcher-reeves"},
                  Over<OptSearchSettings>(&OptSearchSettings::Keywords)});
  list.push_back({OptMathSettings::Sections(),
                  {"steepest-descent", "fletcher-reeves", "gradient", "hessian"},
                  Over<OptMathSettings>(&OptMathSettings::Keywords)});
  // Read by every calibration under least squares and by the statistics
  // programs.
  for (const auto& markers : StatsSettings::Sections()) {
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
    const AnnealingKind kind = a.first;
    list.push_back({AnnealingSettings::Sections(),
                    {a.second},
                    Over<AnnealingSettings>([kind](AnnealingSettings* s) {
                      return AnnealingSettings::Keywords(kind, s);
                    })});
  }
  return list;
}
}  // namespace

const std::vector<SectionInfo>& SectionCatalogue() {
  static const std::vector<SectionInfo> catalogue = Build();
  return catalogue;
}
