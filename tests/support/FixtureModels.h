// Input blocks for the fixture models most end-to-end runs use: "expdecay", least
// squares on an exponential decay, and "ddsmodel" and "faultmodel", bowls whose
// optimum puts parameter i at i + 1.
#ifndef VORLANE_TESTS_SUPPORT_FIXTUREMODELS_H
#define VORLANE_TESTS_SUPPORT_FIXTUREMODELS_H

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "RunFixture.h"

namespace vortest {

// "expdecay" writes y_i = A exp(-k t_i), t_i = 0.5 i, i = 1 .. 8, for the "amp" and
// "rate" of "decay.in". The observations are those of A = 5, k = 0.4.
constexpr double kDecayAmp = 5.0;
constexpr double kDecayRate = 0.4;

// The fixture and its template (parameters aaa and kkk) in the test's folder.
inline void WriteDecayModel(const RunFixture& test) {
  test.CopyFixture("expdecay");
  test.Write("decay.tpl", "amp aaa\nrate kkk\n");
}

inline const char* const kDecayFilePairs = "BeginFilePairs\ndecay.tpl ; decay.in\nEndFilePairs\n";

// A start far from the optimum.
inline const char* const kDecayParams =
    "BeginParams\naaa 2 0.5 10 none none none\nkkk 1 0.05 2 none none none\nEndParams\n";

// The eight observations at full precision, each of weight 1.
inline std::string DecayObservations() {
  std::string obs = "BeginObservations\n";
  for (int i = 1; i <= 8; i++) {
    char line[200];
    std::snprintf(line, sizeof(line), "y%d %.17g 1.0 decay.out ; y%d 0 2 ' ' no A\n", i,
                  kDecayAmp * std::exp(-kDecayRate * 0.5 * i), i);
    obs += line;
  }
  return obs + "EndObservations\n";
}

// The first n (at most 3) of the parameters aval, bval, cval, which the "ddsmodel" and
// "faultmodel" fixtures read from "params.in": the template, the file pair, and the block of
// the parameters, each from 0 in [lower, upper], real or integer.
inline std::string AbcTemplate(int n = 3) {
  return std::string("a aval\nb bval\nc cval\n").substr(0, 7 * static_cast<size_t>(n));
}

inline const char* const kAbcFilePairs = "BeginFilePairs\nparams.tpl ; params.in\nEndFilePairs\n";

inline std::string AbcParams(int n = 3, bool integers = false, int lower = -5, int upper = 5) {
  const char* names[] = {"aval", "bval", "cval"};
  const std::string range = " 0 " + std::to_string(lower) + " " + std::to_string(upper);
  std::string block = integers ? "BeginIntegerParams\n" : "BeginParams\n";
  for (int i = 0; i < n; i++) {
    block += names[i] + range + (integers ? "\n" : " none none none\n");
  }
  return block + (integers ? "EndIntegerParams\n" : "EndParams\n");
}

// "ddsmodel" prints sum_i (x_i - (i + 1))^2 for the user objective and writes x_i on line
// i + 1 of its "Results" in "ddsmodel.out". The fixture and its template of n parameters.
inline void WriteDdsModel(const RunFixture& test, int n = 3) {
  test.CopyFixture("ddsmodel");
  test.Write("params.tpl", AbcTemplate(n));
}

// Observations of the parameter values themselves, one per entry of lines: entry m is
// "o<m+1>", read from that line of the "Results" and measured as its number, of weight 1.
inline std::string DdsObservations(const std::vector<int>& lines) {
  std::string obs = "BeginObservations\n";
  for (size_t m = 0; m < lines.size(); m++) {
    const std::string line = std::to_string(lines[m]);
    obs +=
        "o" + std::to_string(m + 1) + " " + line + ".0 1.0 ddsmodel.out ; Results " + line + " 2\n";
  }
  return obs + "EndObservations\n";
}

// A "ddsmodel" input of the user objective turned into weighted least squares on
// DdsObservations(lines).
inline std::string DdsLeastSquares(std::string input, const std::vector<int>& lines) {
  const std::string user = "ObjectiveFunction user";
  input.replace(input.find(user), user.size(), "ObjectiveFunction wsse");
  return input + DdsObservations(lines);
}

// "faultmodel" writes the values as "ddsmodel" does, into "fault.out", and misbehaves on the
// run that "fault.txt" names. The fixture and its template of the three parameters.
inline void WriteFaultModel(const RunFixture& test) {
  test.CopyFixture("faultmodel");
  test.Write("params.tpl", AbcTemplate());
}

// Observations of the three values, measured 1, 2 and 3, each of weight 1; more lines go
// before the end of the block.
inline std::string FaultObservations(const std::string& more = "") {
  return "BeginObservations\ny0 1 1 fault.out ; Results 1 2\ny1 2 1 fault.out ; Results 2 2\n"
         "y2 3 1 fault.out ; Results 3 2\n" +
         more + "EndObservations\n";
}

}  // namespace vortest

#endif
