// The frame every program entry runs in: it builds the file-based model and
// what runs on it, refuses an objective a least-squares program cannot take,
// says what a warm start does, calibrates with the regression statistics or
// optimises, and tears down. A program declares what it needs: the refusal
// line of a least-squares program is given to the frame, and an algorithm
// says through AlgorithmABC::ResumesOnWarmStart whether it resumes.
#ifndef VORLANE_RUN_PROGRAMFRAME_H
#define VORLANE_RUN_PROGRAMFRAME_H

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "core/AlgorithmABC.h"
#include "core/KeywordTable.h"

class Model;
class ModelABC;
class ParameterGroup;

using AlgorithmMaker = std::function<std::unique_ptr<AlgorithmABC>(ModelABC*)>;

// Builds the model and the algorithm make builds on it, then runs Calibrate
// under the weighted sum of squared errors and Optimize under any other
// objective; deletes the algorithm, then the model. With leastSquaresOnly
// (not null) any other objective prints that line and nothing else is built
// or run.
void RunProgram(const char* leastSquaresOnly, const AlgorithmMaker& make);

// RunProgram of an algorithm built as Alg(model, args...).
template <class Alg, class... Args>
void RunAlgorithm(Args... args) {
  RunProgram(nullptr, [args...](ModelABC* model) -> std::unique_ptr<AlgorithmABC> {
    return std::make_unique<Alg>(model, args...);
  });
}
template <class Alg, class... Args>
void RunLeastSquaresAlgorithm(const char* refusal, Args... args) {
  RunProgram(refusal, [args...](ModelABC* model) -> std::unique_ptr<AlgorithmABC> {
    return std::make_unique<Alg>(model, args...);
  });
}

// For the programs that are no single algorithm (the statistics, Jacobian,
// evaluation, Hessian and gradient programs and the two-stage swarm): the
// model, the refusal as in RunProgram, the warm-start note of a program that
// resumes or not, body on the model, the model deleted.
void RunModelProgram(const char* leastSquaresOnly, bool resumes,
                     const std::function<void(Model*)>& body);

// Steps of the programs that analyse given points (the statistics, Jacobian,
// evaluation, Hessian and gradient programs); program ("Jacobian_Program",
// ...) names the caller in messages.

// The first set of BeginInitParams of the main input file (never the copy
// without the surrogate block) into the model's parameter group; the
// section and its first row are required.
void TakeFirstInitialSet(ModelABC* model);
// The penalty that the model-evaluation program adds to the objective of a
// listed set outside the bounds: "PenalizeInfeasibleParameters <yes|no>
// <factor>", looked up in the whole file.
struct PenaltySettings {
  bool m_bPenalize = true;  // a word that begins with "no" turns it off
  double m_Factor = 1.0;    // a missing factor is 1; 0 adds nothing

  static KeywordTable Keywords(PenaltySettings* s);
};
// Begins this process's main report afresh with the setup block of an
// analysis under title, trailer (when not null) its last line; the same
// block goes to standard output.
void BeginAnalysisReport(ModelABC* model, const char* program, const char* title,
                         const char* trailer);
// write on this process's main report (appended), then on standard output.
void AppendToReport(const char* program, const std::function<void(FILE*)>& write);
// A rows x cols matrix, one row a line, into the file name (process 0 only).
void WriteMatrixFile(const char* program, const char* name, double** matrix, int rows, int cols);

// Who appends the regression statistics to their main report.
enum class StatsReport {
  kProcessZero,
  // Every process, after a line saying that they describe process 0's point
  // (the statistics are computed there); only process 0 prints them.
  kEveryProcess,
};

// Calibrate of a search: a statistics object on the model, the search
// (Optimize), then the statistics of the point the model holds, computed by
// every process together and appended to the main report.
void CalibrateWithStats(AlgorithmABC* algorithm, ModelABC* model,
                        StatsReport who = StatsReport::kProcessZero);

// The warm start from the record: the best recorded evaluation of all
// processes, one value per parameter (search space) and then its objective,
// with the model's run numbering continued from this process's record. The
// current parameter values stand where nothing is recorded.
std::vector<double> RecordedBestPoint(ModelABC* model);
// The same point written into the model's parameter group.
void WarmStartFromRecord(ModelABC* model);

#endif
