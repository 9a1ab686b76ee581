// Runs each test inside a scratch folder that holds the run's input file and
// takes the error report, since the code under test reads and writes them by
// relative names.
#ifndef VORLANE_TESTS_SUPPORT_INPUTFOLDERTEST_H
#define VORLANE_TESTS_SUPPORT_INPUTFOLDERTEST_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "IsolatedRun.h"
#include "core/Exception.h"
#include "core/ProgramType.h"
#include "core/RunSettings.h"
#include "core/TextSize.h"

namespace vortest {

class InputFolderTest : public IsolatedInFolder {
 protected:
  void SetUp() override {
    IsolatedInFolder::SetUp();
    if (HasFatalFailure()) return;
    // The run's input file, as start-up names it.
    std::snprintf(GetVorFileName(), TEXT_SIZE, "%s", "vorIn.txt");
    SetErrorFile((dir / "errors.txt").c_str());
    TakeErrors();
  }
  void TearDown() override {
    SetErrorFile("VorErrors0.txt");
    IsolatedInFolder::TearDown();
  }

  // The errors reported so far, as printed; the list starts afresh.
  std::string TakeErrors() {
    testing::internal::CaptureStdout();
    ReportErrors();
    return testing::internal::GetCapturedStdout();
  }
};

}  // namespace vortest

#endif
