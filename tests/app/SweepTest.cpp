// Every number setting of every section in the catalogue, given the values
// users get wrong, in a real run of a program that reads the section. The
// section's own table tells what the line must end in (Check): a refusal
// with its message, a default with its message, or a run. Each run must end
// within its time, without a signal or a sanitizer report, the way the table
// predicts.
//
// What a run needs beside the section is keyed by the file the section lies
// in, by the objective or model word among its programs, or by the program
// word; a program this file does not know runs with its defaults, held short
// by the stop file that the fixture model writes after a few runs.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "RunFixture.h"
#include "app/SectionCatalogue.h"
#include "core/ProgramType.h"
#include "isotherm/BuiltInModels.h"
#include "isotherm/IsothermFitting.h"
#include "isotherm/IsothermText.h"

namespace {

using vortest::Quote;
using vortest::RunFixture;
using vortest::RunResult;
namespace fs = std::filesystem;

const char* const kValues[] = {"-5", "0", "nan", "inf", "1e999", "99999999999", "abc", ""};

// Seconds a single case may take, sanitizers included.
constexpr int kCaseSeconds = 60;
// Model runs after which the fixture model writes the stop file.
constexpr int kStopAfter = 8;

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool IsNumber(const KeywordInfo& info) { return (info.type == "real") || (info.type == "integer"); }

bool Lists(const std::vector<std::string>& words, const std::string& word) {
  for (const std::string& w : words) {
    if (w == word) return true;
  }
  return false;
}

std::string Name(const SectionInfo& s) {
  return s.markers.empty() ? std::string("vorIn.txt") : s.markers[0].first;
}

// Programs that need a master and at least one worker.
const std::set<std::string> kTwoProcesses = {"paralleldds", "parapadds", "appso"};
// Programs over integer parameters.
const std::set<std::string> kDiscrete = {"discretedds", "discretesimulatedannealing"};
// Short budgets, so that a value the table takes costs a few model runs.
const std::map<std::string, std::string> kBudgets = {
    {"levenberg-marquardt", "BeginLevMar\nMaxIterations 2\nEndLevMar\n"},
    {"gml-ms", "BeginLevMar\nMaxIterations 2\nNumMultiStarts 2\nEndLevMar\n"},
    {"pso-gml",
     "BeginParticleSwarm\nSwarmSize 3\nNumGenerations 2\nEndParticleSwarm\n"
     "BeginLevMar\nMaxIterations 2\nEndLevMar\n"},
    {"dds", "BeginDDSAlg\nMaxIterations 10\nEndDDSAlg\n"},
    // Integer parameters leave the closing statistics an insensitive Jacobian.
    {"discretedds",
     "BeginDiscreteDDSAlg\nMaxIterations 10\nEndDiscreteDDSAlg\n"
     "BeginMathAndStats\nNoStats\nEndMathAndStats\n"},
    {"paralleldds", "BeginParallelDDSAlg\nMaxIterations 10\nEndParallelDDSAlg\n"},
    {"ddsau",
     "Begin_DDSAU_Alg\nNumSearches 2\nMinItersPerSearch 6\nMaxItersPerSearch 8\n"
     "End_DDSAU_Alg\n"},
    {"padds", "BeginPADDSAlg\nMaxIterations 10\nEndPADDSAlg\n"},
    {"parapadds", "BeginParallelPADDSAlg\nMaxIterations 10\nEndParallelPADDSAlg\n"},
    {"powell", "BeginPowellAlg\nMaxIterations 2\nEndPowellAlg\n"},
    {"steepest-descent", "BeginSteepDescAlg\nMaxIterations 2\nEndSteepDescAlg\n"},
    {"fletcher-reeves", "BeginFletchReevesAlg\nMaxIterations 2\nEndFletchReevesAlg\n"},
    {"bisectionalgorithm",
     "BeginBisectionAlg\nMaxOuterIterations 2\nMaxInnerIterations 3\nEndBisectionAlg\n"},
    {"simulatedannealing",
     "BeginSimulatedAlg\nNumInitialTrials 3\nOuterIterations 2\nInnerIterations 3\n"
     "EndSimulatedAlg\n"},
    {"vanderbiltsimulatedannealing",
     "BeginSimulatedAlg\nNumInitialTrials 3\nOuterIterations 2\nInnerIterations 3\n"
     "EndSimulatedAlg\n"},
    {"discretesimulatedannealing",
     "BeginSimulatedAlg\nNumInitialTrials 3\nOuterIterations 2\nInnerIterations 3\n"
     "EndSimulatedAlg\nBeginMathAndStats\nNoStats\nEndMathAndStats\n"},
    {"geneticalgorithm", "BeginGeneticAlg\nPopulationSize 4\nNumGenerations 2\nEndGeneticAlg\n"},
    {"binarygeneticalgorithm",
     "BeginGeneticAlg\nPopulationSize 4\nNumGenerations 2\nEndGeneticAlg\n"},
    {"particleswarm", "BeginParticleSwarm\nSwarmSize 3\nNumGenerations 2\nEndParticleSwarm\n"},
    {"appso", "BeginAPPSO\nSwarmSize 3\nNumGenerations 2\nEndAPPSO\n"},
    {"shuffledcomplexevolution", "BeginSCEUA\nBudget 100\nEndSCEUA\n"},
    {"beers", "BeginBEERS\nNumSamples 4\nEndBEERS\n"},
    {"gridalgorithm", "BeginGridAlg\nDimensions 2 2\nEvalsPerIter 2\nEndGridAlg\n"},
    {"glue",
     "BeginGLUE\nSamplesPerIter 4\nNumBehavioral 4\nMaxSamples 12\nThreshold 1e6\nEndGLUE\n"},
    {"rejectionsampler",
     "BeginRejectionSampler\nSamplesPerIter 4\nNumDesired 4\nMaxSamples 12\nMinWSSE 0.1\n"
     "EndRejectionSampler\n"},
    {"metropolissampler",
     "BeginMetropolisSampler\nSamplesPerIter 4\nNumDesired 4\nMaxSamples 12\nMinWSSE 0.1\n"
     "EndMetropolisSampler\n"},
    {"smooth", "BeginSMOOTH\nSamplesPerIter 4\nNumIterations 2\nEndSMOOTH\n"},
    {"samplingalgorithm", "BeginSamplingAlg\nMaxEvaluations 6\nEndSamplingAlg\n"},
};
// Run for the sections that every run reads.
constexpr const char* kAnyProgram = "levenberg-marquardt";
// Sections a run reads only when a keyword of the whole file switches them
// on. A value they take asks for what a short run cannot hold (a tasker
// that answers, surrogate models of their own), so only the values they
// refuse or default are run.
const std::map<std::string, std::string> kSwitchedOn = {
    {"BeginSuperMUSE", "SuperMUSE yes"},
    {"BeginSurrogateModels", "SurrogateApproach yes"},
};

// How a case runs.
struct Plan {
  enum Runner { kSerial, kTwoProcesses, kFrontEnd };
  Runner runner = kSerial;
  // The file that holds the line, and its section ("" for the file's own
  // keywords, which take the first line that holds them).
  std::string file = "vorIn.txt";
  std::string begin, end;
  std::map<std::string, std::string> files;  // written before each case
  bool decayModel = false;                   // the "expdecay" fixture runs
  std::string what;                          // the run, for messages
  bool runsTaken = true;                     // values the table takes are run too
};

// content with line in the section begin .. end (before its end line, where
// it overrides what the section says before), or first in the file.
std::string WithLine(const std::string& content, const std::string& begin, const std::string& end,
                     const std::string& line) {
  if (begin.empty()) return line + "\n" + content;
  const std::string text = "\n" + content;
  const size_t b = text.find("\n" + begin + "\n");
  if (b != std::string::npos) {
    const size_t e = text.find("\n" + end + "\n", b + 1);
    if (e != std::string::npos) return text.substr(1, e) + line + "\n" + text.substr(e + 1);
  }
  return content + begin + "\n" + line + "\n" + end + "\n";
}

std::string DecayObservations() {
  std::string obs = "BeginObservations\n";
  for (int i = 1; i <= 8; i++) {
    char line[200];
    std::snprintf(line, sizeof(line), "y%d %.17g 1.0 decay.out ; y%d 0 2 ' ' no A\n", i,
                  5.0 * std::exp(-0.4 * 0.5 * i), i);
    obs += line;
  }
  return obs + "EndObservations\n";
}

// A least-squares calibration (or the constrained objective) of the
// exponential-decay fixture by program.
std::string DecayInput(const std::string& program, const std::string& objective, bool twoProcesses,
                       const std::string& sections) {
  std::string in = "ProgramType " + program + "\nObjectiveFunction " + objective +
                   "\nModelExecutable ./expdecay\nRandomSeed 2025\n" +
                   (twoProcesses ? "ModelSubdir run\n" : "") +
                   "BeginFilePairs\ndecay.tpl ; decay.in\nEndFilePairs\n";
  if (kDiscrete.count(program) != 0) {
    in += "BeginIntegerParams\naaa 2 1 10\nkkk 1 0 2\nEndIntegerParams\n";
  } else {
    in += "BeginParams\naaa 2 0.5 10 none none none\nkkk 1 0.05 2 none none none\n";
    // Pumping rates and a well's place, for the pump-and-treat objective.
    if (objective == "pato") {
      in +=
          "Q1 10 -20 60 none none none\nXW 1 0 10 none none none\n"
          "YW 2 0 10 none none none\n";
    }
    in += "EndParams\n";
  }
  if ((objective != "gcop") && (objective != "pato")) in += DecayObservations();
  // The parameter sets that a model evaluation runs.
  if (program == "modelevaluation") {
    in += std::string("BeginInitParams\n") + (objective == "pato" ? "2 1 10 1 2" : "2 1") +
          "\nEndInitParams\n";
  }
  return in + sections;
}

// The sections of the constrained objectives: two responses of the fixture,
// a cost of one and a constraint on the other; the pump-and-treat
// objective's well field, plume and prices. Other objectives read the
// observations.
std::string ObjectiveSections(const std::string& objective) {
  if ((objective != "gcop") && (objective != "pato")) return "";
  std::string s =
      "BeginResponseVars\nC decay.out ; y1 0 2\nG decay.out ; y2 0 2\nEndResponseVars\n";
  if (objective == "gcop") {
    return s +
           "BeginGCOP\nCostFunction C\nPenaltyFunction APM\nEndGCOP\n"
           "BeginConstraints\ng1 general 1 0 10 G\nEndConstraints\n";
  }
  return s +
         "BeginPumpAndTreat\nCostFunction cap&op&treatcost\nPenaltyFunction APM\n"
         "OnOffThreshold 1\nExtRateCF 2\nInjRateCF 1\nFixedWellCF 1000\nDepthDepWellCF 10\n"
         "MayerDrillCF 500\nMayerPumpCF 70\nRateUCF 1\nLiftUCF 1\nExtEnergyRate 0.01\n"
         "InjEnergyRate 0.02\nLaborRate 1\nAnalyticRate 2\nSampleFreq 4\nDisposalRate 0.5\n"
         "MaintFactor 0.1\nTimeFrame 12.7\nInterestRate 0.05\nTreatCapCoeff 100\n"
         "TreatCapExpon 0.6\nTreatOpCoeff 5\nTreatOpExpon 0.8\nEndPumpAndTreat\n"
         "BeginPlumeGeometry\nPlumeName sq\nBeginPlumeCoords\n0 0\n4 0\n4 4\n0 4\n"
         "EndPlumeCoords\nEndPlumeGeometry\n"
         "BeginConstraints\ncap capacity 0.1 0 120 Q1\nEndConstraints\n"
         "BeginCandidateWells\nW1 XW YW Q1 G 110 50\nEndCandidateWells\n";
}

const SectionInfo* EntryOf(const std::string& begin) {
  for (const SectionInfo& s : SectionCatalogue()) {
    if (!s.markers.empty() && s.markers[0].first == begin) return &s;
  }
  return nullptr;
}

// "IsothermIn.txt" of the model word: the isotherm kind (one whose section
// is swept, Langmuir otherwise) with every setting of its table at 1, three
// samples, and what the model's solver reads beside them.
std::string IsothermFile(const std::string& model, const std::string& begin) {
  std::string type = "LangmuirIsotherm";
  for (const std::string& t : ISO_TypeWords()) {
    if (begin == "Begin" + t) type = t;
  }
  std::string text = "IsothermType " + type + "\nBegin" + type + "\n";
  if (const SectionInfo* kind = EntryOf("Begin" + type)) {
    for (const KeywordInfo& info : kind->table().Describe()) {
      if (IsNumber(info)) text += info.keyword + " 1\n";
    }
  }
  text += "End" + type + "\nBeginConcentrations\n";
  // McCammon() and Orear() read the sorbed amounts and their weights too.
  const bool weights = (model == "McCammon()") || (model == "Orear()");
  const char* rows[] = {"s0 CONC", "s1 0.25", "s2 0.5"};
  const char* more[] = {" 0.1 1 0.5", " 0.2 1 1.5", " 0.3 1 2.5"};
  for (int i = 0; i < 3; i++) text += std::string(rows[i]) + (weights ? more[i] : "") + "\n";
  text += "EndConcentrations\n";
  const std::string solver = model.substr(0, model.size() - 2);
  if (solver != "Isotherm") text += "Begin" + solver + "Method\nEnd" + solver + "Method\n";
  if ((solver == "Kinniburgh") || (solver == "AdvancedKinniburgh")) {
    text += "BeginExperimentalConstants\n2 1 1\n3 2 1\n6 1 2\nEndExperimentalConstants\n";
  }
  return text;
}

Plan PlanFor(const SectionInfo& s) {
  Plan plan;
  if (!s.markers.empty()) {
    plan.begin = s.markers[0].first;
    plan.end = s.markers[0].second;
    // A file's own keywords: the marker names the file.
    if (plan.end.empty()) {
      plan.file = plan.begin;
      plan.begin.clear();
    }
  }
  const std::vector<std::string>& programs = s.programs;
  if (Lists(programs, "VorlaneIsotherm")) {
    // The generated calibration: Levenberg-Marquardt, the front end's own.
    plan.runner = Plan::kFrontEnd;
    plan.file = ISO_SORPIX_FILE;
    plan.files[ISO_SORPIX_FILE] =
        "IsothermType BET_Isotherm\nSolubility 10\nWeightingScheme IndividualStdDevs\n"
        "SolutionMethod Orear\nBeginLabData\n0.1 2.0 1 1\n0.5 4.0 1 1\n1.0 5.0 1 1\n"
        "EndLabData\n";
    plan.what = "VorlaneIsotherm";
    return plan;
  }
  std::string model;
  for (const std::string& p : programs) {
    if ((p.size() > 2) && (p.compare(p.size() - 2, 2, "()") == 0) && model.empty()) model = p;
  }
  if (!model.empty()) {
    // Only the advanced mass balance reads the loss term of the file.
    if ((plan.file == ISO_IN_FILE) && Lists(programs, "AdvancedKinniburgh()")) {
      model = "AdvancedKinniburgh()";
    }
    plan.file = "IsothermIn.tpl";
    plan.files["IsothermIn.tpl"] = IsothermFile(model, plan.begin);
    plan.files["vorIn.txt"] =
        "ProgramType modelevaluation\nObjectiveFunction wsse\nModelExecutable " + model +
        "\nBeginFilePairs\nIsothermIn.tpl ; IsothermIn.txt\nEndFilePairs\n"
        "BeginParams\nCONC 0.1 0 1 none none none\nEndParams\nBeginObservations\n"
        "c0 0.1 1.0 IsothermOut.txt ; Concentration 1 2 ' ' no A\nEndObservations\n"
        "BeginInitParams\n0.1\nEndInitParams\n";
    plan.what = "modelevaluation of " + model;
    return plan;
  }
  plan.decayModel = true;
  plan.files["decay.tpl"] = "amp aaa\nrate kkk\nq1 Q1\nxw XW\nyw YW\n";
  plan.files["stop_after.txt"] = std::to_string(kStopAfter) + "\n";
  std::string word = kAnyProgram;
  for (const std::string& p : programs) {
    if (!p.empty()) {
      word = p;
      break;
    }
  }
  if (ProgramTypeFromWord(word.c_str()) == 0) {
    // An objective's word: the fixture evaluated under it.
    plan.files["vorIn.txt"] = DecayInput("modelevaluation", word, false, ObjectiveSections(word));
    plan.what = "modelevaluation under " + word;
    return plan;
  }
  const auto budget = kBudgets.find(word);
  const bool two = kTwoProcesses.count(word) != 0;
  plan.runner = two ? Plan::kTwoProcesses : Plan::kSerial;
  plan.files["vorIn.txt"] =
      DecayInput(word, "wsse", two, (budget != kBudgets.end()) ? budget->second : "");
  const auto on = kSwitchedOn.find(plan.begin);
  if (on != kSwitchedOn.end()) {
    plan.files["vorIn.txt"] = on->second + "\n" + plan.files["vorIn.txt"];
    plan.runsTaken = false;
  }
  plan.what = word + (two ? " on two processes" : "");
  return plan;
}

// Whether word stands in line as a word of its own.
bool HasWord(const std::string& line, const std::string& word) {
  auto inWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || (c == '.'); };
  for (size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
    const size_t after = at + word.size();
    if ((at == 0 || !inWord(line[at - 1])) && (after == line.size() || !inWord(line[after])))
      return true;
  }
  return false;
}

// The run's message on the line: the table's own, or, where the reader
// words it itself or the default depends on the run (the number of
// parameters), a line naming the keyword and the value as written.
bool Named(const std::string& errors, const KeywordVerdict& verdict, const std::string& keyword,
           const std::string& value) {
  if (Has(errors, verdict.message)) return true;
  for (const std::string& line : vortest::Lines(errors)) {
    if (Has(line, "Unknown token")) continue;
    if (HasWord(line, keyword) && (value.empty() || HasWord(line, value))) return true;
  }
  return false;
}

// Values a table takes whose run ends as the value asks, in the program's
// own error: with no halvings every sample solves to 0, so the fitted
// isotherm answers no parameter and the closing statistics stop the run.
struct RunError {
  const char* file;
  const char* line;
  const char* message;
};
const RunError kRunErrors[] = {
    {ISO_SORPIX_FILE, "MaxBisections 0", "Jacobian matrix is completely insensitive"},
};

bool EndsInItsError(const Plan& plan, const std::string& line, const std::string& errors) {
  for (const RunError& e : kRunErrors) {
    if ((plan.file == e.file) && (line == e.line) && Has(errors, e.message)) return true;
  }
  return false;
}

// What in the run's own words tells of a crash the exit status hides.
bool SanitizerReport(const std::string& text) {
  return Has(text, "AddressSanitizer") || Has(text, "LeakSanitizer") ||
         Has(text, "runtime error:") || Has(text, "UndefinedBehaviorSanitizer");
}

class SectionSweep : public RunFixture, public ::testing::WithParamInterface<size_t> {
 protected:
  // Removes what the case before left, the fixture model aside.
  void Clear() const {
    for (const auto& entry : fs::directory_iterator(dir)) {
      if (entry.path().filename() != "expdecay") fs::remove_all(entry.path());
    }
  }

  RunResult Run(const Plan& plan) const {
    switch (plan.runner) {
      case Plan::kTwoProcesses:
        return RunMpi(2, kCaseSeconds);
      case Plan::kFrontEnd:
        return RunCommand(Quote(VORLANE_ISOTHERM_EXE), kCaseSeconds);
      case Plan::kSerial:
        break;
    }
    return RunSerial(kCaseSeconds);
  }
};

TEST_P(SectionSweep, EveryValueEndsAsTheTablePredicts) {
  const SectionInfo& section = SectionCatalogue()[GetParam()];
  const KeywordTable table = section.table();
  std::vector<KeywordInfo> numbers;
  for (const KeywordInfo& info : table.Describe()) {
    if (IsNumber(info)) numbers.push_back(info);
  }
  const Plan plan = PlanFor(section);
  if ((plan.runner == Plan::kTwoProcesses) && !vortest::MpiAvailable()) {
    GTEST_SKIP() << plan.what << ": the parallel deliverable is not built";
  }
  if (plan.decayModel) CopyFixture("expdecay");

  int cases = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const KeywordInfo& info : numbers) {
    for (const char* value : kValues) {
      const std::string line = info.keyword + (*value != '\0' ? std::string(" ") + value : "");
      const KeywordVerdict verdict = table.Check(line.c_str());
      if ((verdict.kind == KeywordVerdict::kTaken) && !plan.runsTaken) continue;
      SCOPED_TRACE(Name(section) + ": |" + line + "| in " + plan.file + ", " + plan.what);
      Clear();
      for (const auto& f : plan.files) {
        Write(f.first,
              (f.first == plan.file) ? WithLine(f.second, plan.begin, plan.end, line) : f.second);
      }
      if (plan.files.count(plan.file) == 0)
        Write(plan.file, WithLine("", plan.begin, plan.end, line));
      const RunResult r = Run(plan);
      cases++;
      const std::string errors = Read("VorErrors0.txt");
      const std::string said = r.out + r.err;
      const std::string seen = "\n--- VorErrors0.txt\n" + errors + "\n--- output\n" + said;
      ASSERT_NE(r.status, 124) << "no end within " << kCaseSeconds << " s" << seen;
      EXPECT_TRUE((r.status >= 0) && (r.status < 124)) << "status " << r.status << seen;
      EXPECT_FALSE(SanitizerReport(said)) << seen;
      // The message names the keyword and the value as written.
      const std::string named = info.keyword + ": |" + value + "|";
      switch (verdict.kind) {
        case KeywordVerdict::kRefused:
          EXPECT_NE(r.status, 0) << "refusal expected: " << verdict.message << seen;
          EXPECT_TRUE(Named(errors, verdict, info.keyword, value)) << verdict.message << seen;
          // Refused where the input is read, before the model ever runs.
          if (plan.runner == Plan::kSerial && plan.decayModel) {
            EXPECT_FALSE(Exists("decay.out")) << "refused after the model ran" << seen;
          }
          break;
        case KeywordVerdict::kDefaulted:
          EXPECT_EQ(r.status, 0) << "default expected: " << verdict.message << seen;
          EXPECT_TRUE(Named(errors, verdict, info.keyword, value)) << verdict.message << seen;
          break;
        case KeywordVerdict::kTaken:
          // A setting of any value may still be held by the reader to the
          // others' values, in its own message naming it.
          if ((info.rangeText == "any value") && Has(errors, named)) break;
          if ((r.status == 1) && EndsInItsError(plan, line, errors)) break;
          EXPECT_EQ(r.status, 0) << "a run expected" << seen;
          EXPECT_FALSE(Has(errors, named)) << "taken value refused or defaulted" << seen;
          break;
        case KeywordVerdict::kUnknown:
          ADD_FAILURE() << "the section's table does not take its own keyword";
          break;
      }
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s (%s): %d cases in %.1f s\n", Name(section).c_str(), plan.what.c_str(), cases,
              seconds);
}

// The test of entry i: its marker and its first program word, with the
// entry's number where two entries would share the name.
std::string CaseName(const ::testing::TestParamInfo<size_t>& info) {
  auto name = [](size_t i) {
    const SectionInfo& s = SectionCatalogue()[i];
    std::string text = Name(s);
    if (!s.programs.empty() && !s.programs[0].empty()) text += "_" + s.programs[0];
    std::string clean;
    for (char c : text) {
      if (std::isalnum(static_cast<unsigned char>(c)) || (c == '_')) clean += c;
    }
    return clean;
  };
  const std::string own = name(info.param);
  for (size_t i = 0; i < SectionCatalogue().size(); i++) {
    if ((i != info.param) && (name(i) == own)) return own + "_" + std::to_string(info.param);
  }
  return own;
}

// The entries with number settings.
std::vector<size_t> Swept() {
  std::vector<size_t> list;
  for (size_t i = 0; i < SectionCatalogue().size(); i++) {
    for (const KeywordInfo& info : SectionCatalogue()[i].table().Describe()) {
      if (IsNumber(info)) {
        list.push_back(i);
        break;
      }
    }
  }
  return list;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, SectionSweep, ::testing::ValuesIn(Swept()), CaseName);

}  // namespace
