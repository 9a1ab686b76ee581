// Runs parameter-group code in a child process inside a fresh folder holding a
// "vorIn.txt", so that fatal input errors end only the child and the parent
// can read the error report and the files the child wrote.
#ifndef VORLANE_TESTS_SUPPORT_GROUPRUN_H
#define VORLANE_TESTS_SUPPORT_GROUPRUN_H

#include <cstdio>
#include <functional>
#include <string>

#include "IsolatedRun.h"
#include "Text.h"
#include "core/LineReader.h"

namespace vortest {

class GroupRun : public IsolatedRun {
 protected:
  // Writes vorIn.txt, then runs body in the child with the line buffer sized
  // as the entry point sizes it.
  int RunWithInput(const std::string& input, const std::function<void()>& body) {
    Write("vorIn.txt", input);
    return Run([&body]() {
      InitDataLine("vorIn.txt");
      body();
    });
  }

  // The child's error report, written by the exit routine or by ReportErrors.
  std::string Errors() const { return Read("VorErrors0.txt"); }
};

}  // namespace vortest

#endif
