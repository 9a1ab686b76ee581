// The user's guide (docs/*.md) and the code's keyword tables say the same:
// every program word, section and keyword the readers accept is in the
// guide, each number setting with its default, and every keyword the guide's
// tables name is accepted by some reader.
//
// The guide's convention: a keyword table is a Markdown table whose header
// row begins with "| Keyword |"; each row names one keyword in backticks in
// its first cell and the default in the third ("| `MaxIterations` | integer |
// 100 | at least 1 | ... |"). A section's table stands under the heading
// (of any level) whose text up to the next heading names the section's begin
// marker in backticks; the whole file's keywords may stand anywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/SectionCatalogue.h"
#include "core/ProgramType.h"

namespace {

namespace fs = std::filesystem;

struct Row {
  std::string keyword;
  std::vector<std::string> cells;
};

// The text between two headings, with its keyword-table rows.
struct Block {
  std::string file;
  std::string heading;
  std::string text;
  std::vector<Row> rows;
};

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (size_t i = 1; i < line.size(); i++) {
    if (line[i] == '|' && line[i - 1] != '\\') {
      const size_t a = cell.find_first_not_of(' ');
      const size_t b = cell.find_last_not_of(' ');
      cells.push_back(a == std::string::npos ? "" : cell.substr(a, b - a + 1));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

// The words in backticks of text.
std::set<std::string> Quoted(const std::string& text) {
  std::set<std::string> words;
  size_t at = 0;
  while ((at = text.find('`', at)) != std::string::npos) {
    const size_t end = text.find('`', at + 1);
    if (end == std::string::npos) break;
    words.insert(text.substr(at + 1, end - at - 1));
    at = end + 1;
  }
  return words;
}

std::vector<Block> ReadGuide() {
  std::vector<Block> blocks;
  const fs::path docs = fs::path(VORLANE_SOURCE_DIR) / "docs";
  if (!fs::is_directory(docs)) return blocks;
  for (const auto& entry : fs::recursive_directory_iterator(docs)) {
    if (entry.path().extension() != ".md") continue;
    std::ifstream in(entry.path());
    Block block;
    block.file = fs::relative(entry.path(), docs).string();
    bool inKeywordTable = false;
    bool inCode = false;
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("```", 0) == 0) inCode = !inCode;
      if (!inCode && line.rfind("#", 0) == 0) {
        blocks.push_back(block);
        block = Block{block.file, line, "", {}};
        inKeywordTable = false;
        continue;
      }
      block.text += line + "\n";
      if (inCode) continue;
      if (line.rfind("|", 0) != 0) {
        inKeywordTable = false;
        continue;
      }
      const std::vector<std::string> cells = Cells(line);
      if (!cells.empty() && cells[0] == "Keyword") {
        inKeywordTable = true;
        continue;
      }
      if (!inKeywordTable || cells.empty() || cells[0].find("---") != std::string::npos) continue;
      const std::set<std::string> names = Quoted(cells[0]);
      for (const std::string& name : names) block.rows.push_back(Row{name, cells});
    }
    blocks.push_back(block);
  }
  return blocks;
}

const std::vector<Block>& Guide() {
  static const std::vector<Block> guide = ReadGuide();
  return guide;
}

// True when cell holds the number value (or the text for a non-number).
bool HoldsDefault(const std::string& cell, const KeywordInfo& info) {
  if (info.defaultText.empty()) return true;
  char* numberEnd = nullptr;
  const double want = std::strtod(info.defaultText.c_str(), &numberEnd);
  // A number setting whose default the code names in words ("from the
  // clock") is held to those words.
  const bool numeric = numberEnd != info.defaultText.c_str();
  if (((info.type == "real") || (info.type == "integer")) && numeric) {
    std::istringstream words(cell);
    for (std::string w; words >> w;) {
      while (!w.empty() && (w.front() == '`' || w.front() == '(')) w.erase(0, 1);
      char* end = nullptr;
      const double got = std::strtod(w.c_str(), &end);
      if (end == w.c_str()) continue;
      // An infinite default ("inf") matches only itself: the difference of
      // two infinities is no number, and any finite one is within an
      // infinite tolerance.
      if (got == want) return true;
      if (std::isfinite(want) && std::fabs(got - want) <= 1e-12 * std::fmax(1.0, std::fabs(want)))
        return true;
    }
    return false;
  }
  auto lower = [](const std::string& text) {
    std::string out;
    for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  return lower(cell).find(lower(info.defaultText)) != std::string::npos;
}

std::string Name(const SectionInfo& section) {
  return section.markers.empty() ? std::string("the whole file") : section.markers[0].first;
}

TEST(GuideTest, EveryProgramWordIsInTheGuide) {
  ASSERT_FALSE(Guide().empty()) << "no docs/*.md under " << VORLANE_SOURCE_DIR;
  std::set<std::string> quoted;
  for (const Block& b : Guide()) {
    for (const std::string& w : Quoted(b.text)) quoted.insert(w);
  }
  for (const std::string& word : ProgramTypeWords()) {
    EXPECT_TRUE(quoted.count(word)) << "ProgramType word `" << word << "` is not in the guide";
  }
}

TEST(GuideTest, EverySectionAndKeywordIsInTheGuideWithItsDefault) {
  ASSERT_FALSE(Guide().empty());
  for (const SectionInfo& section : SectionCatalogue()) {
    const KeywordTable table = section.table();
    std::vector<const Block*> home;
    if (section.markers.empty()) {
      for (const Block& b : Guide()) home.push_back(&b);
    } else {
      std::set<std::string> quoted;
      for (const Block& b : Guide()) {
        const std::set<std::string> q = Quoted(b.text);
        quoted.insert(q.begin(), q.end());
        if (q.count(section.markers[0].first)) home.push_back(&b);
      }
      for (const auto& m : section.markers) {
        EXPECT_TRUE(quoted.count(m.first))
            << "section marker `" << m.first << "` is not in the guide";
        EXPECT_TRUE(quoted.count(m.second))
            << "section marker `" << m.second << "` is not in the guide";
      }
    }
    for (const KeywordInfo& info : table.Describe()) {
      const Row* found = nullptr;
      for (const Block* b : home) {
        for (const Row& r : b->rows) {
          if (r.keyword == info.keyword) found = &r;
        }
      }
      if (found == nullptr) {
        ADD_FAILURE() << Name(section) << ": keyword `" << info.keyword
                      << "` has no row in a keyword table under a heading that names the section"
                      << " (type " << info.type << ", default " << info.defaultText << ", "
                      << (info.rangeText.empty() ? "no range" : info.rangeText) << ")";
        continue;
      }
      const std::string cell = (found->cells.size() > 2) ? found->cells[2] : "";
      EXPECT_TRUE(HoldsDefault(cell, info))
          << Name(section) << ": `" << info.keyword << "` default is " << info.defaultText
          << ", the guide says |" << cell << "|";
    }
  }
}

TEST(GuideTest, EveryKeywordTheGuideNamesIsAccepted) {
  std::set<std::string> known;
  for (const SectionInfo& section : SectionCatalogue()) {
    for (const KeywordInfo& info : section.table().Describe()) known.insert(info.keyword);
  }
  for (const Block& b : Guide()) {
    for (const Row& r : b.rows) {
      EXPECT_TRUE(known.count(r.keyword))
          << b.file << " (" << b.heading << "): `" << r.keyword << "` is accepted by no reader";
    }
  }
}

}  // namespace
