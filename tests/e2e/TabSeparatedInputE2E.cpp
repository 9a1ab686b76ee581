// Tabs separate the words of an input line as blanks do: next to the ";"
// after a file name, between the words of a recipe, in file pairs and extra
// files. A file name may hold blanks; it ends at ";" or a tab.
#include <sstream>
#include <string>

#include "RunFixture.h"

namespace {

using vortest::RunFixture;
using vortest::RunResult;

class TabSeparatedInputE2E : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    Write("params.tpl", "a aval\nb bval\n");
    // Writes "Results", then "<i> <value i>" per parameter, into a file whose
    // name holds a blank; it needs the extra file it was given.
    WriteScript("model.sh",
                "test -f 'helper file.txt' || exit 1\n"
                "awk 'BEGIN{print \"Results\"} {print NR-1, $2}' params.in > 'my out.txt'\n");
    Write("helper file.txt", "help\n");
  }

  // One evaluation at a = 3, b = 5.
  void WriteInput(const std::string& objective, const std::string& pairs,
                  const std::string& section, bool runFolder) const {
    Write("vorIn.txt", "ProgramType modelevaluation\nObjectiveFunction " + objective +
                           "\nModelExecutable ./model.sh\n" +
                           (runFolder ? "ModelSubdir mod\nBeginExtraFiles\nhelper file.txt\t\n"
                                        "EndExtraFiles\n"
                                      : "") +
                           "BeginFilePairs\n" + pairs + "\nEndFilePairs\n" +
                           "BeginParams\naval 0 -5 5 none none none\nbval 0 -5 5 none none "
                           "none\nEndParams\n" +
                           section + "BeginInitParams\n3 5\nEndInitParams\n");
  }

  // The objective of the record's only evaluation.
  double RecordedObjective() const {
    std::istringstream record(Read("VorModel0.txt"));
    std::string header;
    std::getline(record, header);
    int run = 0;
    double obj = -1.0;
    record >> run >> obj;
    return obj;
  }
};

TEST_F(TabSeparatedInputE2E, TabsSeparateWordsOfObservationsAndResponseVariables) {
  // y0 (measured 1) reads a = 3, y1 (measured 2) reads b = 5: 4 + 9.
  const struct {
    const char* what;
    std::string recipe0;  // observation y0 after its name, measured value and weight
    std::string pairs;
    bool runFolder;
  } cases[] = {
      {"tab before ;", "my out.txt\t; Results 1 2", "params.tpl ; params.in", false},
      {"tabs all along", "my out.txt\t;\tResults\t1\t2\t' '\tno", "params.tpl\t;\tparams.in",
       false},
      {"tab after ;", "my out.txt ;\tResults 1 2", "params.tpl\tparams.in", true},
      {"a tab in place of ;", "my out.txt\tResults 1 2", "params.tpl \t; params.in", true},
      {"blanks and tabs before ;", "my out.txt \t ; Results 1 2 '\t'", "params.tpl ; params.in",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(Path("VorModel0.txt").c_str());
    WriteInput("wsse", c.pairs,
               "BeginObservations\ny0\t1\t1\t" + c.recipe0 +
                   "\ny1 2 1 my out.txt ; Results 2 2\nEndObservations\n",
               c.runFolder);
    const RunResult r = RunSerial();
    EXPECT_EQ(r.status, 0) << r.out << Read("VorErrors0.txt");
    EXPECT_DOUBLE_EQ(RecordedObjective(), 13.0) << Read("VorModel0.txt");
  }

  // The cost of the constrained objective is the response variable C = b.
  for (const std::string line : {"C\tmy out.txt\t;\tResults\t2\t2", "C my out.txt\t; Results 2 2",
                                 "C my out.txt ; Results 2 2 '\t' no"}) {
    SCOPED_TRACE(line);
    std::remove(Path("VorModel0.txt").c_str());
    WriteInput(
        "gcop", "params.tpl ; params.in",
        "BeginResponseVars\n" + line + "\nEndResponseVars\nBeginGCOP\nCostFunction C\nEndGCOP\n",
        false);
    const RunResult r = RunSerial();
    EXPECT_EQ(r.status, 0) << r.out << Read("VorErrors0.txt");
    EXPECT_DOUBLE_EQ(RecordedObjective(), 5.0) << Read("VorModel0.txt");
  }
}

}  // namespace
