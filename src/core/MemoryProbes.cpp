/*
 * Measures memory use of the process and the machine and writes it as text lines. Process figures
 * come from the kernel's status file: ReadStatusValue finds the labelled line, parseLine takes its
 * number, and getVmSize and getVmRSS pass it on to GetMemUsage and LogMemUsage. Machine totals
 * come from sysinfo. Nothing is kept between calls, so each figure is read afresh.
 */
#include "core/MemoryProbes.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__linux__)
#include <sys/sysinfo.h>
#endif

namespace {
constexpr const char* kStatusFile = "/proc/self/status";
// Status lines are read in pieces of at most this many characters.
constexpr int kStatusLineSize = 128;
}  // namespace

// Skips to the first digit, so a sign is lost; "VmRSS:   1234 kB" gives 1234. Without a digit atof
// sees an empty text and returns 0.
double parseLine(const char* line) {
  const char* p = line;
  while (*p != '\0' && !std::isdigit(static_cast<unsigned char>(*p))) p++;
  return std::atof(p);
}

double ReadStatusValue(const char* statusFile, const char* label) {
  FILE* file = std::fopen(statusFile, "r");
  if (file == nullptr) return -1.0;
  const size_t len = std::strlen(label);
  char line[kStatusLineSize];
  double value = -1.0;
  while (std::fgets(line, sizeof(line), file) != nullptr) {
    // The label must stand at the start of the piece; its colon keeps it from matching a longer
    // name with the same beginning.
    if (std::strncmp(line, label, len) == 0) {
      value = std::trunc(parseLine(line));
      break;
    }
  }
  std::fclose(file);
  return value;
}

#if defined(__linux__)
double getVmSize() { return ReadStatusValue(kStatusFile, "VmSize:"); }
double getVmRSS() { return ReadStatusValue(kStatusFile, "VmRSS:"); }
double GetMemUsage() { return getVmRSS() * 1000.0; }

void LogMemUsage(const char* path, const char* label) {
  struct sysinfo info;
  // Leaves before the file is opened, so a failed query adds no lines at all.
  if (sysinfo(&info) != 0) return;
  FILE* file = (path == nullptr) ? stdout : std::fopen(path, "a");
  if (file == nullptr) return;
  // sysinfo counts memory in units of mem_unit bytes; multiplying as doubles avoids integer
  // overflow.
  const double unit = info.mem_unit;
  const double totalRam = static_cast<double>(info.totalram) * unit;
  const double freeRam = static_cast<double>(info.freeram) * unit;
  const double totalSwap = static_cast<double>(info.totalswap) * unit;
  const double freeSwap = static_cast<double>(info.freeswap) * unit;
  std::fprintf(file, "%s,TotalVirtualMemory,%.0lf\n", label, totalRam + totalSwap);
  std::fprintf(file, "%s,VirtualMemoryInUse,%.0lf\n", label,
               (totalRam - freeRam) + (totalSwap - freeSwap));
  std::fprintf(file, "%s,VirtualMemoryInUseByMe,%.0lf\n", label, getVmSize() * 1000.0);
  std::fprintf(file, "%s,TotalPhysicalMemory,%.0lf\n", label, totalRam);
  std::fprintf(file, "%s,PhysicalMemoryInUse,%.0lf\n", label, totalRam - freeRam);
  std::fprintf(file, "%s,PhysicalMemoryInUseByMe,%.0lf\n", label, getVmRSS() * 1000.0);
  // Standard output belongs to the process and stays open; only a file opened here is closed.
  if (path != nullptr) std::fclose(file);
}
#else
double getVmSize() { return -1.0; }
double getVmRSS() { return -1.0; }
double GetMemUsage() { return -1.0; }
void LogMemUsage(const char* /*path*/, const char* /*label*/) {}
#endif
