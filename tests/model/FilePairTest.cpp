// Template pipes, file-pair lists and the clean-up of copied files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "IsolatedRun.h"
#include "core/Exception.h"
#include "model/FileList.h"
#include "parameters/FilePair.h"

namespace {

using vortest::IsolatedRun;
using vortest::kBodyDone;
namespace fs = std::filesystem;

class FilePairTest : public IsolatedRun {};

TEST_F(FilePairTest, ReplacesEveryOccurrenceAndResetsAfterWriting) {
  // K1 stands here four times, twice alone and once each inside K10 and K1max, while K2 stands
  // once and Q not at all.
  Write("a.tpl", "x = K1\ny = K1 K10 K1max\nz = K2\n");
  int rc = Run([] {
    FilePair pair("a.tpl", "a.txt");
    FilePipe* pipe = pair.GetPipe();
    // K1 is a plain substring match: inside K10 and K1max too, and the
    // number of replacements is not reported.
    EXPECT_EQ(pipe->FindAndReplace("K1", "1.234567890123E+00"), 1);
    EXPECT_EQ(pipe->FindAndReplace("Q", "9"), 0);
    // A value text equal to the name still counts as found.
    EXPECT_EQ(pipe->FindAndReplace("K2", "K2"), 1);
    // Writes a.txt and puts the template text back as the working text; without that reset the
    // next replacements would find no K1, only the old values.
    pipe->StringToFile();
    EXPECT_STREQ(pipe->GetWorkingText(), pipe->GetTemplateText());
    pipe->FindAndReplace("K1", "5");
    pipe->FindAndReplace("K2", "6");
    // The second text goes to a file of its own through the C library, since another
    // StringToFile() would overwrite the a.txt checked below.
    FILE* f = std::fopen("second.txt", "w");
    std::fputs(pipe->GetWorkingText(), f);
    std::fclose(f);
  });
  ASSERT_EQ(rc, kBodyDone);
  // K10 turns into the value with a 0 behind it, and K2 stays because it was replaced by itself.
  EXPECT_EQ(Read("a.txt"),
            "x = 1.234567890123E+00\ny = 1.234567890123E+00 1.234567890123E+000 "
            "1.234567890123E+00max\nz = K2\n");
  // The second evaluation starts from the untouched template.
  EXPECT_EQ(Read("second.txt"), "x = 5\ny = 5 50 5max\nz = 6\n");
  EXPECT_EQ(Read("a.tpl"), "x = K1\ny = K1 K10 K1max\nz = K2\n");
}

TEST_F(FilePairTest, SetWorkingTextReplacesTheWholeTextUntilWritten) {
  Write("b.tpl", "v = K1\n");
  int rc = Run([] {
    FilePair pair("b.tpl", "b.txt");
    FilePipe* pipe = pair.GetPipe();
    pipe->SetWorkingText("v = K1 K1\n");
    EXPECT_STREQ(pipe->GetWorkingText(), "v = K1 K1\n");
    pipe->StringToFile();
    EXPECT_STREQ(pipe->GetWorkingText(), "v = K1\n");
    pipe->SetWorkingText(nullptr);
    EXPECT_STREQ(pipe->GetWorkingText(), "");
    EXPECT_STREQ(pipe->GetTemplateText(), "v = K1\n");
  });
  ASSERT_EQ(rc, kBodyDone);
  // Holds the text set before the one StringToFile() call; the null set afterwards was never
  // written.
  EXPECT_EQ(Read("b.txt"), "v = K1 K1\n");
}

TEST_F(FilePairTest, EmptyTemplateAndTemplateWithZeroByte) {
  Write("empty.tpl", "");
  // The length 7 is given because the string constructor would otherwise stop at the zero byte and
  // drop "def".
  Write("zero.tpl", std::string("abc\0def", 7));
  int rc = Run([] {
    FilePair first("empty.tpl", "empty.txt");
    first.InsertPair(new FilePair("zero.tpl", "zero.txt"));
    for (FilePair* p = &first; p != nullptr; p = p->GetNext()) p->GetPipe()->StringToFile();
  });
  ASSERT_EQ(rc, kBodyDone);
  EXPECT_TRUE(Exists("empty.txt"));
  EXPECT_EQ(Read("empty.txt"), "");
  // The template is handled as a C string, so the written text ends at the zero byte.
  EXPECT_EQ(Read("zero.txt"), "abc");
}

TEST_F(FilePairTest, ListKeepsInputOrderAndHeadFreesEverything) {
  Write("t.tpl", "T");
  int rc = Run([] {
    // The counts may already be above zero here, so only the differences from this point on are
    // compared.
    long ctors = GetCtorCount();
    long dtors = GetDtorCount();
    FilePair* head = new FilePair("t.tpl", "1.txt");
    head->InsertPair(new FilePair("t.tpl", "2.txt"));
    head->InsertPair(new FilePair("t.tpl", "3.txt"));
    std::string order;
    for (FilePair* p = head; p != nullptr; p = p->GetNext()) {
      order += p->GetPipe()->GetModelInputFileName();
      order += ",";
    }
    EXPECT_EQ(order, "1.txt,2.txt,3.txt,");
    // SetNext drops the rest of the list.
    head->SetNext(new FilePair("t.tpl", "4.txt"));
    EXPECT_STREQ(head->GetNext()->GetModelInputFileName(), "4.txt");
    EXPECT_EQ(head->GetNext()->GetNext(), nullptr);
    delete head;
    EXPECT_EQ(GetCtorCount() - ctors, 8);  // four pairs, four pipes
    // Two pairs with their pipes go when SetNext() replaces the rest of the list, and two more
    // when the head is deleted: 4 + 4.
    EXPECT_EQ(GetDtorCount() - dtors, 8);
  });
  EXPECT_EQ(rc, kBodyDone);
}

TEST_F(FilePairTest, MissingTemplateAndUnwritableInputAreFatal) {
  // The constructor opens the template, so building the pair is enough to end the run.
  int rc = Run([] { FilePair pair("nothere.tpl", "x.txt"); });
  EXPECT_EQ(rc, 1);
  EXPECT_NE(Read("child.out").find("FilePipe::CTOR(): couldn't open |nothere.tpl|"),
            std::string::npos);

  Write("t.tpl", "T");
  // The template exists this time, so the run gets past the constructor and ends at the model's
  // input file, whose folder is missing.
  rc = Run([] {
    FilePair pair("t.tpl", "no such folder/x.txt");
    pair.GetPipe()->StringToFile();
  });
  EXPECT_EQ(rc, 1);
  EXPECT_NE(Read("child.out").find("Couldn't open model output file: |no such folder/x.txt|"),
            std::string::npos);
}

TEST_F(FilePairTest, CleanupRemovesOnlyFileNamesFromTheFolder) {
  // Names with blanks, quotes and shell characters are only names; listed
  // paths pointing elsewhere must survive, only their copies go.
  const std::string odd = "a b;'c'$(touch PWNED)`x`";
  fs::create_directories(dir / "run0");
  fs::create_directories(dir / "elsewhere");
  for (const std::string& name : {std::string("Vorlane"), std::string("model.sh"), odd,
                                  std::string("data.txt"), std::string("keep.txt")}) {
    Write("run0/" + name, "copy");
  }
  Write("data.txt", "original");
  Write("elsewhere/model.sh", "original");
  Write("model.sh", "original");
  Write(odd, "original");
  // Listed below by name, yet it must stay: the clean-up removes files, not folders.
  fs::create_directories(dir / "run0/subdir");

  const std::string elsewhere = (dir / "elsewhere/model.sh").string();
  int rc = Run([&] {
    FileList list("Vorlane");
    list.Insert(elsewhere.c_str());
    // The surrounding double quotes are not part of the file name: the copy is found without them,
    // while the log message keeps them.
    list.Insert(("\"" + odd + "\"").c_str());
    // Only the last part of the path counts: run0/data.txt goes, while the data.txt one level up,
    // which this path would reach from run0, stays.
    list.Insert("../data.txt");
    list.Insert("subdir");
    list.Insert("missing.txt");
    list.Cleanup("run0");
    // Only the first clean-up of a process reports.
    fs::create_directories("run1");
    FILE* f = std::fopen("run1/Vorlane", "w");
    std::fclose(f);
    list.Cleanup("run1");
    list.Cleanup("no such folder");
    ReportErrors();
  });
  ASSERT_EQ(rc, kBodyDone);
  EXPECT_FALSE(Exists("run0/Vorlane"));
  EXPECT_FALSE(Exists("run0/model.sh"));
  EXPECT_FALSE(Exists("run0/" + odd));
  EXPECT_FALSE(Exists("run0/data.txt"));
  // Removed as well, though the second clean-up reports nothing.
  EXPECT_FALSE(Exists("run1/Vorlane"));
  EXPECT_TRUE(Exists("run0/keep.txt"));
  EXPECT_TRUE(Exists("run0/subdir"));
  EXPECT_EQ(Read("data.txt"), "original");
  EXPECT_EQ(Read("elsewhere/model.sh"), "original");
  EXPECT_EQ(Read("model.sh"), "original");
  EXPECT_EQ(Read(odd), "original");
  // Would exist if a name had been passed to a shell, which would run the touch inside it.
  EXPECT_FALSE(Exists("PWNED"));

  const std::string errors = Read("VorErrors0.txt");
  // The four are the copies removed from run0; subdir, missing.txt, the second clean-up and the
  // absent folder add none.
  EXPECT_NE(errors.find("A total of 4 errors"), std::string::npos) << errors;
  EXPECT_NE(errors.find("Vorlane deleted run0/Vorlane"), std::string::npos);
  EXPECT_NE(errors.find("Vorlane deleted run0/model.sh"), std::string::npos);
  EXPECT_NE(errors.find("Vorlane deleted run0/\"" + odd + "\""), std::string::npos);
  EXPECT_NE(errors.find("Vorlane deleted run0/data.txt"), std::string::npos);
  EXPECT_EQ(errors.find("run1"), std::string::npos);
}

}  // namespace
