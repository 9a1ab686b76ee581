/*
 * Checks the settings and working copies derived from the main input file: the input without its
 * surrogate block, the block itself, the part for one model, and a few single options. Each case
 * writes a vorIn.txt, or leaves it out, and asks for the setting in a child process that is
 * started like the program. The body's string comes back as the result, while copies and the error
 * report are examined in the folder afterwards. Temporary names come from one counter per process,
 * so the expected numbers depend on the order of the calls.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "IsolatedRun.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/ProgramType.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"

namespace {

namespace fs = std::filesystem;

using vortest::kBodyDone;
using Isolated = vortest::ChildResult;

// Every setting is decided once per process, so each case runs in a child
// process of its own, set up as the entry point does.
Isolated RunIsolated(const std::function<std::string()>& body) {
  // The start-up steps come before the body, since the line reader is prepared with the name of
  // the main file. Both happen inside the child, so nothing decided there carries over to the next
  // case.
  return vortest::RunInChild([&] {
    vortest::StartAsEntryPoint();
    InitDataLine(GetVorFileName());
    return body();
  });
}

class RunSettingsTest : public vortest::IsolatedInFolder {
 protected:
  // Names of the temporary files left in the folder.
  std::string TempFiles() const {
    std::string names;
    for (const auto& e : fs::directory_iterator(dir)) {
      std::string name = e.path().filename().string();
      // A result of 0 from rfind with start position 0 means that the name begins with this text.
      // The folder is read in no fixed order, so the result is best compared with an empty string.
      if (name.rfind("VorTemp_", 0) == 0) names += name + " ";
    }
    return names;
  }
};

// Besides two models, the text holds the awkward cases: a comment inside a model, a commented end
// marker, an indented comment and a last line without a line feed.
const char* kSurrogateInput =
    "# header comment\n"
    "ProgramType DDS\n"
    "BeginSurrogateModels\n"
    "Begin_S1_Model\n"
    "# inside a model\n"
    "Rank 1\n"
    "End_S1_Model\n"
    "Begin_S2_Model\n"
    "Rank 2\n"
    "End_S2_Model\n"
    "EndSurrogateModels\n"
    "#EndSurrogateModels comment\n"
    " # indented comment is copied\n"
    "BeginFilePairs\n"
    "EndFilePairs";  // no final line feed

TEST_F(RunSettingsTest, NoSurrogateBlockUsesTheMainFile) {
  // The marker behind the comment sign must not count as a block, so no copy is made and the main
  // file is used as it is.
  Write("vorIn.txt", "ProgramType DDS\n#BeginSurrogateModels\n");
  Isolated r = RunIsolated([] {
    std::string name = GetInFileName();
    return name + "|" + (TempInputCopyMade() ? "copy" : "none") + "|" + GetInFileName();
  });
  EXPECT_EQ(r.status, kBodyDone);
  EXPECT_EQ(r.result, "vorIn.txt|none|vorIn.txt");
  EXPECT_EQ(TempFiles(), "");
}

TEST_F(RunSettingsTest, InputCopyLeavesOutTheBlockAndComments) {
  Write("vorIn.txt", kSurrogateInput);
  Isolated r = RunIsolated([] {
    std::string name = GetInFileName();
    return name + "|" + (TempInputCopyMade() ? "copy" : "none");
  });
  EXPECT_EQ(r.status, kBodyDone);
  EXPECT_EQ(r.result, "VorTemp_00_00.txt|copy");
  // Lines with the comment sign in the first column are dropped along with the block. The indented
  // one stays, and no line feed is added at the end.
  EXPECT_EQ(Read("VorTemp_00_00.txt"),
            "ProgramType DDS\n"
            " # indented comment is copied\n"
            "BeginFilePairs\n"
            "EndFilePairs");
}

TEST_F(RunSettingsTest, UnterminatedBlockRemovesTheHalfWrittenCopy) {
  // The missing end marker is noticed only at the end of the file, when ProgramType has already
  // been read and the copy begun.
  Write("vorIn.txt", "ProgramType DDS\nBeginSurrogateModels\nBegin_S1_Model\n");
  Isolated r = RunIsolated([] { return std::string(GetInFileName()); });
  EXPECT_NE(r.status, kBodyDone);
  EXPECT_EQ(TempFiles(), "");
  std::string report = Read("VorErrors0.txt");
  EXPECT_NE(report.find("A total of 1 errors"), std::string::npos) << report;
  EXPECT_NE(report.find("Missing token EndSurrogateModels in file vorIn.txt"), std::string::npos)
      << report;
}

TEST_F(RunSettingsTest, MissingMainFileFailsOnceWithoutRecursing) {
  Isolated r = RunIsolated([] { return std::string(GetInFileName()); });
  EXPECT_NE(r.status, kBodyDone);
  std::string report = Read("VorErrors0.txt");
  // The count of one is the point here: reporting the missing file must not ask for the input file
  // name again and fail a second time.
  EXPECT_NE(report.find("A total of 1 errors"), std::string::npos) << report;
  EXPECT_NE(report.find("GetInFileName()(): couldn't open |vorIn.txt|\n"), std::string::npos)
      << report;
}

TEST_F(RunSettingsTest, CopyThatCannotBeCreatedIsNotRemovedAtExit) {
  Write("vorIn.txt", kSurrogateInput);
  // A folder in the way of the temporary name: the copy cannot be created, and
  // the exit routine must not remove what is there.
  fs::create_directory("VorTemp_00_00.txt");
  Isolated r = RunIsolated([] { return std::string(GetInFileName()); });
  EXPECT_NE(r.status, kBodyDone);
  EXPECT_TRUE(fs::is_directory("VorTemp_00_00.txt"));
  std::string report = Read("VorErrors0.txt");
  EXPECT_NE(report.find("A total of 1 errors"), std::string::npos) << report;
  EXPECT_NE(report.find("GetInFileName()(): couldn't open |VorTemp_00_00.txt|"), std::string::npos)
      << report;
}

TEST_F(RunSettingsTest, SurrogateBlockAndModelCopies) {
  Write("vorIn.txt", kSurrogateInput);
  Isolated r = RunIsolated([] {
    std::string in = GetInFileName();
    std::string srg = GetSrgFileName();
    // Asking again must give the name already made and not use up a number, which is why S1 gets
    // 00_02.
    std::string again = GetSrgFileName();
    std::string s1 = GetDynFileName("S1");
    // The text is read at once, because asking for the next model's file removes this one.
    std::string s1Text = vortest::ReadFile(s1);
    std::string s2 = GetDynFileName("S2");
    bool s1Gone = !fs::exists(s1);
    bool s2There = fs::exists(s2);
    // A null model name makes no new copy. It removes the last one, here that of S2, and returns
    // null.
    char* none = GetDynFileName(nullptr);
    bool s2Gone = !fs::exists(s2);
    return in + "|" + srg + "|" + again + "|" + s1 + "|" + s2 + "|" + s1Text + "|" +
           (s1Gone ? "s1 gone" : "s1 left") + "|" + (s2There ? "s2 there" : "s2 missing") + "|" +
           (none == nullptr ? "null" : "name") + "|" + (s2Gone ? "s2 gone" : "s2 left");
  });
  EXPECT_EQ(r.status, kBodyDone);
  EXPECT_EQ(r.result,
            "VorTemp_00_00.txt|VorTemp_00_01.txt|VorTemp_00_01.txt|VorTemp_00_02.txt|"
            "VorTemp_00_03.txt|Begin_S1_Model\nRank 1\nEnd_S1_Model\n|s1 gone|s2 there|null|"
            "s2 gone");
  // The block is copied with its outer markers but without the comment inside S1, and it stops at
  // the first real end marker.
  EXPECT_EQ(Read("VorTemp_00_01.txt"),
            "BeginSurrogateModels\n"
            "Begin_S1_Model\n"
            "Rank 1\n"
            "End_S1_Model\n"
            "Begin_S2_Model\n"
            "Rank 2\n"
            "End_S2_Model\n"
            "EndSurrogateModels\n");
}

TEST_F(RunSettingsTest, MissingModelMarkersAreFatalAndLeaveNoCopy) {
  // S1 is opened but never closed before the block ends, while S9 does not occur at all; both must
  // stop the run.
  Write("vorIn.txt",
        "BeginSurrogateModels\nBegin_S1_Model\nRank 1\nEndSurrogateModels\nProgramType DDS\n");
  struct Case {
    const char* model;
    const char* message;
  } cases[] = {
      {"S1", "Missing token End_S1_Model in file VorTemp_00_01.txt"},
      {"S9", "Missing token Begin_S9_Model in file VorTemp_00_01.txt"},
  };
  for (const auto& c : cases) {
    const char* model = c.model;
    Isolated r = RunIsolated([model] {
      // The two calls use up 00_00 and 00_01, so the model's copy would be 00_02, the name looked
      // for below.
      GetInFileName();
      GetSrgFileName();
      GetDynFileName(model);
      return std::string("returned");
    });
    EXPECT_NE(r.status, kBodyDone) << model;
    EXPECT_FALSE(fs::exists("VorTemp_00_02.txt")) << model;
    EXPECT_NE(Read("VorErrors0.txt").find(c.message), std::string::npos) << Read("VorErrors0.txt");
  }
}

TEST_F(RunSettingsTest, SurrogateBlockCopyWithoutBlockIsFatal) {
  Write("vorIn.txt", "ProgramType DDS\n");
  // The block is requested directly here, without asking for the input file name first.
  Isolated r = RunIsolated([] {
    GetSrgFileName();
    return std::string("returned");
  });
  EXPECT_NE(r.status, kBodyDone);
  EXPECT_EQ(TempFiles(), "");
  EXPECT_NE(Read("VorErrors0.txt").find("Missing token BeginSurrogateModels in file vorIn.txt"),
            std::string::npos);
}

TEST_F(RunSettingsTest, ModelOutputRedirectionFile) {
  struct Case {
    const char* input;
    const char* name;
  } cases[] = {
      {"ProgramType DDS\n", "VorExeOut.txt"},
      {"ModelOutputRedirectionFile out.txt\n", "out.txt"},
      {"ModelOutputRedirectionFile   \"my out.txt\"  \r\n", "my out.txt"},
      {"#ModelOutputRedirectionFile a.txt\nModelOutputRedirectionFile b.txt", "b.txt"},
      {"x ModelOutputRedirectionFile out.txt\n", "le out.txt"},
  };
  // The value is what follows the length of the keyword, counted from the start of the line. In
  // the last case the two characters in front shift that by two, so the end of the keyword remains
  // and the name is "le out.txt". Quotes and surrounding blanks are removed.
  for (const auto& c : cases) {
    Write("vorIn.txt", c.input);
    Isolated r = RunIsolated([] { return std::string(GetVorExeOut()) + "|" + GetVorExeOut(); });
    EXPECT_EQ(r.status, kBodyDone) << c.input;
    EXPECT_EQ(r.result, std::string(c.name) + "|" + c.name) << c.input;
  }

  // Without a main file the default name is returned, with no fatal error.
  fs::remove("vorIn.txt");
  EXPECT_EQ(RunIsolated([] { return std::string(GetVorExeOut()); }).result, "VorExeOut.txt");
}

TEST_F(RunSettingsTest, ModelOutputRedirectionFileWithoutValueIsFatal) {
  // The keyword is recognised despite its indentation, and with only blanks behind it the run ends
  // instead of falling back to the default.
  Write("vorIn.txt", "  ModelOutputRedirectionFile  \n");
  Isolated r = RunIsolated([] { return std::string(GetVorExeOut()); });
  EXPECT_NE(r.status, kBodyDone);
  EXPECT_NE(
      Read("VorErrors0.txt").find("COULDN'T PARSE INPUT       : Bad ModelOutputRedirectionFile"),
      std::string::npos)
      << Read("VorErrors0.txt");
}

// The keyword has to start in the first column, and the rest of the line must be yes in upper or
// lower case. A blank or tab in front, or a further word behind, leaves the setting off.
TEST_F(RunSettingsTest, SynchReceives) {
  struct Case {
    const char* input;
    bool on;
  } cases[] = {
      {"SynchReceives yes\n", true},
      {"SynchReceives YES\r\n", true},
      {"ProgramType DDS\nSynchReceives\tYes", true},
      {" SynchReceives yes\n", false},
      {"\tSynchReceives yes\n", false},
      {"SynchReceives no\n", false},
      {"SynchReceives yes please\n", false},
      {"ProgramType DDS\n", false},
  };
  for (const auto& c : cases) {
    Write("vorIn.txt", c.input);
    Isolated r = RunIsolated([] {
      // The second call must repeat the first answer, so the result is 11 or 00 and never a
      // mixture.
      bool first = SynchReceives();
      return std::string(first ? "1" : "0") + (SynchReceives() ? "1" : "0");
    });
    EXPECT_EQ(r.status, kBodyDone);
    EXPECT_EQ(r.result, c.on ? "11" : "00") << c.input;
  }
  // A missing main file means off, just like a file without the keyword.
  fs::remove("vorIn.txt");
  EXPECT_EQ(RunIsolated([] { return std::string(SynchReceives() ? "1" : "0"); }).result, "0");
}

TEST_F(RunSettingsTest, TempNamesCountUp) {
  Isolated r = RunIsolated([] {
    char a[TEXT_SIZE], b[TEXT_SIZE];
    // The first name is copied into a string before the second call, and each call gets a buffer
    // of its own.
    std::string first = MyTempName(a);
    return first + "|" + MyTempName(b);
  });
  EXPECT_EQ(r.result, "VorTemp_00_00.txt|VorTemp_00_01.txt");
}

}  // namespace
