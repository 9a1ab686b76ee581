// The runs test's critical numbers of runs beside the summation they had
// before, kept below as the reference: it summed every term of the runs
// distribution again for each candidate count. For each number of residuals
// (signs of the residuals of the statistics case of run.sh at its generating
// values) the time of RunsTest both ways, measured in this one process, and
// whether both give the same counts, bounds and distribution values to the
// last bit.
//
// Usage: RunsBench [numbers of residuals, default 1461 20000]
// Built with the tree as the target bench_stats_RunsBench
// (build/bench/stats/RunsBench); bench/stats/run_times.sh builds and runs it.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "stats/StatUtility.h"

namespace {

// ---- The reference: the summation as it was -------------------------------

double RefLnCombination(int a, int b) {
  const int k = (b < a - b) ? b : a - b;
  if (k < 1) return 0.0;
  return GammaLn(a + 1.0) - GammaLn(k + 1.0) - GammaLn(a - k + 1.0);
}

double RefRunsTestCDF(int r, int na, int nb) {
  const int s = (na < nb) ? na : nb;
  const int l = (na < nb) ? nb : na;
  const double denom = nCr(na + nb, s);
  double sum = 0.0;
  if (!std::isinf(denom)) {
    for (int i = 2; i <= r; i++) {
      const int k = i / 2;
      if (i % 2 == 0) {
        sum += 2.0 * nCr(s - 1, k - 1) * nCr(l - 1, k - 1);
      } else {
        sum += nCr(s - 1, k) * nCr(l - 1, k - 1) + nCr(s - 1, k - 1) * nCr(l - 1, k);
      }
    }
    return sum / denom;
  }
  const double lnDenom = RefLnCombination(na + nb, s);
  for (int i = 2; i <= r; i++) {
    const int k = i / 2;
    if (i % 2 == 0) {
      sum += 2.0 * exp(RefLnCombination(s - 1, k - 1) + RefLnCombination(l - 1, k - 1) - lnDenom);
    } else {
      sum += exp(RefLnCombination(s - 1, k) + RefLnCombination(l - 1, k - 1) - lnDenom) +
             exp(RefLnCombination(s - 1, k - 1) + RefLnCombination(l - 1, k) - lnDenom);
    }
  }
  return sum;
}

int RefFirstRunsAbove(double p, int na, int nb) {
  const int total = na + nb;
  for (int j = 0; j < total; j++) {
    if (p < RefRunsTestCDF(j, na, nb)) return j;
  }
  return -1;
}

// RunsTest's counts and bounds, the reference way.
struct Runs {
  int positives = 0;
  int negatives = 0;
  int runs = 0;
  int lower = 0;
  int upper = 0;
};

Runs RefRunsTest(const std::vector<double>& res) {
  Runs out;
  for (double r : res) (r < 0.0 ? out.negatives : out.positives)++;
  out.runs = 1;
  if (out.positives <= 1 || out.negatives <= 1) return out;
  for (size_t i = 1; i < res.size(); i++) {
    if ((res[i] < 0.0) != (res[i - 1] < 0.0)) out.runs++;
  }
  const int total = out.positives + out.negatives;
  const int j = RefFirstRunsAbove(0.05, out.positives, out.negatives);
  out.lower = (j < 0) ? total - 1 : j - 1;
  const int k = RefFirstRunsAbove(0.95, out.positives, out.negatives);
  out.upper = (k < 0) ? total - 1 : k;
  return out;
}

// ---- The measurement -------------------------------------------------------

Runs TreeRunsTest(const std::vector<double>& res) {
  Runs out;
  RunsTest(res.data(), static_cast<int>(res.size()), &out.positives, &out.negatives, &out.runs,
           &out.lower, &out.upper);
  return out;
}

template <typename F>
double Seconds(F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; i++) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1461, 20000};

  std::printf("Runs test (critical numbers of runs at alpha 0.1), one process\n");
  std::printf("%-10s %12s %12s %10s  %s\n", "residuals", "before s", "now s", "ratio",
              "same results");
  bool allSame = true;
  for (int n : counts) {
    if (n < 4) continue;
    std::vector<double> res(static_cast<size_t>(n));
    for (int i = 1; i <= n; i++) res[static_cast<size_t>(i - 1)] = 0.05 * std::sin(12.9898 * i);

    Runs before;
    const double tBefore = Seconds([&] { before = RefRunsTest(res); });
    // The tree's test is fast: the best of a few runs.
    Runs now;
    double tNow = 1e300;
    for (int rep = 0; rep < 5; rep++)
      tNow = std::fmin(tNow, Seconds([&] { now = TreeRunsTest(res); }));

    bool same = before.positives == now.positives && before.negatives == now.negatives &&
                before.runs == now.runs && before.lower == now.lower && before.upper == now.upper;
    // The distribution at and next to the bounds, where the decisions fall.
    for (int r : {now.lower, now.lower + 1, now.upper, now.upper + 1}) {
      same = same && SameBits(RefRunsTestCDF(r, now.positives, now.negatives),
                              RunsTestCDF(r, now.positives, now.negatives));
    }
    allSame = allSame && same;
    std::printf("%-10d %12.4f %12.6f %10.0f  %s (bounds %d and %d)\n", n, tBefore, tNow,
                tBefore / tNow, same ? "yes" : "NO", now.lower, now.upper);
  }
  return allSame ? 0 : 1;
}
