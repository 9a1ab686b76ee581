// The best Box-Cox search writes its nested run into "./BoxCoxModel" only
// when that is a folder of its own: a symbolic link (to a folder or a file)
// or a plain file there is refused with one message, nothing is written
// through it, and the calibration still ends with its report.
#include <filesystem>
#include <iterator>
#include <string>

#include "RunFixture.h"

namespace {

namespace fs = std::filesystem;
using vortest::RunFixture;
using vortest::RunResult;

class BoxCoxFolderE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    CopyFixture("analytic");
    Write("model.tpl", "linear aaa 0 0\n");
    Write("vorIn.txt",
          "ProgramType powell\nObjectiveFunction wsse\nModelExecutable ./analytic\n"
          "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs\n"
          "BeginParams\naaa 3 0 20 none none none\nEndParams\n"
          "BeginObservations\ny1 2 1.5 model.out ; y1 0 2 ' ' no\n"
          "y2 3 1.5 model.out ; y2 0 2 ' ' no\ny3 4.5 1.5 model.out ; y3 0 2 ' ' no\n"
          "y4 9 1.5 model.out ; y4 0 2 ' ' no\nEndObservations\n"
          "BeginPowellAlg\nMaxIterations 5\nEndPowellAlg\n"
          "BeginMathAndStats\nBestBoxCox\nEndMathAndStats\n");
  }
};

TEST_F(BoxCoxFolderE2E, LinkOrFileInPlaceOfTheFolderIsRefused) {
  const struct {
    const char* what;
    const char* kind;  // as the message says it
  } cases[] = {
      {"link to a folder", "a symbolic link"},
      {"link to a file", "a symbolic link"},
      {"plain file", "not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::error_code ec;
    for (const char* old : {"BoxCoxModel", "other", "VorErrors0.txt"})
      fs::remove_all(Path(old), ec);
    Write("other/VorErrors0.txt", "another run's error report\n");
    const std::string what = c.what;
    if (what == "link to a folder") fs::create_directory_symlink("other", Path("BoxCoxModel"));
    if (what == "link to a file") fs::create_symlink("other/VorErrors0.txt", Path("BoxCoxModel"));
    if (what == "plain file") Write("BoxCoxModel", "my notes\n");

    const RunResult r = RunSerial();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_NE(errors.find("The best Box-Cox search writes into the folder |./BoxCoxModel|, which "
                          "is " +
                          std::string(c.kind) +
                          ": nothing is written. Best BoxCox lamba value not computed."),
              std::string::npos)
        << errors;
    EXPECT_NE(Read("VorOutput0.txt").find("Lambda : 0.000000"), std::string::npos);

    // Nothing reached the other folder, and the file stays as it was.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("other")), fs::directory_iterator()), 1);
    EXPECT_EQ(Read("other/VorErrors0.txt"), "another run's error report\n");
    if (what == "plain file") {
      EXPECT_EQ(Read("BoxCoxModel"), "my notes\n");
    } else {
      EXPECT_TRUE(fs::is_symlink(Path("BoxCoxModel")));
    }
  }
}

}  // namespace
