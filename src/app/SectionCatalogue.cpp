#include "app/SectionCatalogue.h"

#include <memory>

#include "dds/DDSAU.h"
#include "dds/DDSAlgorithm.h"
#include "dds/PADDS.h"
#include "dds/PDDSAlgorithm.h"
#include "localsearch/LevenbergAlgorithm.h"
#include "population/APPSO.h"
#include "population/BEERS.h"
#include "population/ChromosomePool.h"
#include "population/InitialRows.h"
#include "population/ParticleSwarm.h"
#include "population/SCEUA.h"
#include "sampling/GLUE.h"
#include "sampling/GridAlgorithm.h"
#include "sampling/RejectionSampler.h"
#include "sampling/SMOOTH.h"
#include "sampling/SamplingAlgorithm.h"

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

std::vector<SectionInfo> Build() {
  std::vector<SectionInfo> list;
  list.push_back({{{"BeginLevMar", "EndLevMar"}},
                  {"levenberg-marquardt", "gml-ms", "pso-gml"},
                  Over<LevenbergSettings>(&LevenbergSettings::Keywords)});
  list.push_back({DDSSections(), {"dds"}, Over<DDSScratch>([](DDSScratch* s) {
                    return DDSKeywords("BeginDDSAlg", &s->rVal, &s->maxIter, &s->userInit);
                  })});
  list.push_back({DiscreteDDSSections(), {"discretedds"}, Over<DDSScratch>([](DDSScratch* s) {
                    return DDSKeywords("BeginDiscreteDDSAlg", &s->rVal, &s->maxIter, &s->userInit);
                  })});
  list.push_back(
      {PDDSSettings::Sections(), {"paralleldds"}, Over<PDDSSettings>([](PDDSSettings* s) {
         return PDDSSettings::Keywords("BeginParallelDDSAlg", s);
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
                   "appso", "samplingalgorithm", "paralleldds", "padds", "jacobian", "hessian",
                   "gradient", "modelevaluation"},
                  [] { return KeywordTable(InitialRowsSections()[0].first); }});
  list.push_back(
      {GridSettings::Sections(), {"gridalgorithm"}, Over<GridSettings>([](GridSettings* s) {
         // The Dimensions line takes one value per parameter: one here.
         s->m_Dims.assign(1, 2);
         s->m_MiniGridSize = 10;
         return GridSettings::Keywords(s);
       })});
  list.push_back({GLUESettings::Sections(), {"glue"}, Over<GLUESettings>(&GLUESettings::Keywords)});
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
  return list;
}
}  // namespace

const std::vector<SectionInfo>& SectionCatalogue() {
  static const std::vector<SectionInfo> catalogue = Build();
  return catalogue;
}
