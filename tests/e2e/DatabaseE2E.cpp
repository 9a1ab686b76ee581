// Database conversion during model evaluations, with stand-ins of the outside
// NetCDF tools first on PATH: text2nc logs its arguments and the value it
// reads, nc2text logs its arguments and prints an entry line that the model's
// observations read from the text export.
#include <string>
#include <vector>

#include "RunFixture.h"

namespace {

using vortest::Count;
using vortest::Lines;
using vortest::Quote;
using vortest::RunFixture;
using vortest::RunResult;

class DatabaseE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    const std::string log = Quote(Path("nc.log").string());
    WriteScript("tools/text2nc",
                "read value\nprintf 'text2nc|%s|%s|%s|%s\\n' \"$1\" \"$2\" "
                "\"$value\" \"$(basename \"$PWD\")\" >> " +
                    log + "\n");
    WriteScript("tools/nc2text",
                "printf 'nc2text|%s|%s|%s\\n' \"$1\" \"$2\" \"$(basename "
                "\"$PWD\")\" >> " +
                    log + "\necho \"$2 7.25\"\n");
    WriteScript("model.sh", "cat in.txt > model.out\n");
    Write("in.tpl", "k = KKK\n");
  }

  RunResult RunWithTools(int np = 0) const {
    const std::string path = "env PATH=" + Quote(Path("tools").string()) + ":\"$PATH\" ";
    if (np == 0) return RunCommand(path + Quote(vortest::SerialExe()));
    return RunCommand(path + "OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 " +
                      Quote(VORLANE_MPIRUN) + " --oversubscribe -np " + std::to_string(np) + " " +
                      Quote(vortest::MpiExe()));
  }

  void WriteInput(const std::string& program, const std::string& conversion,
                  const std::string& extra = "") const {
    Write("vorIn.txt",
          "ProgramType " + program + "\nModelExecutable ./model.sh\nRandomSeed 7\n" + extra +
              "BeginFilePairs\nin.tpl ; in.txt\nEndFilePairs\n"
              "BeginParams\nKKK 2.5 0 10 none none none\n"
              "SSS 1.5 0 10 none none none\nEndParams\n"
              "BeginObservations\nh2 7.0 1.0 aq.txt ; H[2] 0 2\n"
              "k 2.5 1.0 model.out ; k 0 3\nEndObservations\n"
              "BeginTypeConversion\n" +
              conversion + "EndTypeConversion\nBeginInitParams\n2.5 1.5\nEndInitParams\n");
  }
};

// Two write lines (one of them with an operation that never takes a value)
// and one read line.
const char* kConversion =
    "NetCDF aq.nc Write K 3 KKK\n"
    "NetCDF aq.nc Writes S 1 SSS\n"
    "NetCDF aq.nc Read H 2 heads\n";

TEST_F(DatabaseE2E, ParametersGoInAndTheExportComesBackEveryEvaluation) {
  WriteInput("modelevaluation", kConversion);
  // A stale export from an earlier run is never read.
  Write("aq.txt", "H[2] 99\n");
  auto r = RunWithTools();
  ASSERT_EQ(r.status, 0) << r.out << r.err;

  // Parameter value text in, the read tool's line back as the observation:
  // (7.0 - 7.25)^2.
  const std::string folder = dir.filename().string();
  EXPECT_EQ(Read("nc.log"),
            "text2nc|aq.nc|K[3]|2.500000E+00|" + folder + "\nnc2text|aq.nc|H[2]|" + folder + "\n");
  EXPECT_EQ(Read("aq.txt"), "H[2] 7.25\n");
  std::vector<std::string> record = Lines(Read("VorModel0.txt"));
  ASSERT_EQ(record.size(), 2u);
  EXPECT_EQ(record[1].substr(0, 20), "1     6.250000E-02  ");

  // The Access reader warns about each NetCDF line; the parameter that no
  // converter takes is reported.
  const std::string errors = Read("VorErrors0.txt");
  EXPECT_EQ(Count(errors, "FILE I/O ERROR             : Unsupported database type \n"), 3);
  EXPECT_EQ(Count(errors, "Parameter |SSS| not found in list of database entries!"), 1);
  EXPECT_EQ(Count(errors, "Parameter |KKK| not found in list of database entries!"), 0);
}

TEST_F(DatabaseE2E, InputWordsNeverChangeTheShellCommands) {
  WriteInput("modelevaluation",
             "NetCDF aq$(touch${IFS}PWNED1).nc Write K;touch${IFS}PWNED2;x 3 KKK\n"
             "NetCDF aq.nc Write S 1 SSS\n"
             "NetCDF aq.nc Read H 2 heads\n"
             "NetCDF `touch${IFS}PWNED3`.nc Read H 1 odd\n");
  auto r = RunWithTools();
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  for (const char* f : {"PWNED1", "PWNED2", "PWNED3"}) EXPECT_FALSE(Exists(f)) << f;
  const std::string log = Read("nc.log");
  EXPECT_NE(log.find("text2nc|aq$(touch${IFS}PWNED1).nc|K;touch${IFS}PWNED2;x[3]|2.500000E+00|"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("text2nc|aq.nc|S[1]|1.500000E+00|"), std::string::npos) << log;
  EXPECT_NE(log.find("nc2text|`touch${IFS}PWNED3`.nc|H[1]|"), std::string::npos) << log;
  EXPECT_TRUE(Exists("`touch${IFS}PWNED3`.txt"));
}

TEST_F(DatabaseE2E, EachProcessConvertsInItsOwnRunFolder) {
  VOR_REQUIRE_MPI();
  WriteInput("levenberg-marquardt", kConversion,
             "ModelSubdir mod\nBeginLevMar\nMaxIterations 1\nEndLevMar\n");
  auto r = RunWithTools(2);
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  // Every evaluation of a process converts once in and once out, in its own
  // folder.
  const std::string log = Read("nc.log");
  for (int p = 0; p < 2; p++) {
    const std::string n = std::to_string(p);
    const int runs = static_cast<int>(Lines(Read("VorModel" + n + ".txt")).size()) - 1;
    EXPECT_GT(runs, 0);
    EXPECT_EQ(Count(log, "|K[3]|"), Count(log, "nc2text|aq.nc|H[2]|"));
    EXPECT_EQ(Count(log, "|mod" + n + "\n"), 2 * runs) << log;
    EXPECT_EQ(Read("mod" + n + "/aq.txt"), "H[2] 7.25\n");
  }
}

}  // namespace
