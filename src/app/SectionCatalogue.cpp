#include "app/SectionCatalogue.h"

#include <memory>

#include "dds/DDSAU.h"
#include "dds/DDSAlgorithm.h"
#include "dds/PADDS.h"
#include "dds/PDDSAlgorithm.h"
#include "localsearch/LevenbergAlgorithm.h"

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
  return list;
}
}  // namespace

const std::vector<SectionInfo>& SectionCatalogue() {
  static const std::vector<SectionInfo> catalogue = Build();
  return catalogue;
}
