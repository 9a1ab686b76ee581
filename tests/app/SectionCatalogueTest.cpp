// Every section read through a keyword table: each number setting says what
// it may take, and a value that no setting can mean never passes silently.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/SectionCatalogue.h"

namespace {

std::string Name(const SectionInfo& section) {
  return section.markers.empty() ? std::string("the whole file") : section.markers[0].first;
}

bool IsNumber(const KeywordInfo& info) { return (info.type == "real") || (info.type == "integer"); }

TEST(SectionCatalogueTest, EveryNumberSettingDeclaresItsRange) {
  for (const SectionInfo& section : SectionCatalogue()) {
    const KeywordTable table = section.table();
    // No markers: the keywords of the whole file.
    EXPECT_EQ(table.Section(), section.markers.empty() ? "" : section.markers[0].first);
    for (const KeywordInfo& info : table.Describe()) {
      if (IsNumber(info)) {
        EXPECT_TRUE(info.ranged) << Name(section) << " " << info.keyword;
      }
    }
  }
}

// The keyword that takes the line: the first of the table found in it (a
// one-letter key of an isotherm kind is found in a value such as "nan").
std::string Taker(const std::vector<KeywordInfo>& infos, const std::string& line) {
  for (const KeywordInfo& info : infos) {
    if (line.find(info.keyword) != std::string::npos) return info.keyword;
  }
  return "";
}

TEST(SectionCatalogueTest, ValuesNoSettingCanMeanAreRefused) {
  const char* never[] = {"nan", "inf", "-inf", "1e999", "abc", "12abc", ""};
  for (const SectionInfo& section : SectionCatalogue()) {
    const KeywordTable table = section.table();
    const std::vector<KeywordInfo> infos = table.Describe();
    for (const KeywordInfo& info : infos) {
      if (!IsNumber(info)) continue;
      std::set<std::string> values(std::begin(never), std::end(never));
      if (info.type == "integer") values.insert({"5.5", "99999999999999999999"});
      for (const std::string& value : values) {
        const std::string line = info.keyword + (value.empty() ? "" : " " + value);
        const KeywordVerdict v = table.Check(line.c_str());
        EXPECT_EQ(v.kind, KeywordVerdict::kRefused) << Name(section) << ": " << line;
        EXPECT_EQ(v.message.find(Taker(infos, line)), 0u) << v.message;
      }
    }
  }
}

TEST(SectionCatalogueTest, OutOfRangeValuesAreRefusedOrDefaultedWithTheirMessage) {
  for (const SectionInfo& section : SectionCatalogue()) {
    const KeywordTable table = section.table();
    for (const KeywordInfo& info : table.Describe()) {
      if (!IsNumber(info) || info.rangeText.empty() || (info.rangeText == "any value")) continue;
      for (const char* value : {"-5", "0", "99999999"}) {
        const std::string line = info.keyword + " " + value;
        const KeywordVerdict v = table.Check(line.c_str());
        if (v.kind == KeywordVerdict::kTaken) continue;  // inside the range
        EXPECT_FALSE(v.message.empty()) << line;
        EXPECT_NE(v.message.find(value), std::string::npos) << v.message;
      }
    }
  }
}

}  // namespace
