// Fatal input errors that every process meets while the model is built: each
// process writes its error report before the job is taken down, so process
// 0's report always carries the message and the job ends with status 1.
#include <string>

#include "RunFixture.h"

namespace {

using vortest::RunFixture;

class ParallelInputErrorsE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    WriteScript("model.sh", "echo 'r 1.0' > out.txt\n");
    Write("a.tpl", "k = kkk\n");
  }
};

TEST_F(ParallelInputErrorsE2E, EveryProcessReportsTheErrorBeforeTheJobEnds) {
  VOR_REQUIRE_MPI();
  const std::string head = "ProgramType levenberg-marquardt\nModelSubdir run\n";
  const std::string pairs = "BeginFilePairs\na.tpl ; a.in\nEndFilePairs\n";
  const std::string obs =
      "BeginObservations\no1 1.0 1.0 out.txt ; r 0 2 ' ' no A\nEndObservations\n";
  struct Case {
    std::string input;
    const char* message;
  } cases[] = {
      {head + "ModelExecutable ./missing.sh\n" + pairs + "BeginParams\nk 1 0 2\nEndParams\n" + obs,
       "Model executable (|./missing.sh|) not found"},
      {head + "ModelExecutable ./model.sh\n" + pairs + "BeginParams\nk 1 0 2\n" + obs,
       "Missing token EndParams in file vorIn.txt"},
      {head + "ModelExecutable ./model.sh\n" + pairs + "BeginParams\nk 1 0\nEndParams\n" + obs,
       "InitRealParams() : Unexpected end of input"},
      {head + "ModelExecutable ./model.sh\n" + pairs + "BeginParams\nk 1 0 2\nEndParams\n" +
           "BeginObservations\nEndObservations\n",
       "No observations specified"},
  };
  for (const Case& c : cases) {
    Write("vorIn.txt", c.input);
    std::remove(Path("VorErrors0.txt").c_str());
    auto r = RunMpi(2);
    EXPECT_EQ(r.status, 1) << c.message << "\n" << r.out << r.err;
    const std::string errors = Read("VorErrors0.txt");
    EXPECT_NE(errors.find(c.message), std::string::npos) << c.message << "\n" << errors;
  }
}

}  // namespace
