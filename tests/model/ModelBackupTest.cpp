// A backup of a real model: coming back without a run (SemiRestore) and with
// one (FullRestore), the stored observations read through their weight and
// the Box-Cox transform, and a model without observations.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "IsolatedRun.h"
#include "Text.h"
#include "app/Registration.h"
#include "core/LineReader.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"
#include "model/Model.h"
#include "model/ModelBackup.h"
#include "model/Observation.h"
#include "model/ObservationGroup.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"

namespace {

using vortest::Count;
using vortest::IsolatedRun;
using vortest::kBodyDone;
using vortest::Note;
using vortest::ReadFile;

// The model runs inside the body given to Run, and its values leave as lines written by Note; the
// tests compare them from notes.txt once Run has returned.
class ModelBackupTest : public IsolatedRun {
 protected:
  void SetUp() override {
    IsolatedRun::SetUp();
    RegisterBuiltIns();
    // Both names share one line, so the filled-in in.txt gives awk alpha as $1 and beta as $2.
    Write("in.tpl", "alpha beta\n");
    // Outputs alpha and alpha + beta, and their sum as the user objective.
    Write("model.sh",
          "#!/bin/sh\nawk '{print $1; print $1 + $2; print \"VOR_ObjFuncVal\", 2 * $1 + $2}' "
          "in.txt > out.txt\ncat out.txt\n");
    chmod((dir / "model.sh").c_str(), 0755);
  }

  static std::string Input(const std::string& objective, const std::string& extra = "") {
    return "ProgramType levenberg-marquardt\nObjectiveFunction " + objective +
           "\nModelExecutable ./model.sh\nBeginFilePairs\nin.tpl ; in.txt\nEndFilePairs\n" + extra +
           "\nBeginParams\nalpha 2 0 10 none none none\nbeta 3 0 10 none none none\n"
           "EndParams\n"
           "BeginObservations\n"
           "o1 1 0.5 out.txt ; VOR_NULL 0 1\n"
           "o2 4 1.0 out.txt ; VOR_NULL 1 1\n"
           "EndObservations\n";
  }

  int RunModel(const std::string& input, const std::function<void(Model*)>& body) {
    Write("vorIn.txt", input);
    return Run([&] {
      std::snprintf(GetExeDirName(), TEXT_SIZE, "%s", ".");
      InitDataLine("vorIn.txt");
      Model* model = new Model();
      body(model);
      delete model;
    });
  }
};

// Parameter values, computed observations, objective and evaluation count.
std::string State(Model* model) {
  char line[256];
  ParameterGroup* params = model->GetParamGroupPtr();
  ObservationGroup* obs = model->GetObsGroupPtr();
  // The count is put last so that a caller can cut it off at the final bar and compare the rest.
  // -1 takes the place of the observations when the model has no group.
  std::snprintf(line, sizeof(line), "%g %g | %g %g | %g | %d", params->GetParamPtr(0)->GetEstVal(),
                params->GetParamPtr(1)->GetEstVal(),
                (obs != nullptr) ? obs->GetObsPtr(0)->GetComputedVal(false, false) : -1.0,
                (obs != nullptr) ? obs->GetObsPtr(1)->GetComputedVal(false, false) : -1.0,
                model->GetObjFuncVal(), model->GetCounter());
  return line;
}

// Counts the header line too, so only the difference between two calls tells how many runs were
// recorded.
int RecordLines() { return static_cast<int>(vortest::Lines(ReadFile("VorModel0.txt")).size()); }

TEST_F(ModelBackupTest, SemiRestoreRunsNothingAndFullRestoreRunsOnce) {
  ASSERT_EQ(RunModel(Input("wsse", "BoxCoxTransformation 0.5"),
                     [](Model* model) {
                       ModelBackup backup(model);
                       model->Execute();
                       backup.Store();
                       Note(State(model));
                       // Moves the model away from the stored state: alpha 6 gives outputs 6 and
                       // 9, which a restore must bring back to 2 and 5.
                       model->GetParamGroupPtr()->GetParamPtr(0)->SetEstVal(6.0);
                       model->Execute();
                       Note(State(model));
                       const int lines = RecordLines();
                       backup.SemiRestore();
                       Note(State(model) + " | " + std::to_string(RecordLines() - lines));
                       char obs[128];
                       // Raw, weighted, then weighted and transformed: 2, then 2 * 0.5 = 1, then
                       // 0.
                       std::snprintf(obs, sizeof(obs), "%g %g %g", backup.GetObs(0, false, false),
                                     backup.GetObs(0, false, true), backup.GetObs(0, true, true));
                       Note(obs);
                       // Away from the stored state again. The run below is the third and
                       // FullRestore makes the fourth, so the record grows by two.
                       model->GetParamGroupPtr()->GetParamPtr(0)->SetEstVal(6.0);
                       model->Execute();
                       backup.FullRestore();
                       Note(State(model) + " | " + std::to_string(RecordLines() - lines));
                     }),
            kBodyDone);
  // Objective: Box-Cox (lambda 0.5) of the weighted values; stored o1 is 2
  // with weight 0.5, so its transform is (1^0.5 - 1) / 0.5 = 0.
  const std::vector<std::string> notes = vortest::Lines(Read("notes.txt"));
  ASSERT_EQ(notes.size(), 5u) << Read("notes.txt");
  // Keeps everything before the last bar, which drops the evaluation count: a restore must give
  // the same values but not the same count.
  const std::string first = notes[0].substr(0, notes[0].rfind('|'));
  EXPECT_EQ(notes[0].substr(0, 12), "2 3 | 2 5 | ");
  EXPECT_EQ(notes[1].substr(0, 12), "6 3 | 6 9 | ");
  // The count stays at 2, as before the restore, and the record has no new line.
  EXPECT_EQ(notes[2], first + "| 2 | 0");
  EXPECT_EQ(notes[3], "2 1 0");
  EXPECT_EQ(notes[4], first + "| 4 | 2");
}

TEST_F(ModelBackupTest, WithoutObservationsParametersAndObjectiveOnly) {
  ASSERT_EQ(RunModel(Input("user"),
                     [](Model* model) {
                       ModelBackup backup(model);
                       model->Execute();
                       backup.Store();
                       // With beta 7 the objective is 2 * 2 + 7 = 11; restoring beta 3 gives 7
                       // again, with the count still 2.
                       model->GetParamGroupPtr()->GetParamPtr(1)->SetEstVal(7.0);
                       model->Execute();
                       Note(State(model));
                       backup.SemiRestore();
                       Note(State(model));
                     }),
            kBodyDone);
  // The pair -1 -1 shows that the user objective leaves the model without an observation group,
  // although the input has an observation section.
  EXPECT_EQ(Read("notes.txt"), "2 7 | -1 -1 | 11 | 2\n2 3 | -1 -1 | 7 | 2\n");
}

}  // namespace
