// The folders of src/ are layers: an include points down the list or within
// its own folder, never up, never sideways into a folder of the same layer
// (but for the few uses listed below), and src/core takes nothing from outside
// itself but the message-passing header. The order lives here once; the
// README's layout paragraph follows it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// From the bottom. Folders of one layer do not include each other.
const std::vector<std::vector<std::string>> kLayers = {
    {"serialmpi"},                         // the single-process message passing
    {"core"},                              // errors, input reader, registry, settings
    {"parameters"},                        // the decision variables, the template pipes
    {"model"},                             // the evaluation of a candidate
    {"constrained", "isotherm", "stats"},  // objectives, built-in models, statistics
    {"run"},                               // the program frame, reports, warm start
    {"analysis", "annealing", "dds", "localsearch", "population", "sampling"},  // programs
    {"app"},  // registration by name, dispatch, main
};

// Includes of one program folder into another of its layer: a program that
// uses another one's search or sampler. Each must be in use.
struct Allowance {
  std::string file;    // the including file, relative to src/
  std::string header;  // the included header as written
};
const std::vector<Allowance> kAllowed = {
    // Particle swarm hands its best point to Levenberg-Marquardt.
    {"population/PSOLevmar.cpp", "localsearch/LevenbergAlgorithm.h"},
    // Adaptive sampling starts from a Latin hypercube.
    {"sampling/SamplingAlgorithm.cpp", "population/LatinHypercube.h"},
};

// The header of the message-passing interface, the one core may include.
const char* const kMessagePassing = "mpi.h";

struct Include {
  std::string file;    // relative to src/, e.g. "model/Model.cpp"
  std::string header;  // as written between the quotes or brackets
  bool angled = false;
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find('/');
  return (slash == std::string::npos) ? "" : path.substr(0, slash);
}

// Every #include of every source and header under src.
std::vector<Include> ReadIncludes(const fs::path& src) {
  static const std::regex kLine(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
  std::vector<Include> includes;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string file = fs::relative(entry.path(), src).generic_string();
    std::ifstream in(entry.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (std::regex_search(line, m, kLine)) includes.push_back({file, m[2], m[1] == "<"});
    }
  }
  std::sort(includes.begin(), includes.end(), [](const Include& a, const Include& b) {
    return (a.file != b.file) ? a.file < b.file : a.header < b.header;
  });
  return includes;
}

// What is wrong with the layers of the tree under src, one line per fault.
std::vector<std::string> LayerFaults(const fs::path& src) {
  std::vector<std::string> faults;
  std::map<std::string, size_t> level;
  for (size_t i = 0; i < kLayers.size(); i++) {
    for (const std::string& folder : kLayers[i]) level[folder] = i;
  }
  std::set<std::string> headers;  // every header of the tree, relative to src/
  for (const auto& entry : fs::directory_iterator(src)) {
    if (!entry.is_directory()) continue;
    const std::string folder = entry.path().filename().string();
    if (level.count(folder) == 0) faults.push_back("src/" + folder + " has no layer");
    for (const auto& f : fs::recursive_directory_iterator(entry.path())) {
      if (f.path().extension() == ".h")
        headers.insert(fs::relative(f.path(), src).generic_string());
    }
  }
  for (const auto& entry : level) {
    if (!fs::is_directory(src / entry.first))
      faults.push_back("layer folder src/" + entry.first + " is gone");
  }

  std::set<std::pair<std::string, std::string>> arrows;  // folder -> folder
  std::set<size_t> used;                                 // allowances in use
  for (const Include& inc : ReadIncludes(src)) {
    const std::string from = FolderOf(inc.file);
    const std::string what = inc.file + " includes " + inc.header;
    std::string to = FolderOf(inc.header);
    if (inc.angled) {
      // A bracketed name is a header of the tree only when the tree has it.
      if (headers.count(inc.header) == 0) {
        const bool ownHeader = std::any_of(headers.begin(), headers.end(), [&](const auto& h) {
          return fs::path(h).filename() == inc.header;
        });
        if (from == "core" && ownHeader && inc.header != kMessagePassing)
          faults.push_back(what + ": core includes nothing of the tree but <mpi.h>");
        continue;
      }
    } else if (to.empty()) {
      // A bare name is a header beside the file.
      if (headers.count(from + "/" + inc.header) == 0 && !fs::exists(src / from / inc.header)) {
        faults.push_back(what + ": no such header beside it");
      }
      continue;
    }
    if (level.count(from) == 0) continue;  // reported as a folder without a layer
    if (level.count(to) == 0) {
      faults.push_back(what + ": " + to + " is no folder of src/ with a layer");
      continue;
    }
    if (to == from) continue;
    arrows.insert({from, to});
    if (from == "core") {
      faults.push_back(what + ": core includes nothing outside itself but <mpi.h>");
    } else if (level[to] > level[from]) {
      faults.push_back(what + ": " + from + " is below " + to);
    } else if (level[to] == level[from]) {
      const auto allowed = std::find_if(kAllowed.begin(), kAllowed.end(), [&](const Allowance& a) {
        return a.file == inc.file && a.header == inc.header;
      });
      if (allowed == kAllowed.end()) {
        faults.push_back(what + ": " + from + " and " + to + " share a layer");
      } else {
        used.insert(static_cast<size_t>(allowed - kAllowed.begin()));
      }
    }
  }
  for (const auto& [from, to] : arrows) {
    if (from < to && arrows.count({to, from}) != 0)
      faults.push_back(from + " and " + to + " include each other");
  }
  for (size_t i = 0; i < kAllowed.size(); i++) {
    if (used.count(i) == 0) {
      faults.push_back("allowance " + kAllowed[i].file + " -> " + kAllowed[i].header +
                       " is no longer used: remove it");
    }
  }
  return faults;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

TEST(LayersTest, EveryIncludeOfTheSourcesPointsDown) {
  const std::vector<std::string> faults = LayerFaults(fs::path(VORLANE_SOURCE_DIR) / "src");
  EXPECT_TRUE(faults.empty()) << Joined(faults);
}

// The checker itself, on a small tree holding one fault of each kind.
class LayersCheckerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vorlane-layers-" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const auto& layer : kLayers) {
      for (const std::string& folder : layer) fs::create_directories(root / folder);
    }
    // The allowed uses, so that none is reported unused.
    for (const Allowance& a : kAllowed) Append(a.file, "#include \"" + a.header + "\"\n");
  }
  void TearDown() override { fs::remove_all(root); }

  void Append(const std::string& file, const std::string& text) const {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file, std::ios::app) << text;
  }

  fs::path root;
};

TEST_F(LayersCheckerTest, FindsEveryKindOfFault) {
  Append("core/Good.h", "#include <mpi.h>\n#include <cstdio>\n#include \"core/Other.h\"\n");
  Append("core/Other.h", "");
  Append("serialmpi/mpi.h", "");
  Append("serialmpi/mpi.cpp", "#include \"mpi.h\"\n");
  Append("model/Model.h", "");
  Append("run/Frame.cpp", "#include \"model/Model.h\"\n");
  EXPECT_EQ(Joined(LayerFaults(root)), "");

  Append("core/Exit.cpp", "#include \"isotherm/Text.h\"\n#include \"serialmpi/mpi.h\"\n");
  Append("model/Model.cpp", "  #  include \"stats/Box.h\"\n");
  Append("stats/Box.h", "#include \"isotherm/Text.h\"\n");
  Append("isotherm/Text.h", "#include \"stats/Box.h\"\n");
  Append("dds/DDS.cpp", "#include \"population/Pool.h\"\n#include \"elsewhere/X.h\"\n");
  Append("dds/Bare.cpp", "#include \"Missing.h\"\n");
  Append("core/Angled.cpp", "#include <Good.h>\n");
  fs::create_directories(root / "newfolder");
  EXPECT_EQ(Joined(LayerFaults(root)),
            "src/newfolder has no layer\n"
            "core/Angled.cpp includes Good.h: core includes nothing of the tree but <mpi.h>\n"
            "core/Exit.cpp includes isotherm/Text.h: core includes nothing outside itself but "
            "<mpi.h>\n"
            "core/Exit.cpp includes serialmpi/mpi.h: core includes nothing outside itself but "
            "<mpi.h>\n"
            "dds/Bare.cpp includes Missing.h: no such header beside it\n"
            "dds/DDS.cpp includes elsewhere/X.h: elsewhere is no folder of src/ with a layer\n"
            "dds/DDS.cpp includes population/Pool.h: dds and population share a layer\n"
            "isotherm/Text.h includes stats/Box.h: isotherm and stats share a layer\n"
            "model/Model.cpp includes stats/Box.h: model is below stats\n"
            "stats/Box.h includes isotherm/Text.h: stats and isotherm share a layer\n"
            "isotherm and stats include each other\n");
}

TEST_F(LayersCheckerTest, AnAllowanceNoLongerInUseIsReported) {
  fs::remove(root / kAllowed.front().file);
  EXPECT_EQ(Joined(LayerFaults(root)), "allowance " + kAllowed.front().file + " -> " +
                                           kAllowed.front().header +
                                           " is no longer used: remove it\n");
}

}  // namespace
