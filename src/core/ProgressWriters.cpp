/*
 * Shows how a search is getting on, through a small status file that is replaced on each report
 * and through console text for evaluation loops and line searches. The console writers take one
 * code per call, which either announces a phase or stands for a single item. Flags kept between
 * calls record whether the cursor is at the start of a line, so a closing message can end a
 * half-filled line first. A caller sends the start code, then its items, then the end code.
 */
#include "core/ProgressWriters.h"

#include <cstdio>

#include "core/Processes.h"
#include "core/ProgramType.h"
#include "core/TextSize.h"

namespace {
// Console progress state of the inner-loop writer.
bool m_bInnerAtLineStart = false;
// Items printed on the current console line, from 0 to 9 between calls; the tenth ends the line
// and resets the count.
int m_InnerItems = 0;
}  // namespace

void WriteStatus(float pct, int maxIter, int curIter, int numRuns) {
  STATUS_STRUCT status{pct, maxIter, curIter, numRuns};
  WriteStatus(&status);
}

void WriteStatus(STATUS_STRUCT* status) {
  if (ProcessNumber() != 0 || status == nullptr) return;
  char name[TEXT_SIZE];
  std::snprintf(name, sizeof(name), "VorStatus%d.txt", ProcessNumber());
  // The old file is removed and a new one written and closed within the call, so the file holds
  // the latest record only and earlier progress is not kept.
  std::remove(name);
  FILE* file = std::fopen(name, "w");
  if (file == nullptr) return;
  std::fprintf(file, "CurrentIteration : %d\n", status->curIter);
  std::fprintf(file, "MaximumIterations : %d\n", status->maxIter);
  std::fprintf(file, "PercentComplete : %lf\n", static_cast<double>(status->pct));
  std::fprintf(file, "ElapsedTime : %d\n", GetElapsedTime());
  std::fprintf(file, "ModelRuns : %d\n", status->numRuns);
  std::fclose(file);
}

void WriteInnerEval(int code, int evals, char marker) {
  const char* start = nullptr;
  // Three times a large budget passes the range of an int.
  long long number = evals;
  switch (code) {
    case -16:
      start = "\nEvaluating samples (requires %lld evals)\n";
      break;
    case -15:
      start = "\nEvaluating Complex (requires up to %lld evals)\n";
      // The 3LL factor widens the product before it is formed: evals of 1000000000 gives
      // 3000000000, where int arithmetic would overflow.
      number = 3LL * evals;
      break;
    case -14:
      start = "\nEvaluating global Jacobian (requires %lld evals)\n";
      break;
    case -13:
      start = "\nPerforming user-defined evaluations (requires %lld evals)\n";
      break;
    case -12:
      start = "\nEvaluating LHS samples (requires %lld evals)\n";
      break;
    case -11:
      start = "\nDDS is searching for a better solution.\n";
      break;
    case -10:
      start = "\nEvaluating samples (requires %lld evals)\n";
      break;
    case -9:
      start = "\nEvaluating inner bisections (requires at least %lld evals)\n";
      break;
    case -8:
      start = "\nEvaluating Mini Grid (requires %lld evals)\n";
      break;
    case -7:
      start = "\nAdjusting Lambda Parameter (max of %lld evals)\n";
      break;
    case -6:
      start = "\nPerforming Annealing Transitions (requires %lld evals)\n";
      break;
    case -5:
      start = "\nEvaluating Swarm (requires %lld evals)\n";
      break;
    case -4:
      start = "\nEvaluating Population Fitness (requires %lld evals)\n";
      break;
    case -3:
      // After 12 items two stand on an open line, which has to be ended here; after exactly 10 the
      // line is already closed and no extra feed is printed.
      if (!m_bInnerAtLineStart) std::printf("\n");
      std::printf("Operation is complete\n\n");
      m_bInnerAtLineStart = true;
      m_InnerItems = 0;
      return;
    default:
      break;
  }
  if (start != nullptr) {
    // This text has no conversion for a count, so it is written as it stands and evals is ignored.
    if (code == -11) {
      std::fputs(start, stdout);
    } else {
      std::printf(start, number);
    }
    m_bInnerAtLineStart = true;
    m_InnerItems = 0;
    return;
  }
  std::printf("%4d%c%c%c", code, marker, marker, marker);
  m_bInnerAtLineStart = false;
  // The break follows the number of items printed, not the value of code, so numbering may start
  // anywhere or skip and a line still holds ten.
  if (++m_InnerItems == 10) {
    std::printf("\n");
    m_bInnerAtLineStart = true;
    m_InnerItems = 0;
  }
}

namespace {
bool m_b1dAtLineStart = false;
}  // namespace

void Write1dSearch(int code, int evals) {
  switch (code) {
    case 0:
      std::printf("\nBeginning Brent Search (max of %d evals)\n", evals);
      break;
    case -1:
      std::printf("\nBeginning Golden Section Search (requires %d evals)\n", evals);
      break;
    case -2:
      if (!m_b1dAtLineStart) std::printf("\n");
      std::printf("\nGiving up on Brent method, switching to Golden Section\n");
      break;
    case -3:
      if (!m_b1dAtLineStart) std::printf("\n");
      std::printf("Search operation is complete\n\n");
      break;
    default:
      std::printf("%4d...", code);
      m_b1dAtLineStart = false;
      // Here the break follows the code itself: items 1 to 10 fill the first line and 11 to 20 the
      // next, with no counter to reset.
      if (code % 10 == 0) {
        std::printf("\n");
        m_b1dAtLineStart = true;
      }
      return;
  }
  // Reached by the start, switch and end messages, which all finish with a line feed; items return
  // earlier with their own flag value.
  m_b1dAtLineStart = true;
}
