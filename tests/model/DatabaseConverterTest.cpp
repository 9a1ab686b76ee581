// The database converters: conversion-line grammar, the chain read from the
// conversion section, the command lines of the NetCDF tools and the text
// conversion program.
#include <gtest/gtest.h>

#include <string>

#include "InputFolderTest.h"
#include "core/DatabaseABC.h"
#include "model/AccessConverter.h"
#include "model/NetCDFConverter.h"
#include "run/EntryPoints.h"

namespace {

using vortest::InputFolderTest;
using vortest::kBodyDone;

TEST(DatabaseTextFile, NameUpToTheLastDot) {
  const struct {
    const char* database;
    const char* text;
  } cases[] = {{"flow.mdb", "flow.txt"},
               {"run/data.nc", "run/data.txt"},
               {"model.b.nc", "model.b.txt"},
               {"plain", "plain.txt"}};
  for (const auto& c : cases) EXPECT_EQ(DbaseTextFileName(c.database), c.text) << c.database;
}

TEST(NetCDFConverter, LineGrammarAndCommands) {
  NetCDFConverter write;
  EXPECT_TRUE(write.IsEmpty());
  write.Initialize(" aq.nc\tWrite K 3 KKK");
  EXPECT_FALSE(write.IsEmpty());
  EXPECT_STREQ(write.GetWriteName(), "KKK");
  EXPECT_STREQ(write.GetReadName(), "");
  // Every word from the input file is one shell word, whatever it holds.
  EXPECT_EQ(write.WriteCommand("2.5"), "echo '2.5' | text2nc 'aq.nc' 'K[3]'");

  NetCDFConverter read;
  read.Initialize("it's.nc Read H 2 heads");
  EXPECT_STREQ(read.GetReadName(), "heads");
  EXPECT_STREQ(read.GetWriteName(), "");
  EXPECT_EQ(read.ReadCommand(), "nc2text 'it'\\''s.nc' 'H[2]' > 'it'\\''s.txt'");
  // A read converter takes no value; neither does a write converter of
  // another name.
  EXPECT_FALSE(read.WriteParameter("heads", "1"));
  EXPECT_FALSE(write.WriteParameter("KK", "1"));

  // "Writes" is stored, with its name, but writing needs exactly "Write".
  NetCDFConverter writes;
  writes.Initialize("aq.nc Writes S 1 SSS");
  EXPECT_STREQ(writes.GetOperation(), "Writes");
  EXPECT_STREQ(writes.GetWriteName(), "SSS");
  EXPECT_FALSE(writes.WriteParameter("SSS", "1"));

  // Another operation keeps no name; a short line leaves the rest empty.
  NetCDFConverter other;
  other.Initialize("aq.nc Copy H 2 heads");
  EXPECT_STREQ(other.GetWriteName(), "");
  EXPECT_STREQ(other.GetReadName(), "");
  other.Initialize("aq.nc");
  EXPECT_STREQ(other.GetOperation(), "");
}

TEST(AccessConverter, LineGrammarAndConnection) {
  AccessConverter access;
  access.Initialize("flow.mdb Read tbl col key val heads");
  EXPECT_STREQ(access.GetDatabaseFile(), "flow.mdb");
  const char* locators[] = {"tbl", "col", "key", "val"};
  for (int i = 0; i < 4; i++) EXPECT_STREQ(access.GetLocator(i), locators[i]);
  EXPECT_STREQ(access.GetReadName(), "heads");
  access.Convert();
  EXPECT_STREQ(access.GetConnectionString(),
               "Provider=Microsoft.ACE.OLEDB.12.0;Data Source=flow.mdb");

  AccessConverter write;
  write.Initialize("flow.mdb Write tbl col key val KKK");
  EXPECT_TRUE(write.WriteParameter("KKK", "2.5"));
  EXPECT_FALSE(write.WriteParameter("SSS", "2.5"));
}

class ConverterSectionTest : public InputFolderTest {};

TEST_F(ConverterSectionTest, ChainOfOneKindWithWarningsForTheOthers) {
  Write("vorIn.txt",
        "BeginTypeConversion\nNetCDF a.nc Write K 1 KKK\n# comment\nNetCDF b.nc Write S 2 SSS\n"
        "NetCDF a.nc Read H 3 heads\nEndTypeConversion\n");
  EXPECT_EQ(Run([this] {
              AccessConverter access;
              EXPECT_FALSE(access.ReadFromFile());
              EXPECT_EQ(vortest::Count(TakeErrors(), "Unsupported database type"), 3);
              NetCDFConverter* head = new NetCDFConverter();
              EXPECT_TRUE(head->ReadFromFile());
              EXPECT_EQ(gNumErrors, 0);
              int n = 0;
              for (DatabaseABC* db = head; db != nullptr; db = db->GetNext()) n++;
              EXPECT_EQ(n, 3);
              auto* third = static_cast<NetCDFConverter*>(head->GetNext()->GetNext());
              EXPECT_STREQ(third->GetReadName(), "heads");
              // A write converter removes no text export.
              Write("b.txt", "kept");
              head->GetNext()->DeleteASCIIFile();
              EXPECT_EQ(Read("b.txt"), "kept");
              Write("a.txt", "old");
              third->DeleteASCIIFile();
              EXPECT_FALSE(std::filesystem::exists(dir / "a.txt"));
              delete head;
            }),
            kBodyDone);
}

TEST_F(ConverterSectionTest, NoSectionAndAMissingEnd) {
  Write("vorIn.txt", "ModelExecutable x\n");
  EXPECT_EQ(Run([] {
              NetCDFConverter converter;
              EXPECT_FALSE(converter.ReadFromFile());
            }),
            kBodyDone);
  Write("vorIn.txt", "BeginTypeConversion\nNetCDF a.nc Write K 1 KKK\n");
  EXPECT_EQ(Run([] {
              NetCDFConverter converter;
              converter.ReadFromFile();
            }),
            1);
  EXPECT_NE(Read("VorErrors0.txt").find("Missing token EndTypeConversion in file vorIn.txt"),
            std::string::npos);
}

TEST_F(ConverterSectionTest, TextConversionRunsAndEndsOnBrokenSections) {
  // Access lines (by their first six characters) are converted, others passed
  // over; the connection layer changes nothing, so the run just ends.
  for (const char* section : {"AccessDB flow.mdb Write t c k v KKK\nNetCDF a.nc Read H 1 h\n", "",
                              "NetCDF a.nc Read H 1 h\n"}) {
    Write("vorIn.txt", std::string("BeginTypeConversion\n") + section + "EndTypeConversion\n");
    EXPECT_EQ(Run([] { ConvertToASCII(); }), kBodyDone) << section;
  }
  Write("vorIn.txt", "BeginTypeConversion\nAccess flow.mdb Read t c k v h\n");
  EXPECT_EQ(Run([] { ConvertToASCII(); }), 1);
  EXPECT_NE(Read("VorErrors0.txt").find("Missing token EndTypeConversion"), std::string::npos);
  std::filesystem::remove(dir / "vorIn.txt");
  EXPECT_EQ(Run([] { ConvertToASCII(); }), 1);
  EXPECT_NE(Read("VorErrors0.txt").find("ConvertToASCII()"), std::string::npos);
}

}  // namespace
