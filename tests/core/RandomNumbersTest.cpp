/*
 * Checks where the random seed comes from (input file, clock, earlier report or reset) and the
 * numbers drawn from it, either out of VorRandomNumbers.txt or from the built-in generator. Each
 * case writes its files, draws in a child process and compares what the child left in out.txt.
 * With a table the seed is only a starting position, so exact draws can be worked out by hand;
 * without one the tests compare sequences or averages. The last cases cover normal deviates and
 * the deck that deals whole numbers without repetition.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "IsolatedRun.h"
#include "core/LineReader.h"
#include "core/RandomNumbers.h"
#include "core/RunSettings.h"
#include "stats/GaussRand.h"
#include "stats/StatUtility.h"

namespace {

// Every case runs in a fresh child: the seed, the first-draw flag and the table are per process
// and cannot be reset from outside.
class RandomNumbersTest : public vortest::IsolatedRun {
 protected:
  // Runs body in a child with vorIn.txt written first; the child reports numbers through out().
  std::vector<double> RunDraws(const std::string& vorIn, const std::function<void()>& body) {
    Write("vorIn.txt", vorIn);
    int status = Run([&] {
      InitDataLine("vorIn.txt");
      body();
    });
    // A child that stopped on a fatal error shows its report here, which explains a short result.
    EXPECT_EQ(status, vortest::kBodyDone) << Read("VorErrors0.txt");
    std::vector<double> v;
    // The file is read whole and not deleted, so a test that runs twice must remove out.txt in
    // between or it gets the old numbers first.
    std::istringstream in(Read("out.txt"));
    double x;
    while (in >> x) v.push_back(x);
    return v;
  }
};

// Appends, so the numbers keep the order of the calls, and closes the file each time so that they
// are on disk however the child ends. Seventeen significant digits bring a double back exactly,
// which is why the parent may compare with EXPECT_EQ.
void Out(double v) {
  FILE* f = fopen("out.txt", "a");
  fprintf(f, "%.17g\n", v);
  fclose(f);
}

TEST_F(RandomNumbersTest, SeedFromTheInputFile) {
  struct Case {
    const char* vorIn;
    int seed;
  };
  const Case cases[] = {
      {"ProgramType DDS\nRandomSeed 7\n", 7},
      {"#RandomSeed 5\nRandomSeed 7\n", 7},         // comment in column 1
      {" #RandomSeed 5\nRandomSeed 7\n", 5},        // not a comment for the look-up
      {"BeginX\nMyRandomSeed   -12\nEndX\n", -12},  // inside a longer word and a section
      {"RandomSeed 99", 99},                        // last line without a line end
      // The unsigned seed a report prints gives its 32-bit pattern back.
      {"RandomSeed 4294967295\n", -1},
  };
  for (const Case& c : cases) {
    std::remove((dir / "out.txt").c_str());
    auto v = RunDraws(c.vorIn, [] {
      Out(GetRandomSeed());
      // The second call must return the same seed as the first.
      Out(GetRandomSeed());
    });
    ASSERT_EQ(v.size(), 2u) << c.vorIn;
    EXPECT_EQ(v[0], c.seed) << c.vorIn;
    EXPECT_EQ(v[1], c.seed) << c.vorIn;
  }
}

TEST_F(RandomNumbersTest, SeedThatIsNoThirtyTwoBitNumberIsRefused) {
  // The accepted range runs from the lowest signed to the highest unsigned 32-bit value. In the
  // first case a valid line follows, but the first match decides and its bad value ends the run.
  const char* const cases[][2] = {
      {"RandomSeed abc\nRandomSeed 7\n", "RandomSeed: |abc| is not a number"},
      {"RandomSeed 12.5\n", "RandomSeed: |12.5| is not a whole number"},
      {"RandomSeed nan\n", "RandomSeed: |nan| is not a finite number"},
      {"RandomSeed 4294967296\n",
       "RandomSeed: |4294967296| must lie between -2147483648 and "
       "4294967295"},
      {"RandomSeed\n", "RandomSeed: a number must follow the keyword"},
  };
  for (const auto& c : cases) {
    Write("vorIn.txt", c[0]);
    EXPECT_EQ(Run([] {
                InitDataLine("vorIn.txt");
                GetRandomSeed();
              }),
              1)
        << c[0];
    EXPECT_NE(Read("VorErrors0.txt").find(c[1]), std::string::npos) << Read("VorErrors0.txt");
  }
}

TEST_F(RandomNumbersTest, SeedFromTheClockWithoutKeyword) {
  // The clock is read before and after the child, so its seed must lie between the two. Both
  // bounds get the same 32-bit cast as the seed.
  long before = static_cast<long>(time(nullptr));
  auto v = RunDraws("ProgramType DDS\n", [] { Out(ReadRandomSeed()); });
  long after = static_cast<long>(time(nullptr));
  ASSERT_EQ(v.size(), 1u);
  EXPECT_GE(v[0], static_cast<double>(static_cast<int32_t>(before)));
  EXPECT_LE(v[0], static_cast<double>(static_cast<int32_t>(after)));
}

TEST_F(RandomNumbersTest, UnreadableInputFileIsFatal) {
  Write("vorIn.txt", "RandomSeed 1\n");
  int status = Run([] {
    InitDataLine("vorIn.txt");
    // Fetched while the file still exists, because GetInFileName has its own fatal error for a
    // missing file and the test wants the one from ReadRandomSeed.
    GetInFileName();
    std::remove("vorIn.txt");
    ReadRandomSeed();
  });
  EXPECT_NE(status, vortest::kBodyDone);
  EXPECT_NE(Read("VorErrors0.txt").find("ReadRandomSeed()(): couldn't open |vorIn.txt|"),
            std::string::npos);
}

TEST_F(RandomNumbersTest, TableIsUsedInACycleFromTheSeed) {
  // The last number has no line end, trailing lines are ignored.
  Write("VorRandomNumbers.txt", "5\n10\n20\n30\n40\n50");
  // The start is 7 mod 5 = 2, counted from 0, so the first draw is 30 and the cycle returns to 10
  // after 50.
  auto v = RunDraws("RandomSeed 7\n", [] {
    for (int i = 0; i < 7; i++) Out(MyRand());
  });
  EXPECT_EQ(v, (std::vector<double>{30, 40, 50, 10, 20, 30, 40}));

  // Text behind the count on the first line is ignored. Seed 2 starts at the third number.
  Write("VorRandomNumbers.txt", "3 numbers\n1\n2\n3\nnot read\n");
  std::remove((dir / "out.txt").c_str());
  v = RunDraws("RandomSeed 2\n", [] {
    for (int i = 0; i < 4; i++) Out(MyRand());
    // 4 mod 3 = 1, so the next draws are 2 and 3.
    ResetRandomSeed(4);  // position 4 mod 3
    for (int i = 0; i < 2; i++) Out(MyRand());
  });
  EXPECT_EQ(v, (std::vector<double>{3, 1, 2, 3, 2, 3}));
}

TEST_F(RandomNumbersTest, UniformFromTableEntries) {
  Write("VorRandomNumbers.txt", "3\n2147483647\n0\n-1\n");
  // Entries are divided by 2147483647. The -1 is read as the unsigned 4294967295, so the third
  // result is about 2, outside the usual range of 0 to 1.
  auto v = RunDraws("RandomSeed 0\n", [] {
    for (int i = 0; i < 3; i++) Out(UniformRandom());
  });
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[1], 0.0);
  EXPECT_DOUBLE_EQ(v[2], 4294967295.0 / 2147483647.0);

  // The signed kin agrees on the generator's range and keeps a negative entry negative.
  std::remove((dir / "out.txt").c_str());
  v = RunDraws("RandomSeed 0\n", [] {
    for (int i = 0; i < 3; i++) Out(SignedUniformRandom());
  });
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0], 1.0);
  EXPECT_EQ(v[1], 0.0);
  EXPECT_DOUBLE_EQ(v[2], -1.0 / 2147483647.0);
}

// A table that cannot serve every draw is refused before the first number is used.
TEST_F(RandomNumbersTest, BadTableIsRefused) {
  struct Case {
    const char* table;
    const char* message;
  };
  const Case cases[] = {
      {"0\n", "gives a count of 0; at least 1 number is needed"},
      {"-3\n5\n", "gives a count of -3"},
      {"many\n1\n", "must begin with a line holding the count of numbers"},
      {"", "must begin with a line holding the count of numbers"},
      {"3\n1\n2\n", "holds only 2 of the 3 numbers its count gives"},
      {"3\n1\n\n3\n", "holds no integer on line 3"},
  };
  Write("vorIn.txt", "RandomSeed 1\n");
  for (const Case& c : cases) {
    Write("VorRandomNumbers.txt", c.table);
    // A report left by the case before could satisfy the search below.
    std::remove((dir / "VorErrors0.txt").c_str());
    int status = Run([] {
      InitDataLine("vorIn.txt");
      MyRand();
    });
    // One draw is enough, even where the first entries are readable, because the table is checked
    // as a whole before use.
    EXPECT_NE(status, vortest::kBodyDone) << c.table;
    std::string report = Read("VorErrors0.txt");
    EXPECT_NE(report.find(std::string("MyRand(): VorRandomNumbers.txt ") + c.message),
              std::string::npos)
        << report;
  }
}

TEST_F(RandomNumbersTest, ResetRepeatsAFreshStart) {
  auto fresh = RunDraws("RandomSeed 1234\n", [] {
    for (int i = 0; i < 5; i++) Out(MyRand());
  });
  std::remove((dir / "out.txt").c_str());
  auto reset = RunDraws("RandomSeed 99\n", [] {
    // Moves the generator away from its start, so the sequences agree only if the reset drops that
    // progress.
    for (int i = 0; i < 3; i++) MyRand();
    ResetRandomSeed(1234);
    Out(GetRandomSeed());
    for (int i = 0; i < 5; i++) Out(MyRand());
  });
  ASSERT_EQ(reset.size(), 6u);
  EXPECT_EQ(reset[0], 1234);
  // The first value is the seed, so the draws start one further on.
  EXPECT_EQ(std::vector<double>(reset.begin() + 1, reset.end()), fresh);

  // Reset before any draw: the first draw seeds again with the same value.
  std::remove((dir / "out.txt").c_str());
  // Had the first draw gone back to the input file, the sequence would be that of seed 99.
  auto early = RunDraws("RandomSeed 99\n", [] {
    ResetRandomSeed(1234);
    for (int i = 0; i < 5; i++) Out(MyRand());
  });
  EXPECT_EQ(early, fresh);
}

TEST_F(RandomNumbersTest, WarmStartRestoresTheReportedSeed) {
  // The label must match to the blank: the line with one blank before the colon is passed over,
  // and the one with two gives 4294967295, which is -1 as a signed number. The blank and carriage
  // return behind it do no harm, and the 7 of the input file is overridden.
  Write("VorOutput0.txt",
        "Banner\nSeed for Random Nums. : 5\nSeed for Random Nums.  : 4294967295 \r\nmore\n");
  auto v = RunDraws("RandomSeed 7\n", [] {
    RestoreRandomSeed();
    Out(GetRandomSeed());
  });
  EXPECT_EQ(v, (std::vector<double>{-1}));

  // No seed line, then no report at all: the input file decides.
  Write("VorOutput0.txt", "Banner\nSeed for Random Nums.:12\n");
  std::remove((dir / "out.txt").c_str());
  v = RunDraws("RandomSeed 7\n", [] {
    RestoreRandomSeed();
    Out(GetRandomSeed());
  });
  EXPECT_EQ(v, (std::vector<double>{7}));

  std::remove((dir / "VorOutput0.txt").c_str());
  std::remove((dir / "out.txt").c_str());
  v = RunDraws("RandomSeed 7\n", [] {
    RestoreRandomSeed();
    Out(GetRandomSeed());
  });
  EXPECT_EQ(v, (std::vector<double>{7}));
}

TEST_F(RandomNumbersTest, NormalDeviatesFollowTheirDrawOrder) {
  // Polar method: the first pair (1, 1) lies outside the unit circle and is rejected; the second
  // is taken, and a third number below one half picks its first value.
  Write("VorRandomNumbers.txt",
        "6\n2147483647\n2147483647\n1610612735\n1073741823\n0\n2092797264\n");
  // GaussRandom uses five entries: the rejected pair, the accepted pair and the 0 that makes the
  // choice. Entries three and four scale to x near 0.5 and y near 0, so s is about 0.25 and the
  // result about 1.67.
  auto v = RunDraws("RandomSeed 0\n", [] {
    Out(GaussRandom());
    Out(MyGaussRand(10.0, 2.0));  // takes the sixth entry
    Out(MyRand());                // back to the first
  });
  ASSERT_EQ(v.size(), 3u);
  const double x = 2.0 * 1610612735 / 2147483647.0 - 1, y = 2.0 * 1073741823 / 2147483647.0 - 1;
  const double s = x * x + y * y;
  EXPECT_DOUBLE_EQ(v[0], x * sqrt(-2 * log(s) / s));
  // The sixth entry is about 0.9745 of the range, whose normal quantile is 1.95, giving about 10 +
  // 2 * 1.95 = 13.9. Exactly one number is used, so the next draw wraps to the first entry.
  EXPECT_DOUBLE_EQ(v[1], 10.0 + 2.0 * StdNormInvCDF(2092797264 / 2147483647.0));
  EXPECT_NEAR(v[1], 10.0 + 2.0 * 1.95, 0.01);
  EXPECT_EQ(v[2], 2147483647);
}

TEST_F(RandomNumbersTest, GeneratorStreamsHaveTheRightShape) {
  auto v = RunDraws("RandomSeed 31\n", [] {
    // For 20000 draws the mean of a uniform number has a standard error near 0.002 and that of a
    // normal one near 0.007, so the tolerances leave wide room. The fixed seed makes the outcome
    // repeatable.
    const int n = 20000;
    double su = 0, sg = 0, sg2 = 0, sm = 0, umin = 1, umax = 0;
    for (int i = 0; i < n; i++) {
      double u = UniformRandom();
      su += u;
      umin = std::min(umin, u);
      umax = std::max(umax, u);
      double g = GaussRandom();
      sg += g;
      sg2 += g * g;
      sm += MyGaussRand(5.0, 0.5);
    }
    Out(su / n);
    Out(umin);
    Out(umax);
    Out(sg / n);
    Out(sg2 / n);
    Out(sm / n);
  });
  ASSERT_EQ(v.size(), 6u);
  EXPECT_NEAR(v[0], 0.5, 0.02);
  EXPECT_GE(v[1], 0.0);
  EXPECT_LE(v[2], 1.0);
  EXPECT_NEAR(v[3], 0.0, 0.05);
  EXPECT_NEAR(v[4], 1.0, 0.05);
  EXPECT_NEAR(v[5], 5.0, 0.02);
}

TEST_F(RandomNumbersTest, DeckDrawsWithoutRepetition) {
  auto v = RunDraws("RandomSeed 3\n", [] {
    // A negative first argument manages the deck and returns 0: -1 creates it with four cards, -2
    // below refills it with six. Both 0 and 1 draw a card.
    Out(SampleWithReplacement(-1, 4));
    for (int i = 0; i < 4; i++) Out(SampleWithReplacement(0, 0));
    // A refill larger than the created deck grows it.
    Out(SampleWithReplacement(-2, 6));
    for (int i = 0; i < 6; i++) Out(SampleWithReplacement(1, 0));
    Out(SampleWithReplacement(-3, 0));
  });
  // One creation, four draws, one refill, six draws and the closing call make 13 values.
  ASSERT_EQ(v.size(), 13u);
  EXPECT_EQ(v[0], 0);
  std::vector<double> first(v.begin() + 1, v.begin() + 5);
  // The order is random, so the draws are sorted first; a repeated card would leave a gap in 0 to
  // 3.
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<double>{0, 1, 2, 3}));
  EXPECT_EQ(v[5], 0);
  std::vector<double> second(v.begin() + 6, v.begin() + 12);
  std::sort(second.begin(), second.end());
  EXPECT_EQ(second, (std::vector<double>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(v[12], 0);
}

TEST_F(RandomNumbersTest, DrawFromEmptyDeckIsFatal) {
  Write("vorIn.txt", "RandomSeed 3\n");
  int status = Run([] {
    InitDataLine("vorIn.txt");
    // The deck holds a single card: the first draw empties it, and the second must end the run
    // instead of returning a number.
    SampleWithReplacement(-1, 1);
    SampleWithReplacement(0, 0);
    SampleWithReplacement(0, 0);
  });
  EXPECT_NE(status, vortest::kBodyDone);
  EXPECT_NE(Read("VorErrors0.txt").find("SampleWithReplacement(): no cards left in the deck"),
            std::string::npos);
}

}  // namespace
