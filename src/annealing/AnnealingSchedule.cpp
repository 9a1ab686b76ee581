/*
 * Supplies the rules the annealing programs run on, from reading their settings to the closing
 * report lines. A run reads its settings, allocates its arrays and melts, then derives a start
 * temperature and a cooling rate from the energy changes seen. Each level proposes moves, puts
 * their results through an acceptance test that also updates the counters, and ends with a
 * convergence measure. Unusable temperatures and rates are replaced with a logged message instead
 * of ending the run. Settings, counters and temperatures belong to the caller; no annealing state
 * is kept here.
 */
#include "annealing/AnnealingSchedule.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/Processes.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/StringUtility.h"
#include "model/Model.h"
#include "model/ModelBackup.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/RegistryLookup.h"
#include "stats/GaussRand.h"
#include "stats/StatUtility.h"

namespace {

// An average step dE is accepted with probability exp(-dE / T), so these logarithms fix T where
// that is 0.99 at the start and 0.01 at the end. Both are negative, and ContinuousSchedule negates
// them to get positive temperatures.
constexpr double kLnHigh = -0.01005033585350145;  // ln 0.99
constexpr double kLnLow = -4.605170185988091;     // ln 0.01

// FinalTemperature: one of the computed modes of the continuous kind, or a
// given temperature (the only form the Vanderbilt-Louie kind takes).
void ReadFinalTemperature(char* line, AnnealingKind kind, AnnealingSettings* s) {
  if (kind == AnnealingKind::Continuous) {
    // The words are tried before the number, so any other text falls through and is read as a
    // given temperature.
    const std::string word = KeywordTable::KeywordValue(line);
    if ((word == "computed-vanderbilt") || (word == "computed")) {
      s->finalMode = SA_FINAL_COMPUTED;
      return;
    }
    if (word == "computed-ben-ameur") {
      s->finalMode = SA_FINAL_BEN_AMEUR;
      return;
    }
    s->finalMode = SA_FINAL_GIVEN;
  }
  // 0 leaves no geometric schedule: the rate is then computed from the start
  // temperature, with its warning.
  KeywordTable number(AnnealingSettings::Sections()[0].first);
  number.Real("FinalTemperature", &s->finalTemp).AtLeast(0.0);
  number.Take(line);
  s->finalGiven = true;
}

// Ratio of the Ben-Ameur iteration. Every value is shifted by the smallest
// one so that large objectives do not underflow the sums; the ratio is the
// same.
double BenAmeurRatio(const std::vector<double>& a, int n, double T) {
  double num = 0.0;
  double den = 0.0;
  for (int k = 0; k + 1 < n; k++) {
    // Each neighbouring pair adds its upper value here and its lower value to den. For values 1,
    // 2, 4 and T = 1 the sums are 0.418 and 1.368, a ratio of 0.305. With ascending values and a
    // positive T the ratio cannot exceed 1, and den is at least 1 because its first term is
    // exp(0).
    num += std::exp(-(a[k + 1] - a[0]) / T);
    den += std::exp(-(a[k] - a[0]) / T);
  }
  return num / den;
}

}  // namespace

const SectionMarkers& AnnealingSettings::Sections() {
  static const SectionMarkers markers = {{"BeginSimulatedAlg", "EndSimulatedAlg"}};
  return markers;
}

KeywordTable AnnealingSettings::Keywords(AnnealingKind kind, AnnealingSettings* s) {
  KeywordTable keywords(Sections()[0].first);
  // The closure keeps the pointer s, so the settings must outlive the returned table.
  auto final = [kind, s](char* line) { ReadFinalTemperature(line, kind, s); };
  keywords.Int("NumInitialTrials", &s->numInitialTrials)
      .AtLeast(1)
      .OrDefault("NumInitialTrials (%s) must be at least 1; using 100")
      // A factor of 1 does not cool: the rate is then computed from the
      // temperatures, with its warning.
      .Real("TemperatureScaleFactor", &s->reductionRate)
      .Above(0.0)
      .AtMost(1.0);
  // Keywords are matched in the order they are added, which is why TransitionMethod is added here
  // for one kind and after ConvergenceVal for the other.
  if (kind == AnnealingKind::Continuous) {
    keywords.Call("FinalTemperature", final, "text", "none")
        .Choice<int>("TransitionMethod", &s->transition,
                     {{"uniform", SA_MOVE_UNIFORM}, {"gauss", SA_MOVE_GAUSS}}, WordMatch::kEquals);
  } else if (kind == AnnealingKind::VanderbiltLouie) {
    keywords.Call("FinalTemperature", final, "text", "none");
  }
  // No level at all: the melt alone.
  keywords.Int("OuterIterations", &s->outerIterations)
      .AtLeast(0)
      .Int("InnerIterations", &s->innerIterations)
      .AtLeast(1)
      .OrDefault("InnerIterations (%s) must be at least 1; using 10")
      // A negative value is never reached: every level is made.
      .Real("ConvergenceVal", &s->convergenceVal)
      .AnyValue();
  if (kind == AnnealingKind::VanderbiltLouie) {
    keywords.Choice<int>("TransitionMethod", &s->transition,
                         {{"vanderbilt", SA_MOVE_VANDERBILT}, {"gauss", SA_MOVE_GAUSS}},
                         WordMatch::kEquals);
  }
  if (kind == AnnealingKind::Combinatorial) {
    // The discrete program has one move and no final temperature: both lines
    // are passed over.
    keywords.Ignore("FinalTemperature").Ignore("TransitionMethod");
  }
  return keywords;
}

AnnealingSettings ReadAnnealingSettings(AnnealingKind kind) {
  AnnealingSettings s;
  char* name = GetInFileName();
  FILE* file = std::fopen(name, "r");
  if (file == nullptr) FileOpenFailure("SAAlgorithm::CTOR", name);
  const auto& section = AnnealingSettings::Sections()[0];
  // s already holds the defaults, so a keyword that does not appear, or a section that cannot be
  // read, leaves them in place.
  if (!AnnealingSettings::Keywords(kind, &s).ReadSection(file, name, section.first.c_str(),
                                                         section.second.c_str())) {
    LogError(ERR_FILE_IO, "Using default algorithm setup.");
  }
  std::fclose(file);
  return s;
}

void MakeAnnealingArrays(const AnnealingSettings& s, bool everyProcess,
                         const std::function<void()>& make) {
  int failed = 0;
  if (everyProcess || (ProcessNumber() == 0)) {
    // A vector throws length_error for a count beyond its maximum size and bad_alloc when memory
    // runs out. Both are caught so that this process still reaches the reduction below.
    try {
      make();
    } catch (const std::bad_alloc&) {
      failed = 1;
    } catch (const std::length_error&) {
      failed = 1;
    }
  }
  // Summing the flags lets every process see a failure on any one of them; a process that did not
  // call make takes part with 0. Leaving early on one process would block the others in this
  // collective call.
  if (NumProcesses() > 1) {
    int anywhere = 0;
    MPI_Allreduce(&failed, &anywhere, 1, MPI_INT, MPI_SUM, MPI_COMM_WORLD);
    failed = anywhere;
  }
  if (failed != 0) {
    FatalAllF(ERR_MALLOC,
              "NumInitialTrials %d, InnerIterations %d: the melt and level values of the "
              "annealing cannot be allocated",
              s.numInitialTrials, s.innerIterations);
  }
}

void AnnealingCounters::EndLevel() {
  // A level without uphill tests keeps the earlier average and avoids a division by zero. A
  // negative initialProb means not yet set, so the first level that has a test fixes it.
  if (uphillTests <= 0) return;
  finalProb = probSum / static_cast<double>(uphillTests);
  if (initialProb < 0.0) initialProb = finalProb;
}

bool MetropolisAccept(double fnew, double fcur, double T, AnnealingCounters* counters) {
  if (fnew <= fcur) {
    counters->downhill++;
    return true;
  }
  // A rise of 2 is accepted with probability exp(-1) = 0.368 at T = 2, but only exp(-4) = 0.018 at
  // T = 0.5, which is how cooling closes off uphill moves.
  const double p = std::exp(-(fnew - fcur) / T);
  counters->uphillTests++;
  // The probability is added whether or not the move is then kept, so the level average describes
  // the chances and not the outcomes.
  counters->probSum += p;
  if (p >= SignedUniformRandom()) {
    counters->uphill++;
    return true;
  }
  counters->rejected++;
  return false;
}

double AnnealingConvergence(double* values, int n, double best, double previous) {
  // Without values there is no median, for example when a melt stops before its first trial.
  if (n < 1) return previous;
  return MedianConvergence(CalcMedian(values, n), best);
}

double GuardInitialTemperature(double T0) {
  // NaN fails the first comparison and infinity the second test. The result must be positive
  // because callers divide by it.
  if (T0 > 0.0 && std::isfinite(T0)) return T0;
  LogErrorF(ERR_SA_TEMP, "Melt gave an initial temperature of %E; using 1", T0);
  return 1.0;
}

double CheckReductionRate(double rate, double T0, int outer) {
  // A NaN rate fails these comparisons too and is replaced. With T0 = 1000 and 3 levels the
  // replacement is 0.1, giving 100, 10 and 1 after the levels.
  if (rate > 0.0 && rate < 1.0) return rate;
  LogError(ERR_BAD_ARGS, "Invalid temperature reduction rate; using internally calculated value");
  return std::pow(1.0 / T0, 1.0 / static_cast<double>(outer));
}

bool BenAmeurTemperature(const std::vector<double>& sortedMelt, int n, double chi0, double ts,
                         double* T) {
  // A single value has no neighbour, which would leave both sums empty and the ratio 0 / 0.
  if (n < 2) return false;
  const double lnChi0 = std::log(chi0);
  double t = ts;
  double p = 1.0;
  // Starts above any possible error, since the ratio and chi0 both lie between 0 and 1, so the
  // first pass can adjust t.
  double smallest = 2.0;
  for (int i = 0; i < 10000; i++) {
    const double chi = BenAmeurRatio(sortedMelt, n, t);
    // When all melt values are equal the ratio is 1, so for a target of 0.99 its logarithm sets t
    // to 0, and the next ratio is 0 / 0 and ends here.
    if (!std::isfinite(chi) || !std::isfinite(t)) return false;
    const double e = std::fabs(chi - chi0);
    if (e <= 0.001) break;
    if (e >= smallest) {
      p *= 2.0;
    } else {
      // A ratio above the target shrinks t and one below raises it. For a ratio of 0.5, a target
      // of 0.01 and p = 1 the factor is 0.693 / 4.605, about 0.15.
      t *= std::pow(std::log(chi) / lnChi0, 1.0 / p);
      smallest = e;
    }
  }
  if (!std::isfinite(t)) return false;
  *T = t;
  return true;
}

void ContinuousSchedule(const AnnealingSettings& s, double dE, double ts,
                        const std::vector<double>& sortedMelt, int n, double* T0, double* rate,
                        double* tf) {
  const double inv = 1.0 / static_cast<double>(s.outerIterations);
  int mode = s.finalMode;
  double t0 = ts;
  double tfinal = s.finalTemp;
  if (mode == SA_FINAL_BEN_AMEUR) {
    // The first call may already have set t0 when the second fails. The computed mode then sets
    // both temperatures again, so the two methods are never mixed.
    if (!BenAmeurTemperature(sortedMelt, n, 0.99, ts, &t0) ||
        !BenAmeurTemperature(sortedMelt, n, 0.01, ts, &tfinal)) {
      LogError(ERR_SA_TEMP,
               "Ben-Ameur temperature iteration failed; using the computed temperatures");
      mode = SA_FINAL_COMPUTED;
    }
  }
  if (mode == SA_FINAL_COMPUTED) {
    // An average change of 10 gives a start temperature of about 995 and a final one of about
    // 2.17.
    t0 = dE / -kLnHigh;
    tfinal = dE / -kLnLow;
  }
  // The guard has to come before the rate, which divides by t0.
  t0 = GuardInitialTemperature(t0);
  double r = s.reductionRate;
  // In the computed mode tfinal / t0 is about 0.00218 whatever positive dE is, so 20 levels give a
  // rate near 0.736. SA_FINAL_NONE keeps the configured scale factor.
  if (mode != SA_FINAL_NONE) r = std::pow(tfinal / t0, inv);
  *T0 = t0;
  *rate = CheckReductionRate(r, t0, s.outerIterations);
  *tf = tfinal;
}

double WindowMove(ParameterABC* p, double range, AnnealingCounters* counters, bool report) {
  const double lwr = p->GetLwrBnd();
  const double upr = p->GetUprBnd();
  const double est = p->GetEstVal();
  // A parameter that is not real with a range of 1 up to 10 gets a window of 2, which reaches a
  // full unit to each side of est; a fifth of its own range could be too narrow to reach a
  // neighbouring value.
  if (range >= 1.0 && range < 10.0 && std::strcmp(p->GetType(), "real") != 0) range = 10.0;
  const double step = range / 5.0;
  const double h = step / 2.0;
  double start;
  // The window is pushed in from the nearer bound. With bounds 0 to 10 and range 10, est = 0.5
  // gives the window 0 to 2 and est = 9.5 gives 8 to 10.
  if (est < (upr + lwr) / 2.0) {
    start = std::max(lwr, est - h);
  } else {
    start = std::min(upr, est + h) - step;
  }
  double v = start + SignedUniformRandom() * step;
  // A widened window can pass the far bound. With bounds 0 to 1, range raised to 10 and est = 0
  // the window is 0 to 2, so a value of 1.5 is counted and replaced by 0.5, halfway from est to
  // the bound.
  if (v > upr) {
    if (report) std::printf("val = %E is too big\n", v);
    counters->upperViolations++;
    v = (upr + est) / 2.0;
  }
  if (v < lwr) {
    if (report) std::printf("val = %E is too small\n", v);
    counters->lowerViolations++;
    v = (est + lwr) / 2.0;
  }
  return v;
}

void AnnealingGaussMove(ParameterGroup* group, double fcur, double phi,
                        const std::vector<double>& centre) {
  const int n = group->GetNumParams();
  // For an objective of 400 and 4 parameters c is 10; bounds 0 to 5 then limit sigma to 3.4. The
  // floor of 1e-10 keeps sigma above zero when the objective is 0.
  const double c = std::sqrt(std::max(1e-10, std::fabs(fcur)) / static_cast<double>(n));
  for (int i = 0; i < n; i++) {
    ParameterABC* p = group->GetParamPtr(i);
    const double lwr = p->GetLwrBnd();
    const double upr = p->GetUprBnd();
    const double est = p->GetEstVal();
    const double sigma = std::min(0.68 * (upr - lwr), c);
    double t = MyGaussRand(est, sigma);
    // Drawn for every parameter, used or not; moving it into the branches below would change the
    // random sequence of a run.
    const double B = 2.0 * SignedUniformRandom() - 1.0;
    // A draw past a bound lands between est and that bound (B >= 0) or the
    // other bound (B < 0), at the fraction |B| of the way.
    if (t > upr) t = (B >= 0.0) ? est + B * (upr - est) : est + B * (est - lwr);
    if (t < lwr) t = (B >= 0.0) ? est - B * (est - lwr) : est - B * (upr - est);
    // The group is changed at once, so a caller that may reject the move must save the values
    // first. centre needs one entry per parameter.
    p->SetEstVal(TelescopicCorrection(lwr, upr, centre[i], phi, t));
  }
}

void WriteAnnealingMetricsHead(FILE* file, const char* title, const AnnealingSettings& s,
                               double conv, int curIter, double rate) {
  std::fprintf(file, "\nAlgorithm Metrics\n");
  std::fprintf(file, "Algorithm               : %s\n", title);
  std::fprintf(file, "Desired Convergence Val : %E\n", s.convergenceVal);
  std::fprintf(file, "Actual Convergence Val  : %E\n", conv);
  std::fprintf(file, "Max Outer Iterations    : %d\n", s.outerIterations);
  std::fprintf(file, "Actual Outer Iterations : %d\n", curIter);
  std::fprintf(file, "Inner Iterations        : %d\n", s.innerIterations);
  // This is the share of the temperature kept per level: a rate of 0.9 prints as 90.00%.
  std::fprintf(file, "Temperature Reduction   : %.2lf%%\n", 100.0 * rate);
}

void WriteAnnealingMetricsTail(FILE* file, ModelABC* model, const AnnealingSettings& s,
                               const AnnealingCounters& c, double conv) {
  std::fprintf(file, "Transition Evals        : %d\n", c.transitions);
  std::fprintf(file, "Equilibration Evals     : %d\n", c.equilibrations);
  std::fprintf(file, "Rejected Transitions    : %d\n", c.rejected);
  std::fprintf(file, "Uphill Transitions      : %d\n", c.uphill);
  std::fprintf(file, "Downhill Transitions    : %d\n", c.downhill);
  std::fprintf(file, "Upper Violations        : %d\n", c.upperViolations);
  std::fprintf(file, "Lower Violations        : %d\n", c.lowerViolations);
  model->WriteMetrics(file);
  // The verdict depends on the convergence value alone, so a run that used all its levels still
  // counts as converged if the last value is low enough.
  if (s.convergenceVal >= conv) {
    std::fprintf(file, "Algorithm successfully converged on a solution\n");
  } else {
    std::fprintf(file,
                 "Algorithm failed to converge on a solution, more outer iterations may be "
                 "needed\n");
  }
}

// A caller that passes the kept objective as fnew gets '.' for a rejected move, because both
// values are then equal.
char AnnealingMoveSymbol(double fnew, double fcur) {
  if (fnew < fcur) return '-';
  if (fnew > fcur) return '+';
  return '.';
}

double AnnealingSerialFraction(const AnnealingSettings& s, int modelRuns) {
  // Both counts may reach the largest int: their product needs 64 bits.
  const long long moves = static_cast<long long>(s.outerIterations) * s.innerIterations;
  // With 100 melt trials and 20 levels of 10 moves, 150 runs give 50 / 200 = 0.25.
  return static_cast<double>(modelRuns - s.numInitialTrials) / static_cast<double>(moves);
}
