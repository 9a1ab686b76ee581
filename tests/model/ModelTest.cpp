// Construction of the model: keywords, run folder, model command, scripts,
// extra files and folders, and the release of what it copied.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "IsolatedRun.h"
#include "app/Registration.h"
#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/ProgramType.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "model/FileList.h"
#include "model/Model.h"
#include "model/ModelCommand.h"
#include "parameters/FilePair.h"
#include "parameters/ParameterGroup.h"

namespace {

using vortest::IsolatedRun;
using vortest::kBodyDone;
namespace fs = std::filesystem;

// Each observation takes column 2 of its own line of out.txt, with weight 0.5. The last word is
// the group: obs1 and obs3 share A, obs2 is alone in B, so a result per group differs from a
// result per observation.
const char* kObs =
    "BeginObservations\n"
    "obs1 10 0.5 out.txt ; VOR_NULL 0 2 ' ' no A\n"
    "obs2 20 0.5 out.txt ; VOR_NULL 1 2 ' ' no B\n"
    "obs3 30 0.5 out.txt ; VOR_NULL 2 2 ' ' no A\n"
    "EndObservations\n";

// Build and Evaluate construct the model inside Run, and what it did comes back through files:
// facts.txt for its state, child.out for its messages, VorErrors0.txt for the error report. The
// checks after Run read those files, because the child's variables do not reach the test.
class ModelTest : public IsolatedRun {
 protected:
  void SetUp() override {
    IsolatedRun::SetUp();
    RegisterBuiltIns();
    // alpha stands on both lines and beta on one, so the generated in.txt shows that repeated
    // names and two names on a line are replaced.
    Write("in.tpl", "a = alpha\nb = alpha beta\n");
    WriteExe("model.sh", "echo VOR_ObjFuncVal 1.0\n");
  }

  void WriteExe(const std::string& name, const std::string& body) const {
    fs::path p = dir / name;
    // Lets a name carry folders, such as "bin/model.sh"; a bare name under dir finds its folder
    // already there.
    if (p.has_parent_path()) fs::create_directories(p.parent_path());
    Write(name, "#!/bin/sh\n" + body);
    chmod(p.c_str(), 0755);
  }

  // A complete input file; extra lines go after the model keywords.
  static std::string Input(const std::string& extra, const std::string& objective = "user",
                           const std::string& exe = "./model.sh") {
    // There is no observation section here, which suits the default user objective. Tests of the
    // other objectives pass kObs as extra.
    return "ProgramType levenberg-marquardt\n"
           "ObjectiveFunction " +
           objective + "\nModelExecutable " + exe +
           "\nBeginFilePairs\nin.tpl ; in.txt\nEndFilePairs\n" + extra +
           "\nBeginParams\nalpha 1.5 0 10 none none none\nbeta 2 0 10 none none none\n"
           "EndParams\n";
  }

  // Builds the model in a child, runs extra on it, writes its state to
  // facts.txt and deletes it; returns the child's status.
  int Build(const std::string& input, const std::function<void(Model*)>& extra = nullptr) {
    Write("vorIn.txt", input);
    return Run([&] {
      // The folder name and the input file are set before the constructor runs, since construction
      // parses the input and may replace the folder name: with ModelSubdir mod it becomes mod0.
      std::snprintf(GetExeDirName(), TEXT_SIZE, "%s", ".");
      InitDataLine("vorIn.txt");
      Model* model = new Model();
      FILE* f = std::fopen("facts.txt", "w");
      std::fprintf(f, "id=%d\nobjstr=%s\nprec=%d\ntele=%d\ndiskless=%d\nboxcox=%d\nlambda=%g\n",
                   model->GetObjFuncId(), model->GetObjFuncStr(), model->GetNumDigitsOfPrecision(),
                   model->GetTelescopingStrategy(), model->IsDiskless(), model->IsBoxCoxOn(),
                   model->GetBoxCoxLambda());
      std::fprintf(f, "obs=%d\nmulti=%d\nwarm=%d\ncaching=%d\npreserve=%d\npreservecmd=%s\n",
                   model->GetObsGroupPtr() != nullptr, model->IsMultiObjProblem(),
                   model->CheckWarmStart(), model->IsCaching(), model->IsPreserveModelOutput(),
                   model->GetPreserveCmd());
      std::fprintf(f, "cmd=%s\nsavecmd=%s\ndir=%s\nexedir=%s\n", model->GetModelStr(),
                   model->GetSaveCmd(), model->GetDirBaseName(), GetExeDirName());
      // Names are joined with a bar after each one, so a name with blanks in it can still be told
      // from two names.
      std::string files;
      for (FileList* node = model->GetFileListPtr(); node != nullptr; node = node->GetNext()) {
        files += std::string(node->GetName()) + "|";
      }
      std::string inputs;
      for (FilePair* p = model->GetFilePairsPtr(); p != nullptr; p = p->GetNext()) {
        inputs += std::string(p->GetModelInputFileName()) + "|";
      }
      std::fprintf(f, "files=%s\ninputs=%s\n", files.c_str(), inputs.c_str());
      std::fclose(f);
      // Called after facts.txt is closed and before the release: it cannot change the recorded
      // facts, and it still sees the files that the model copied into its run folder.
      if (extra) extra(model);
      // The release removes the copied files, so checks made after Build see the folder as it is
      // left behind.
      delete model;
      ReportErrors();
    });
  }

  // Builds the model in a child under the given program type and runs body
  // on it; body writes what it saw into facts.txt (key=value lines).
  int Evaluate(const std::string& input, int programType,
               const std::function<void(Model*, FILE*)>& body) {
    Write("vorIn.txt", input);
    return Run([&] {
      std::snprintf(GetExeDirName(), TEXT_SIZE, "%s", ".");
      // Set before the model exists, so that construction and the runs both see it. Unlike in
      // Build, facts.txt stays open while the body runs, and only the body writes to it.
      SetProgramType(programType);
      InitDataLine("vorIn.txt");
      Model* model = new Model();
      FILE* f = std::fopen("facts.txt", "w");
      body(model, f);
      std::fclose(f);
      delete model;
      ReportErrors();
    });
  }

  // Splits each line at its first equals sign, so a value may hold further ones. Lines without the
  // sign are skipped, and a repeated key keeps its last value. Asking the returned map for a
  // missing key gives an empty string, which then fails a comparison with any other text.
  std::map<std::string, std::string> Facts() const {
    std::map<std::string, std::string> facts;
    std::istringstream in(Read("facts.txt"));
    std::string line;
    while (std::getline(in, line)) {
      size_t eq = line.find('=');
      if (eq != std::string::npos) facts[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return facts;
  }

  ::testing::AssertionResult Logged(const std::string& text) const {
    // Searches the whole output of the child and puts all of it in the failure text, since a
    // message may be missing because another error came first.
    const std::string out = Read("child.out");
    if (out.find(text) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not in the child's output: " << text << "\n" << out;
  }
};

TEST_F(ModelTest, KeywordValues) {
  // The precision cases mark the limits: 32 is kept, while 0 and 33 fall back to 6 with a warning.
  // A yes/no word is taken by its beginning and without regard to case, so yesplease switches on
  // but y is refused. The hyphen counts in a strategy name: convex-power gives 5, convexpower
  // gives 0.
  const struct {
    std::string extra;
    std::string key;
    std::string value;
    std::string warning;  // expected in the error report, or ""
  } cases[] = {
      {"", "prec", "6", ""},
      {"NumDigitsOfPrecision 32", "prec", "32", ""},
      {"NumDigitsOfPrecision 0", "prec", "6",
       "Invalid precision setting - defaulting to 6 digits."},
      {"NumDigitsOfPrecision 33", "prec", "6",
       "Invalid precision setting - defaulting to 6 digits."},
      {"TelescopingStrategy Convex", "tele", "4", ""},
      {"TelescopingStrategy convexpower", "tele", "0", ""},
      {"TelescopingStrategy delayed-concave", "tele", "1", ""},
      {"TelescopingStrategy convex-power", "tele", "5", ""},
      {"DisklessModel Yes", "diskless", "1", ""},
      {"DisklessModel yesplease", "diskless", "1", ""},
      {"DisklessModel y", "diskless", "0", "DisklessModel: |y| is not one of yes, no; using no"},
      {"BoxCoxTransformation 0.5", "lambda", "0.5", ""},
      {"BoxCoxTransformation extract", "lambda", "1",
       "Unable to extract Box-Cox transformation value. Defaulting to 1.00."},
      {"#BoxCoxTransformation 0.5", "boxcox", "0", ""},
      {"VorlaneCaching yes", "caching", "1", ""},
      {"PreserveModelOutput YES", "preserve", "1", ""},
      {"PreserveModelOutput no", "preserve", "0", ""},
  };
  for (const auto& c : cases) {
    // Even the cases with a warning must reach the end of the body: a bad value here is replaced
    // by a default and does not stop the program.
    ASSERT_EQ(Build(Input(c.extra)), kBodyDone) << c.extra << "\n" << Read("child.out");
    EXPECT_EQ(Facts()[c.key], c.value) << c.extra;
    const std::string errors = Read("VorErrors0.txt");
    // Without an expected warning the report must count 0 errors, so a warning that nobody asked
    // for fails the case too.
    if (c.warning.empty())
      EXPECT_NE(errors.find("A total of 0 errors"), std::string::npos) << c.extra << errors;
    else
      EXPECT_NE(errors.find(c.warning), std::string::npos) << c.extra << errors;
  }
}

TEST_F(ModelTest, BoxCoxLambdaFromAnEarlierReportAndWarmStart) {
  // The word extract takes lambda from this report. Without such a file the same keyword falls
  // back to 1 with a warning, as the keyword cases show, so 0.25 can only come from here.
  Write("VorOutput0.txt",
        "Statistics\n\nEstimated Optimal Box-Cox Transformation\nLambda : 0.250000\n");
  ASSERT_EQ(Build(Input("BoxCoxTransformation extract\nVorlaneWarmStart yes")), kBodyDone)
      << Read("child.out");
  EXPECT_EQ(Facts()["boxcox"], "1");
  EXPECT_EQ(Facts()["lambda"], "0.25");
  EXPECT_EQ(Facts()["warm"], "1");
  // What the warm start then does is the program's to say.
  EXPECT_TRUE(Logged("Warm Start has been activated\n"));
}

TEST_F(ModelTest, ObjectiveKinds) {
  // "user" is tested first; a word naming no kind keeps the least squares.
  ASSERT_EQ(Build(Input("", "my_user_wsse")), kBodyDone) << Read("child.out");
  // The word holds both user and wsse. Kind 2 with no observation group shows that user won, so no
  // observation section was needed.
  EXPECT_EQ(Facts()["id"], "2");
  EXPECT_EQ(Facts()["objstr"], "USER");
  EXPECT_EQ(Facts()["obs"], "0");
  EXPECT_EQ(Facts()["multi"], "0");

  Write("out.txt", "1\n2\n3\n");
  ASSERT_EQ(Build(Input(kObs, "chi2")), kBodyDone) << Read("child.out");
  // chi2 names no kind and gives the same id and name as least squares.
  EXPECT_EQ(Facts()["id"], "0");
  EXPECT_EQ(Facts()["objstr"], "WSSE");
  EXPECT_EQ(Facts()["obs"], "1");
  EXPECT_EQ(Facts()["multi"], "1");  // groups A and B

  // The observations are the same as before, with groups A and B, yet the problem is no longer
  // multi-objective: two groups alone do not make it so.
  ASSERT_EQ(Build(Input(kObs, "SAWE")), kBodyDone) << Read("child.out");
  EXPECT_EQ(Facts()["id"], "1");
  EXPECT_EQ(Facts()["obs"], "1");
  EXPECT_EQ(Facts()["multi"], "0");
}

TEST_F(ModelTest, ConstructionErrorsAreFatal) {
  // The run folder name is the given name plus 0. A plain file already holding the name plainfile0
  // makes creating that folder fail.
  Write("plainfile0", "");
  // Most cases add one bad entry to a complete input. Those written out by hand leave a section or
  // its end mark out, which Input cannot do because it always supplies them.
  const struct {
    std::string input;
    std::string message;
  } cases[] = {
      {"ObjectiveFunction user\nModelSubdir mod\nModelExecutable ./model.sh\n",
       "Missing token BeginFilePairs in file vorIn.txt"},
      {"ModelExecutable ./model.sh\nBeginFilePairs\nin.tpl ; in.txt\n",
       "Missing token EndFilePairs in file vorIn.txt"},
      {"BeginFilePairs\nin.tpl ; in.txt\nEndFilePairs\n",
       "Missing token ModelExecutable in file vorIn.txt"},
      {"ModelExecutable\nBeginFilePairs\nin.tpl ; in.txt\nEndFilePairs\n",
       "Model() : Unexpected end of input"},
      {Input("NumDigitsOfPrecision many"), "NumDigitsOfPrecision: |many| is not a number"},
      {Input("BoxCoxTransformation abc"),
       "BoxCoxTransformation: |abc| is neither a number nor extract"},
      {Input("ModelSubdir   "), "Bad ModelSubdir"},
      {Input("ModelSubdir sub/dir"), "Bad ModelSubdir |sub/dir|"},
      {Input("ModelSubdir plainfile"), "Unable to create the run folder |plainfile0|"},
      {Input("", "user", "./nothere.sh"), "Model executable (|./nothere.sh|) not found"},
      {Input("PreserveBestModel save me.sh"),
       "File for saving best solution (|save me.sh|) not found"},
      {Input("PreserveModelOutput Keep.sh"),
       "File for preserving model output (|Keep.sh|) not found"},
      {Input("BeginExtraFiles\nx.txt\n"), "Missing token EndExtraFiles in file vorIn.txt"},
      {Input("BeginExtraDirs\nd\n"), "Missing token EndExtraDirs in file vorIn.txt"},
      {Input("BeginExtraDirs\nd\nEndExtraDirs now\n"),
       "GetNxtDataLine(): vorIn.txt file input ended unexpectedly"},
      {"ModelExecutable ./model.sh\nBeginFilePairs\nnone.tpl ; in.txt\nEndFilePairs\n",
       "FilePipe::CTOR(): couldn't open |none.tpl|"},
      {Input("BeginParameterCorrection\nExecutable no such.sh\nEndParameterCorrection"),
       "Parameter correction executable (|no such.sh|) not found"},
      // Parts that this build does not hold are refused, never ignored.
      {Input("SuperMUSE yes"), "Missing token BeginSuperMUSE in file VorIn.txt"},
      {Input("SuperMUSE yes\nBeginSuperMUSE\nEndSuperMUSE"),
       "Couldn't open SuperMUSE environment variable file"},
      {Input("SurrogateApproach yes"), "Missing token BeginSurrogateModels in file vorIn.txt"},
      {Input("BeginTypeConversion\nNetCDF a.nc Read v 1 x"),
       "Missing token EndTypeConversion in file vorIn.txt"},
      // The constrained objectives need their own sections.
      {Input("", "GCOP"), "Missing token BeginResponseVars in file vorIn.txt"},
      {Input("", "pato"), "Missing token BeginPumpAndTreat in file vorIn.txt"},
  };
  Write("out.txt", "1\n2\n3\n");
  for (const auto& c : cases) {
    // Status 1 is the fatal exit and differs from the end of the body. It does not say which error
    // occurred, so the message is checked as well; otherwise a case could pass by failing for
    // another reason.
    EXPECT_EQ(Build(c.input), 1) << c.input;
    EXPECT_TRUE(Logged(c.message)) << c.input;
  }
  // The first case fails before any folder is made.
  EXPECT_FALSE(Exists("mod0"));
}

TEST_F(ModelTest, SeparatorWarningIsNotFatal) {
  Write("vorIn.txt", "");
  std::string input = Input("");
  // The 15 characters are the whole pair, 6 for each file name and 3 for the separator with its
  // blanks. Only the semicolon goes, so both names stay on the line.
  input.replace(input.find("in.tpl ; in.txt"), 15, "in.tpl in.txt");
  // The whole line becomes the template name, which does not exist.
  EXPECT_EQ(Build(input), 1);
  // Both messages must appear: the warning lets construction go on, and the missing template is
  // what ends it.
  EXPECT_TRUE(Logged("Model::CTOR(): missing separator (;) in file pair."));
  EXPECT_TRUE(Logged("FilePipe::CTOR(): couldn't open |in.tpl in.txt|"));
}

TEST_F(ModelTest, RunFolderNames) {
  // A quoted name loses its quotes; blanks and shell characters are kept as
  // part of the name.
  const std::string odd = "my dir;touch PWNED $(x) 'q'";
  int rc = Build(Input("ModelSubdir \"" + odd + "\""), [&](Model*) {
    // The program is copied in, and removed again at the release.
    EXPECT_TRUE(fs::exists(odd + "0/model.sh"));
  });
  ASSERT_EQ(rc, kBodyDone) << Read("child.out");
  EXPECT_EQ(Facts()["dir"], odd);
  // The 0 is added to the run folder, while the base name reported as dir stays as given.
  EXPECT_EQ(Facts()["exedir"], odd + "0");
  EXPECT_EQ(Facts()["inputs"], odd + "0/in.txt|");
  // Construction alone writes the input file, with 0.00 for each parameter and not the starting
  // values 1.5 and 2. The file is still there after the release, unlike the program copy.
  EXPECT_EQ(Read(odd + "0/in.txt"), "a = 0.00\nb = 0.00 0.00\n");
  EXPECT_FALSE(Exists(odd + "0/model.sh"));
  EXPECT_FALSE(Exists("PWNED"));

  // A name beginning with "." means no run folder.
  ASSERT_EQ(Build(Input("ModelSubDir ./work")), kBodyDone) << Read("child.out");
  // The name is kept as it is, without the added 0, and the input file name gets no folder in
  // front. That is how the model is seen to work in the current folder.
  EXPECT_EQ(Facts()["exedir"], "./work");
  EXPECT_EQ(Facts()["inputs"], "in.txt|");
  EXPECT_FALSE(Exists("work"));
  EXPECT_FALSE(Exists("./work0"));
  EXPECT_EQ(Read("in.txt"), "a = 0.00\nb = 0.00 0.00\n");
}

TEST_F(ModelTest, ModelCommandRunsTheProgramByItsOwnNameInTheRunFolder) {
  // Blank, quotes and a dollar sign in one name: each would change the command if it were not
  // quoted. The folder has a blank too, but does not appear in the command.
  const std::string prog = "bin dir/my 'model' $x.sh";
  // pwd makes the program report where it ran, which the redirected output then shows.
  WriteExe(prog, "pwd\necho VOR_ObjFuncVal 1.0\n");
  const std::string out = "out $(y) 'z';.txt";
  const std::string input = Input("ModelSubdir mod\nModelOutputRedirectionFile " + out +
                                      "\nBeginExtraFiles\nin.tpl\nEndExtraFiles",
                                  "user", prog);
  std::string cwdAfter;
  int rc = Build(input, [&](Model* model) {
    // The command names the program with a leading ./ and the output file without a folder, so
    // both depend on the current folder being the run folder at this point.
    ASSERT_TRUE(EnterRunFolder(GetExeDirName()));
    RunShellCommand(model->GetModelStr());
    LeaveRunFolder();
    // The relative name is deliberate: the file lands in the test folder only if LeaveRunFolder
    // went back there, and its text then confirms the path.
    FILE* f = std::fopen("cwd.txt", "w");
    std::fputs(fs::current_path().c_str(), f);
    std::fclose(f);
  });
  ASSERT_EQ(rc, kBodyDone) << Read("child.out");
  auto facts = Facts();
  // A single quote inside the name is written by closing the quoted part, adding an escaped quote
  // and opening it again. Everything else, $x and $(y) included, stays literal between single
  // quotes.
  EXPECT_EQ(facts["cmd"], "'./my '\\''model'\\'' $x.sh' > 'out $(y) '\\''z'\\'';.txt' 2>&1");
  // The program is listed by its file part alone, since the copy in the run folder has no bin dir
  // above it. Extra files follow it.
  EXPECT_EQ(facts["files"], "Vorlane|my 'model' $x.sh|in.tpl|");
  // The program ran in the run folder and wrote the redirection file there.
  EXPECT_EQ(Read("mod0/" + out), fs::canonical(dir / "mod0").string() + "\nVOR_ObjFuncVal 1.0\n");
  // current_path returns the path with links resolved, so the expected path goes through canonical
  // to match even where the temporary folder is reached by a link.
  EXPECT_EQ(Read("cwd.txt"), fs::canonical(dir).string());
  // The release removed the copies and nothing else.
  EXPECT_FALSE(Exists("mod0/my 'model' $x.sh"));
  EXPECT_FALSE(Exists("mod0/in.tpl"));
  EXPECT_TRUE(Exists("mod0/in.txt"));
  // The list of copies holds bare names, and in.tpl is also the name of an original. Removal in
  // the wrong folder would delete that original, so both originals are checked.
  EXPECT_TRUE(Exists(prog));
  EXPECT_TRUE(Exists("in.tpl"));
}

TEST_F(ModelTest, ModelCommandWithoutRunFolder) {
  // A bare name gets ./ in front, because a shell looks up a name without a slash in PATH and not
  // in the current folder. Quotes around the name are dropped, and an absolute path is left alone.
  const struct {
    std::string exe;
    std::string cmd;
  } cases[] = {
      {"./model.sh", "'./model.sh' > 'VorExeOut.txt' 2>&1"},
      {"model.sh", "'./model.sh' > 'VorExeOut.txt' 2>&1"},
      {"\"model.sh\"", "'./model.sh' > 'VorExeOut.txt' 2>&1"},
      {(fs::canonical(dir) / "model.sh").string(),
       "'" + (fs::canonical(dir) / "model.sh").string() + "' > 'VorExeOut.txt' 2>&1"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Build(Input("", "user", c.exe),
                    [](Model* model) { RunShellCommand(model->GetModelStr()); }),
              kBodyDone)
        << c.exe << Read("child.out");
    EXPECT_EQ(Facts()["cmd"], c.cmd);
    EXPECT_EQ(Read("VorExeOut.txt"), "VOR_ObjFuncVal 1.0\n") << c.exe;
    // Removes the output so that the next case cannot pass on the text left by this one.
    std::remove((dir / "VorExeOut.txt").c_str());
  }
}

TEST_F(ModelTest, ExtraFilesAndFoldersAreCopiedAndOnlyTheFileCopiesRemoved) {
  // Lies beside the test folder, to be named with ../ in the input. The test folder's own name is
  // part of the file name, which keeps tests in other folders from sharing it.
  fs::path outside = dir.parent_path() / (dir.filename().string() + "-outside.dat");
  Write("../" + outside.filename().string(), "outside");
  fs::path absolute = dir / "abs data" / "table 1.dat";
  fs::create_directories(absolute.parent_path());
  Write("abs data/table 1.dat", "absolute");
  fs::create_directories(dir / "data dir/sub");
  Write("data dir/sub/deep.txt", "deep");
  Write("data dir/top.txt", "top");
  // Covers three forms of path: an absolute file with blanks, a file above the working folder, and
  // a folder with a trailing slash.
  const std::string input = Input("ModelSubdir mod\nBeginExtraFiles\n" + absolute.string() +
                                  "\n../" + outside.filename().string() +
                                  "\nEndExtraFiles\nBeginExtraDirs\ndata dir/\nEndExtraDirs");
  int rc = Build(input, [&](Model*) {
    // Copied in under their file parts before the release.
    EXPECT_TRUE(fs::exists("mod0/table 1.dat"));
    EXPECT_TRUE(fs::exists("mod0/" + outside.filename().string()));
    // The folder keeps its name and its inner structure, while a single file loses the path in
    // front of it.
    EXPECT_TRUE(fs::exists("mod0/data dir/sub/deep.txt"));
  });
  ASSERT_EQ(rc, kBodyDone) << Read("child.out");
  EXPECT_FALSE(Exists("mod0/table 1.dat"));
  EXPECT_FALSE(Exists("mod0/" + outside.filename().string()));
  // The copied folder stays after the release; only the files listed as extra files are taken
  // away.
  EXPECT_TRUE(Exists("mod0/data dir/top.txt"));
  EXPECT_EQ(Read("abs data/table 1.dat"), "absolute");
  EXPECT_EQ(Read("../" + outside.filename().string()), "outside");
  EXPECT_EQ(Read("data dir/top.txt"), "top");
  // This file is outside dir, so the test removes it itself.
  fs::remove(outside);
}

TEST_F(ModelTest, SaveBestRunsInTheRunFolderOfTheGivenProcess) {
  // The script prints its folder, and the save command sends that to a file in the same folder, so
  // each result tells both where the script ran and where it wrote.
  WriteExe("scripts/save it.sh", "pwd\n");
  int rc = Build(Input("ModelSubdir mod\nPreserveBestModel scripts/save it.sh"), [](Model* model) {
    model->SaveBest(0);
    // The save command runs ./save it.sh from inside the run folder, so a copy has to be there.
    // The test sets up mod5 by hand because this process has mod0 as its own folder.
    fs::create_directories("mod5");
    fs::copy_file("scripts/save it.sh", "mod5/save it.sh");
    model->SaveBest(5);
    FILE* f = std::fopen("cwd.txt", "w");
    std::fputs(fs::current_path().c_str(), f);
    std::fclose(f);
  });
  ASSERT_EQ(rc, kBodyDone) << Read("child.out");
  // With a run folder the script is called by its file part, as a copy is used.
  EXPECT_EQ(Facts()["savecmd"], "'./save it.sh' > VorSaveOut.txt 2>&1");
  EXPECT_EQ(Read("mod0/VorSaveOut.txt"), fs::canonical(dir / "mod0").string() + "\n");
  EXPECT_EQ(Read("mod5/VorSaveOut.txt"), fs::canonical(dir / "mod5").string() + "\n");
  EXPECT_EQ(Read("cwd.txt"), fs::canonical(dir).string());

  // Without a run folder the script runs in the working folder.
  rc = Build(Input("PreserveBestModel scripts/save it.sh"),
             [](Model* model) { model->SaveBest(3); });
  // The process number 3 has no effect here: without a run folder there is no numbered folder to
  // enter, and the command keeps the script's own path, as the next check shows.
  ASSERT_EQ(rc, kBodyDone) << Read("child.out");
  EXPECT_EQ(Facts()["savecmd"], "'scripts/save it.sh' > VorSaveOut.txt 2>&1");
  EXPECT_EQ(Read("VorSaveOut.txt"), fs::canonical(dir).string() + "\n");

  // An empty quoted name is no run folder either.
  fs::remove(dir / "VorSaveOut.txt");
  rc = Build(Input("ModelSubdir \"\"\nPreserveBestModel scripts/save it.sh"),
             [](Model* model) { model->SaveBest(0); });
  ASSERT_EQ(rc, kBodyDone) << Read("child.out");
  EXPECT_EQ(Facts()["dir"], "");
  EXPECT_EQ(Read("VorSaveOut.txt"), fs::canonical(dir).string() + "\n");
}

TEST_F(ModelTest, PreserveModelCopiesTheRunOrCallsTheScript) {
  WriteExe("bin/model.sh", "echo VOR_ObjFuncVal 1.0\n");
  Write("extra.txt", "x");
  int rc = Build(Input("ModelSubdir mod\nPreserveModelOutput yes\nBeginExtraFiles\nextra.txt\n"
                       "EndExtraFiles",
                       "user", "bin/model.sh"),
                 [](Model* model) {
                   // PreserveModel is called from inside the run folder, as its results are
                   // expected under mod0.
                   ASSERT_TRUE(EnterRunFolder(GetExeDirName()));
                   model->PreserveModel(0, 1, 7, "best");
                   LeaveRunFolder();
                 });
  ASSERT_EQ(rc, kBodyDone) << Read("child.out");
  // The third argument, 7, names the folder run7. The generated input is kept there, but the
  // program and the extra file are not, being copies whose originals still exist.
  EXPECT_TRUE(Exists("mod0/run7/in.txt"));
  EXPECT_FALSE(Exists("mod0/run7/model.sh"));
  EXPECT_FALSE(Exists("mod0/run7/extra.txt"));

  // The script prints its arguments, which shows their order and that each of the four numbers and
  // words arrives.
  WriteExe("keep it.sh", "echo \"$@\"\n");
  rc = Build(Input("ModelSubdir mod\nPreserveModelOutput keep it.sh"), [](Model* model) {
    ASSERT_TRUE(EnterRunFolder(GetExeDirName()));
    model->PreserveModel(1, 2, 3, "non-behavioral");
    LeaveRunFolder();
  });
  ASSERT_EQ(rc, kBodyDone) << Read("child.out");
  EXPECT_EQ(Facts()["preservecmd"], "'./keep it.sh'");
  EXPECT_EQ(Read("mod0/VorPreserveModelOut.txt"), "1 2 3 non-behavioral\n");
}

// Numbers as the tests print them, so that "inf" or rounding shows.
std::string Num(double v) {
  // 17 significant digits are enough to tell any two doubles apart, and the longest such text fits
  // easily in 64 characters.
  char text[64];
  std::snprintf(text, sizeof(text), "%.17g", v);
  return text;
}

TEST_F(ModelTest, StopFileLeavesCounterFilesAndRecordAsTheyAre) {
  int rc = Evaluate(Input(""), 10, [](Model* model, FILE* f) {
    const double first = model->Execute();
    std::fprintf(f, "first=%s\n", Num(first).c_str());
    // An empty file is enough to stop the next run. It is made after the first run, so that there
    // is a finished result which must stay untouched.
    std::fclose(std::fopen("VorQuit.txt", "w"));
    // A new alpha makes a wrongly written in.txt visible: it would hold 3 in place of 1.5.
    model->GetParamGroupPtr()->GetParamPtr(0)->SetEstVal(3.0);
    std::fprintf(f, "stopped=%s\n", Num(model->Execute()).c_str());
    std::fprintf(f, "again=%s\n", Num(model->Execute(1.0)).c_str());
    std::fprintf(f, "counter=%d\nvalue=%s\n", model->GetCounter(),
                 Num(model->GetObjFuncVal()).c_str());
  });
  ASSERT_EQ(rc, kBodyDone) << Read("child.out");
  auto facts = Facts();
  EXPECT_EQ(facts["first"], "1");
  EXPECT_EQ(facts["stopped"], "1.7976931348623157e+308");
  // The penalty of 1.0 leaves the value as it is: a stopped run gives the largest finite double in
  // both forms of Execute, and neither call raises the counter.
  EXPECT_EQ(facts["again"], "1.7976931348623157e+308");
  EXPECT_EQ(facts["counter"], "1");
  // The current objective is the stopped one, not the first run's, which
  // belongs to other parameters.
  EXPECT_EQ(facts["value"], "1.7976931348623157e+308");
  EXPECT_EQ(Read("in.txt"), "a = 1.500000E+00\nb = 1.500000E+00 2.000000E+00\n");
  EXPECT_EQ(Read("VorModel0.txt"),
            "Run   obj.function   alpha         beta          \n"
            "1     1.000000E+00  1.500000E+00  2.000000E+00  \n");
  const std::string errors = Read("VorErrors0.txt");
  EXPECT_NE(errors.find("stop file detected, aborting program"), std::string::npos) << errors;
}

TEST_F(ModelTest, PenaltyGrowsWithTheObjective) {
  // The program prints whatever value.txt holds, so the test can change the objective while the
  // parameters stay the same.
  WriteExe("model.sh", "cat value.txt\n");
  int rc = Evaluate(Input(""), 19, [](Model* model, FILE* f) {
    for (const char* v : {"0.5", "10"}) {
      FILE* value = std::fopen("value.txt", "w");
      std::fprintf(value, "VOR_ObjFuncVal %s\n", v);
      std::fclose(value);
      std::fprintf(f, "p%s=%s\n", v, Num(model->Execute(2.0)).c_str());
      std::fprintf(f, "z%s=%s\n", v, Num(model->Execute(0.0)).c_str());
    }
  });
  ASSERT_EQ(rc, kBodyDone) << Read("child.out");
  auto facts = Facts();
  // Here the penalty of 2 is added as it is: 0.5 + 2 = 2.5. At objective 10 it is multiplied by
  // the objective: 10 + 2 * 10 = 30. A penalty of 0 changes neither.
  EXPECT_EQ(facts["p0.5"], "2.5");
  EXPECT_EQ(facts["z0.5"], "0.5");
  EXPECT_EQ(facts["p10"], "30");
  EXPECT_EQ(facts["z10"], "10");
}

TEST_F(ModelTest, VectorFormOfAMultiObjectiveProgramRecordsOneColumnPerGroup) {
  // The values stand in the second column, after an x, because kObs reads column 2.
  WriteExe("model.sh", "printf 'x 1\\nx 2\\nx 3\\n' > out.txt\n");
  // 37 is a multi-objective program type.
  int rc = Evaluate(Input(kObs, "wsse"), 37, [](Model* model, FILE* f) {
    double values[3] = {0.0, 0.0, 0.0};
    model->Execute(values, 2);
    std::fprintf(f, "v0=%s\nv1=%s\nobj=%s\n", Num(values[0]).c_str(), Num(values[1]).c_str(),
                 Num(model->GetObjFuncVal()).c_str());
    // Fewer entries than groups: only those are filled.
    values[1] = -1.0;
    model->Execute(values, 1);
    std::fprintf(f, "w0=%s\nw1=%s\ncounter=%d\n", Num(values[0]).c_str(), Num(values[1]).c_str(),
                 model->GetCounter());
  });
  ASSERT_EQ(rc, kBodyDone) << Read("child.out");
  auto facts = Facts();
  // Group A holds obs1 and obs3, group B obs2.
  EXPECT_EQ(facts["v0"], "202.5");
  EXPECT_EQ(facts["v1"], "81");
  // The single objective is the first group's value and not the sum, which would be 283.5.
  EXPECT_EQ(facts["obj"], "202.5");
  EXPECT_EQ(facts["w0"], "202.5");
  EXPECT_EQ(facts["w1"], "-1");
  EXPECT_EQ(facts["counter"], "2");
  // The second row has both columns although that call asked for one value: the length of the
  // caller's array does not limit the record.
  EXPECT_EQ(Read("VorModel0.txt"),
            "Run   WSSE(A     )  WSSE(B     )  alpha         beta          \n"
            "1     2.025000E+02  8.100000E+01  1.500000E+00  2.000000E+00  \n"
            "2     2.025000E+02  8.100000E+01  1.500000E+00  2.000000E+00  \n");
}

TEST_F(ModelTest, CountersMetricsGatheredTasksAndANewRecord) {
  // Each real start of the program adds a line to runs.txt, so a cache hit is seen as a run that
  // is missing there.
  WriteExe("model.sh", "echo run >> runs.txt\necho VOR_ObjFuncVal 1.0\n");
  fs::create_directories(dir / "Task1");
  // Stands for the output of a task that ran elsewhere. Its 4.5 differs from the 1.0 that the
  // program prints, so the source of the value is clear.
  Write("Task1/VorExeOut.txt", "VOR_ObjFuncVal 4.5\n");
  int rc = Evaluate(Input("VorlaneCaching yes\nTelescopingStrategy linear"), 20,
                    [](Model* model, FILE* f) {
                      model->Execute();
                      model->Execute();  // the same set: a cache hit
                      model->Bookkeep(true);
                      model->WriteMetrics(f);
                      char task[] = "Task1";
                      std::fprintf(f, "task=%s\n", Num(model->GatherTask(task)).c_str());
                      // Gathering counts as an evaluation: two calls of Execute and one task make
                      // 3.
                      std::fprintf(f, "afterTask=%d\n", model->GetCounter());
                      std::fprintf(f, "cwd=%s\n", fs::current_path().c_str());
                      model->SetCounter(0);
                      // This set has not been evaluated before, so the program has to run and the
                      // new record gets a fresh row.
                      model->GetParamGroupPtr()->GetParamPtr(1)->SetEstVal(7.0);
                      model->Execute();
                    });
  ASSERT_EQ(rc, kBodyDone) << Read("child.out");
  const std::string facts = Read("facts.txt");
  // The cache hit is part of the total of 2. These lines have no equals sign, so Facts would skip
  // them and the text is searched as a whole.
  EXPECT_NE(facts.find("Total Evals             : 2\nTelescoping Strategy    : linear\n"
                       "Cache Hits              : 1\n"),
            std::string::npos)
      << facts;
  EXPECT_EQ(Facts()["task"], "4.5");
  EXPECT_EQ(Facts()["afterTask"], "3");
  EXPECT_EQ(Facts()["cwd"], fs::canonical(dir).string());
  // Three calls of Execute but two starts: the second call was answered from the cache, and the
  // gathered task started nothing.
  EXPECT_EQ(Read("runs.txt"), "run\nrun\n");
  // The counter set to 0 starts a new record.
  EXPECT_EQ(Read("VorModel0.txt"),
            "Run   obj.function   alpha         beta          \n"
            "1     1.000000E+00  1.500000E+00  7.000000E+00  \n");
}

TEST_F(ModelTest, CacheMatchesParametersThatAreNotRealByTheirRecordedValue) {
  WriteExe("model.sh", "echo run >> runs.txt\necho VOR_ObjFuncVal 1.0\n");
  Write("in.tpl", "a = alpha\nb = beta\nk = kind\nc = colour\n");
  // Tabs separate the fields of a combinatorial parameter: name, type, starting value, number of
  // choices, then the choices themselves.
  const std::string input = Input(
      "VorlaneCaching yes\nBeginCombinatorialParams\nkind integer\t20\t3\t10\t20\t30\n"
      "colour string\tgreen\t3\tred\tgreen\tblue\nEndCombinatorialParams");
  int rc = Evaluate(input, 19, [](Model* model, FILE* f) {
    ParameterGroup* group = model->GetParamGroupPtr();
    model->Execute();
    model->Execute();
    // The number is the position of a choice, counted from 0, and not the value: 2 selects 30, and
    // 1 below selects 20, the starting value.
    group->GetParamPtr("kind")->SetEstVal(2.0);
    model->Execute();
    group->GetParamPtr("kind")->SetEstVal(1.0);
    model->Execute();
    std::fprintf(f, "hits=%d\n", model->GetNumCacheHits());
  });
  ASSERT_EQ(rc, kBodyDone) << Read("child.out");
  // The second call repeats the first, and the fourth returns to kind 20; both are hits. The
  // third, with kind 30, is the only other real run. Comparing the position 1 with the recorded 20
  // would miss the last hit.
  EXPECT_EQ(Facts()["hits"], "2");
  EXPECT_EQ(Read("runs.txt"), "run\nrun\n");
  const std::string record = Read("VorModel0.txt");
  EXPECT_NE(record.find("kind          colour        \n"), std::string::npos) << record;
  EXPECT_NE(record.find("3     1.000000E+00  1.500000E+00  2.000000E+00  30            green"),
            std::string::npos)
      << record;
}

TEST_F(ModelTest, CacheUsesAnEarlierRunsRecordOnlyWhenTheRunIsResumed) {
  WriteExe("model.sh", "echo run >> runs.txt\necho VOR_ObjFuncVal 1.0\n");
  // The recorded objective 99 differs from the program's 1, so the returned value shows whether it
  // came from the record or from a run.
  const std::string old =
      "Run   obj.function   alpha         beta          \n"
      "1     9.900000E+01  1.500000E+00  2.000000E+00  \n";
  for (const std::string warm : {"no", "yes"}) {
    // Written again for each pass, since a run without warm start may have replaced the record.
    Write("VorModel0.txt", old);
    // Clears the trace of the pass before, so that its absence in the resumed pass proves that the
    // program was not started. On the first pass there is nothing to remove, and the call just
    // fails.
    std::remove((dir / "runs.txt").c_str());
    int rc = Evaluate(Input("VorlaneCaching yes\nVorlaneWarmStart " + warm), 20,
                      [](Model* model, FILE* f) {
                        std::fprintf(f, "value=%s\n", Num(model->Execute()).c_str());
                      });
    ASSERT_EQ(rc, kBodyDone) << Read("child.out");
    EXPECT_EQ(Facts()["value"], warm == "yes" ? "99" : "1") << warm;
    EXPECT_EQ(Exists("runs.txt"), warm == "no") << warm;
  }
}

}  // namespace
