/*
 * Checks the helpers that edit C strings in place, along with a counting function and a comparison
 * function for sorting. Most cases go through Apply, which gives the operation a writable buffer
 * with spare room and returns the text up to the first terminator. Tables cover the short inputs,
 * while long generated strings probe the 320-character limit that some helpers have and others
 * must not have. The forms that take a buffer size are called on small arrays to show that a
 * refused change leaves the text untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/StringUtility.h"

namespace {

// Runs an in-place operation on a writable copy with room to grow.
template <typename Op>
std::string Apply(const std::string& text, Op op, size_t room = 64) {
  std::vector<char> buf(text.begin(), text.end());
  // The added bytes are all zero, so the text is terminated from the start. An operation may
  // lengthen it by at most room characters.
  buf.resize(text.size() + room + 1, '\0');
  op(buf.data());
  return std::string(buf.data());
}

TEST(MyTrimTest, RemovesWhitespaceOnBothSides) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""}, {" \t \r\n", ""}, {"abc", "abc"}, {"  abc \t\r\n", "abc"}, {"\ta b\tc ", "a b\tc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Apply(c.in, MyTrim), c.out) << "input |" << c.in << "|";
  }
}

TEST(MyTrimTest, LeadingWhitespaceKeepsOnlyFirst320Characters) {
  std::string text = " " + std::string(399, 'x');
  std::string out = Apply(text, MyTrim);
  // The limit applies before the leading blank is removed: 320 characters are kept, one of them is
  // the blank, and 319 remain.
  EXPECT_EQ(out, std::string(319, 'x'));

  // Without leading whitespace the full length survives.
  std::string plain = std::string(399, 'y') + "  ";
  EXPECT_EQ(Apply(plain, MyTrim), std::string(399, 'y'));
}

TEST(MyTrimTest, CutAt320DropsWhitespaceAtTheCut) {
  // Character 320 (index 319) is a blank: the cut text is trimmed again.
  std::string text = " " + std::string(317, 'a') + "  " + std::string(50, 'b');
  EXPECT_EQ(Apply(text, MyTrim), std::string(317, 'a'));
}

TEST(MyTrimFullTest, NeverShortensLongText) {
  std::string body = std::string(500, 'v') + " ; " + std::string(200, 'w');
  // The inner blanks and all 703 characters survive; only the whitespace at the two ends goes.
  EXPECT_EQ(Apply(" \t" + body + " \n", MyTrimFull), body);
  EXPECT_EQ(Apply(" \t\r\n", MyTrimFull), "");
}

TEST(MyStrRevTest, ReversesAndCutsAt320) {
  EXPECT_EQ(Apply("abc", MyStrRev), "cba");
  EXPECT_EQ(Apply("", MyStrRev), "");
  std::string text;
  for (int i = 0; i < 400; i++) text += static_cast<char>('a' + i % 26);
  // The text is cut first and reversed afterwards, so the result begins with character 320 of the
  // input and not with its last one.
  std::string expected = text.substr(0, 320);
  std::reverse(expected.begin(), expected.end());
  EXPECT_EQ(Apply(text, MyStrRev), expected);
}

TEST(MyStrLwrTest, LowerCasesInPlace) { EXPECT_EQ(Apply("DdS-AU 1E5", MyStrLwr), "dds-au 1e5"); }

TEST(MyStrOccurTest, CountsNonOverlapping) {
  // The search goes on behind each match, so four letters hold two pairs and three hold only one.
  // An empty pattern counts as 0.
  EXPECT_EQ(MyStrOccur("aaaa", "aa"), 2);
  EXPECT_EQ(MyStrOccur("aaa", "aa"), 1);
  EXPECT_EQ(MyStrOccur("abc", "x"), 0);
  EXPECT_EQ(MyStrOccur("abc", ""), 0);
}

// In the first case abb becomes ab and then a, which makes two replacements. When the replacement
// is longer, the inserted text is not searched again, otherwise x to yx would never end.
TEST(MyStrRepTest, Table) {
  struct Case {
    const char* text;
    const char* pattern;
    const char* replacement;
    const char* out;
    int count;
  } cases[] = {
      {"abb", "ab", "a", "a", 2},         // shorter: a new occurrence is replaced too
      {"aa", "a", "ab", "abab", 2},       // longer
      {"xx", "x", "yx", "yxyx", 2},       // longer and contains the pattern
      {"abcab", "ab", "xy", "xycxy", 2},  // equal length
      {"aab", "ab", "ba", "baa", 2},      // equal length, occurrence formed again
      {"abc", "z", "zz", "abc", 0},       // no occurrence
      {"abc", "", "z", "abc", 0},         // empty pattern
      {"abab", "ab", "ab", "abab", 0},    // identical replacement returns at once
      {"K+K2", "K", "", "+2", 2},         // replacement by nothing
  };
  for (const auto& c : cases) {
    // The start value is one that no case expects, so a count that was never assigned would show
    // up.
    int count = -5;
    std::string out =
        Apply(c.text, [&](char* t) { count = MyStrRep(t, c.pattern, c.replacement); });
    EXPECT_EQ(out, c.out) << c.text << " / " << c.pattern << " -> " << c.replacement;
    EXPECT_EQ(count, c.count) << c.text << " / " << c.pattern << " -> " << c.replacement;
  }
}

TEST(MyStrRepTest, BoundedFormRefusesWhatDoesNotFit) {
  char buf[8] = "aaa";
  EXPECT_EQ(MyStrRep(buf, "a", "bb", sizeof(buf)), 3);  // 6 characters + terminator fit
  EXPECT_STREQ(buf, "bbbbbb");
  // The size is checked before anything is written: the call returns -1 and the text stays as it
  // was.
  EXPECT_EQ(MyStrRep(buf, "b", "cc", sizeof(buf)), -1);  // 12 would not
  EXPECT_STREQ(buf, "bbbbbb");
  EXPECT_EQ(MyStrRep(buf, "bb", "c", sizeof(buf)), 3);  // shrinking always fits
  EXPECT_STREQ(buf, "ccc");
}

// The common beginning and the common end are cut from both texts, leaving what differs. For abc
// and abxc, ab goes from the front and c from the back, which leaves nothing and x.
TEST(MyStrDiffTest, Table) {
  struct Case {
    const char* first;
    const char* second;
    const char* outFirst;
    const char* outSecond;
  } cases[] = {
      {"xab", "yab", "x", "y"},
      {"ab", "b", "a", ""},
      {"same", "same", "", ""},
      {"abc", "abxc", "", "x"},
      {"p = 1.5 ;", "p = 22.7 ;", "1.5", "22.7"},
      {"ab", "abc", "", "c"},
      {"", "abc", "", "abc"},
  };
  for (const auto& c : cases) {
    // One more than the length is copied, so that the terminator comes along.
    std::vector<char> a(c.first, c.first + std::string(c.first).size() + 1);
    std::vector<char> b(c.second, c.second + std::string(c.second).size() + 1);
    MyStrDiff(a.data(), b.data());
    EXPECT_STREQ(a.data(), c.outFirst) << c.first << " vs " << c.second;
    EXPECT_STREQ(b.data(), c.outSecond) << c.first << " vs " << c.second;
  }
}

TEST(MyStrProtectTest, FramesAndUnframes) {
  // Each occurrence gets its own pair of underscores, and the 2 that follows the second one stays
  // outside.
  EXPECT_EQ(Apply("K+K2", [](char* t) { MyStrProtect(t, "K"); }), "_K_+_K_2");
  EXPECT_EQ(Apply("abc", [](char* t) { MyStrProtect(t, "K"); }), "abc");
  // Removing the frame is repeated until none is left, so two layers go in a single call.
  EXPECT_EQ(Apply("__K__", [](char* t) { MyStrUnProtect(t, "K"); }), "K");
  EXPECT_EQ(Apply("_K_+_K_2", [](char* t) { MyStrUnProtect(t, "K"); }), "K+K2");

  // Names longer than 319 characters are framed whole.
  std::string longName(400, 'n');
  // Framing adds two characters, so the spare room of 4 is enough.
  std::string framed = Apply(
      longName, [&](char* t) { MyStrProtect(t, longName.c_str()); }, 4);
  EXPECT_EQ(framed, "_" + longName + "_");

  char small[6] = "K+K";
  // The framed text _K_+_K_ needs 7 characters and a terminator, 8 bytes against the 6 available,
  // so the call returns false and changes nothing.
  EXPECT_FALSE(MyStrProtect(small, "K", sizeof(small)));
  EXPECT_STREQ(small, "K+K");
}

TEST(CompDblTest, AscendingOrder) {
  double a = 1.0, b = 2.0, c = 2.0;
  EXPECT_EQ(CompDbl(&a, &b), -1);
  EXPECT_EQ(CompDbl(&b, &a), 1);
  EXPECT_EQ(CompDbl(&b, &c), 0);
  double values[] = {3.5, -1.0, 2.0, 0.0};
  // The function has the signature that qsort asks for; after sorting, the smallest value must be
  // first and the largest last.
  std::qsort(values, 4, sizeof(double), CompDbl);
  EXPECT_EQ(values[0], -1.0);
  EXPECT_EQ(values[3], 3.5);
}

}  // namespace
