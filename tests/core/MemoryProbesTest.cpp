/*
 * Checks how labelled memory figures are picked out of status text, first on a sample file with
 * known values, then on Linux with the live process and the log lines built from its figures.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Text.h"
#include "core/MemoryProbes.h"

namespace {

TEST(MemoryProbes, StatusLines) {
  EXPECT_EQ(parseLine("VmRSS:\t    2048 kB\n"), 2048.0);
  const std::string path =
      (std::filesystem::temp_directory_path() / "vorlane-status-test").string();
  {
    std::ofstream f(path);
    // VmSizeX comes before VmSize to show that the label must match up to its colon. The fraction
    // of 9000.7 is dropped.
    f << "Name:\tx\nVmSizeX: 1 kB\nVmSize:\t 9000.7 kB\nVmRSS:\t    2048 kB\n";
  }
  EXPECT_EQ(ReadStatusValue(path.c_str(), "VmRSS:"), 2048.0);
  EXPECT_EQ(ReadStatusValue(path.c_str(), "VmSize:"), 9000.0);
  EXPECT_EQ(ReadStatusValue(path.c_str(), "VmSwap:"), -1.0);
  std::filesystem::remove(path);
  // A missing file gives -1, the same answer as a missing label.
  EXPECT_EQ(ReadStatusValue(path.c_str(), "VmRSS:"), -1.0);
}

#if defined(__linux__)
TEST(MemoryProbes, ThisProcessAndTheMachine) {
  EXPECT_GT(getVmRSS(), 0.0);
  EXPECT_GE(getVmSize(), getVmRSS());
  EXPECT_GT(GetMemUsage(), 0.0);
  testing::internal::CaptureStdout();
  LogMemUsage(nullptr, "start");
  const std::vector<std::string> lines = vortest::Lines(testing::internal::GetCapturedStdout());
  const char* figures[] = {"TotalVirtualMemory",  "VirtualMemoryInUse",  "VirtualMemoryInUseByMe",
                           "TotalPhysicalMemory", "PhysicalMemoryInUse", "PhysicalMemoryInUseByMe"};
  ASSERT_EQ(lines.size(), 6u);
  for (size_t i = 0; i < 6; i++) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(lines[i].rfind(std::string("start,") + figures[i] + ",", 0), 0u) << lines[i];
  }
}
#endif

}  // namespace
