// Pieces the three annealing programs share: the settings of their input
// section, the temperature rules after the melt, the Metropolis test, the
// convergence measure and the metrics.
#ifndef VORLANE_ANNEALING_ANNEALINGSCHEDULE_H
#define VORLANE_ANNEALING_ANNEALINGSCHEDULE_H

#include <cstdio>
#include <functional>
#include <vector>

#include "core/KeywordTable.h"

class ModelABC;
class ParameterABC;
class ParameterGroup;

// Which program reads the section: the keywords and their order differ.
enum class AnnealingKind { Continuous, VanderbiltLouie, Combinatorial };

// Final-temperature modes of the continuous program.
constexpr int SA_FINAL_NONE = 0;
constexpr int SA_FINAL_GIVEN = 1;
constexpr int SA_FINAL_COMPUTED = 2;
constexpr int SA_FINAL_BEN_AMEUR = 3;

// Transition methods.
constexpr int SA_MOVE_UNIFORM = 0;
constexpr int SA_MOVE_GAUSS = 1;
constexpr int SA_MOVE_VANDERBILT = 2;

// The settings of the BeginSimulatedAlg section, with their defaults.
struct AnnealingSettings {
  // Melt trials.
  int numInitialTrials = 100;
  // TemperatureScaleFactor: the temperature's factor per level.
  double reductionRate = 0.9;
  int finalMode = SA_FINAL_NONE;
  double finalTemp = 10.0;
  // A FinalTemperature line was read (Vanderbilt-Louie).
  bool finalGiven = false;
  int transition = SA_MOVE_GAUSS;
  // Temperature levels, and moves per level.
  int outerIterations = 20;
  int innerIterations = 10;
  double convergenceVal = 0.001;

  // The keywords of the kind, in its order (the first keyword found takes
  // the line).
  static KeywordTable Keywords(AnnealingKind kind, AnnealingSettings* s);
  static const SectionMarkers& Sections();
};

// Reads the BeginSimulatedAlg section of the input file for the kind. The
// melt and a level need at least one trial each, so smaller counts are
// replaced by the defaults with a message.
AnnealingSettings ReadAnnealingSettings(AnnealingKind kind);

// Makes the melt and level arrays of a run (make allocates them) when the
// algorithm is built, on every process or on process 0 alone; counts too
// large for memory end the run on every process with one line naming the
// settings. Every process must call it.
void MakeAnnealingArrays(const AnnealingSettings& s, bool everyProcess,
                         const std::function<void()>& make);

// Counters and acceptance statistics every annealing program keeps.
struct AnnealingCounters {
  int meltEvals = 0;
  int transitions = 0;
  int rejected = 0;
  int equilibrations = 0;
  int upperViolations = 0;
  int lowerViolations = 0;
  int uphill = 0;
  int downhill = 0;
  double finalProb = -1.0;
  double initialProb = -1.0;
  double probSum = 0.0;
  int uphillTests = 0;

  // Start of a level: no uphill test yet.
  void BeginLevel() {
    probSum = 0.0;
    uphillTests = 0;
  }
  // End of a level: the average probability of its uphill tests.
  void EndLevel();
};

// The fraction of the moves one process has made after modelRuns runs (the
// melt's trials not counted).
double AnnealingSerialFraction(const AnnealingSettings& s, int modelRuns);

// Metropolis test of a move from fcur to fnew at temperature T, with equal
// objectives taken as downhill. True when the move is kept.
bool MetropolisAccept(double fnew, double fcur, double T, AnnealingCounters* counters);

// The level's relative distance of the median from the best value,
// |(median - best) / median|, over the first n values (sorted in place): 0
// where the median is the best value, |best| where the median is 0, and 1
// where it is not a number (an infinite median); previous when there is no
// value.
double AnnealingConvergence(double* values, int n, double best, double previous);

// Start temperature T0 and reduction rate of the continuous program's
// final-temperature mode, from the melt's average energy change dE, the
// start value ts and the melt values (ascending, n of them). tf receives the
// final temperature where the mode computes one.
void ContinuousSchedule(const AnnealingSettings& s, double dE, double ts,
                        const std::vector<double>& sortedMelt, int n, double* T0, double* rate,
                        double* tf);
// T0 <= 0 (or not finite) after a degenerate melt: a warning and T0 = 1.
double GuardInitialTemperature(double T0);
// The reduction rate, replaced by (1 / T0)^(1 / outer) with a warning when
// it is not in (0, 1).
double CheckReductionRate(double rate, double T0, int outer);
// Temperature at which a fraction chi0 of uphill steps between neighbouring
// melt values is accepted, by the Ben-Ameur iteration from ts; false when the
// iteration meets a non-finite ratio or has no pair.
bool BenAmeurTemperature(const std::vector<double>& sortedMelt, int n, double chi0, double ts,
                         double* T);

// The window move of one parameter shared by the melt and the uniform move:
// a window of a fifth of range around est, placed inside the bounds.
// With report, values past a bound are printed before their replacement.
double WindowMove(ParameterABC* p, double range, AnnealingCounters* counters, bool report);

// The Gauss move of every parameter of the group from its current value,
// the step capped by the objective fcur, the telescoping window centred on
// centre.
void AnnealingGaussMove(ParameterGroup* group, double fcur, double phi,
                        const std::vector<double>& centre);

// The metrics lines every annealing program writes: the head, from the title
// to the reduction rate, and the tail, from the transition counts to the
// convergence verdict (the model's metrics included).
void WriteAnnealingMetricsHead(FILE* file, const char* title, const AnnealingSettings& s,
                               double conv, int curIter, double rate);
void WriteAnnealingMetricsTail(FILE* file, ModelABC* model, const AnnealingSettings& s,
                               const AnnealingCounters& c, double conv);

// '-', '+' or '.' as a move from fcur to fnew went down, up or nowhere.
char AnnealingMoveSymbol(double fnew, double fcur);

#endif
