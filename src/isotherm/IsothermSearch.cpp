/*
 * Finds, for one sample at a time, the concentration with the smallest objective, and reads the
 * numbers the solvers need from the isotherm text. The search runs twice over different intervals,
 * narrowing around the best of five points, and keeps the better result. The readers share the
 * line buffer of ISO_GetLine, so a line is used up before the next one is fetched. The marker
 * check belongs before the row readers, which rely on their begin marker being present.
 */
#include "isotherm/IsothermSearch.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Exception.h"
#include "isotherm/IsothermABC.h"
#include "isotherm/IsothermRows.h"
#include "isotherm/IsothermText.h"

namespace {
constexpr double kSmallestLower = 1e-10;

struct Winner {
  double x = 0.0;
  double f = 0.0;
};

// One pass from the two ends already evaluated; the step winner carries
// over between passes.
void RunPass(const std::function<double(double)>& F, double lwr, double flwr, double upr,
             double fupr, int steps, Winner* win) {
  double d = upr - lwr;
  double lm = lwr + 0.25 * d;
  double mid = lwr + 0.5 * d;
  double um = lwr + 0.75 * d;
  double flm = F(lm);
  double fmid = F(mid);
  double fum = F(um);
  // A step keeps the part of the interval around the best point and reuses the values already
  // known there. On [0, 8] the points are 0, 2, 4, 6 and 8: best at 4 gives [2, 6], at 2 gives [0,
  // 4], at 6 gives [4, 8], at 8 gives [6, 8] and at 0 gives [0, 2].
  for (int k = 0; k < steps; k++) {
    // Ties go to the earlier point of mid, lm, um, upr, lwr.
    const double xs[5] = {mid, lm, um, upr, lwr};
    const double fs[5] = {fmid, flm, fum, fupr, flwr};
    int best = 0;
    for (int j = 1; j < 5; j++) {
      if (fs[j] < fs[best]) best = j;
    }
    // Recorded before the interval shrinks, so the quarter points computed at the end of the last
    // step are not compared. With 0 steps win stays as it came in.
    win->x = xs[best];
    win->f = fs[best];
    switch (best) {
      case 0:
        lwr = lm;
        flwr = flm;
        upr = um;
        fupr = fum;
        break;
      // The old lower quarter point is the middle of the new half, so its value moves over without
      // another call of F. The ends must move before mid is overwritten.
      case 1:
        upr = mid;
        fupr = fmid;
        mid = lm;
        fmid = flm;
        break;
      case 2:
        lwr = mid;
        flwr = fmid;
        mid = um;
        fmid = fum;
        break;
      // The best point is an end, so only the outer quarter is kept. No known point lies in its
      // middle, which costs one more evaluation than the other cases.
      case 3:
        lwr = um;
        flwr = fum;
        mid = um + 0.5 * (upr - um);
        fmid = F(mid);
        break;
      default:
        upr = lm;
        fupr = flm;
        mid = lwr + 0.5 * (lm - lwr);
        fmid = F(mid);
        break;
    }
    d = upr - lwr;
    lm = lwr + 0.25 * d;
    um = lwr + 0.75 * d;
    flm = F(lm);
    fum = F(um);
  }
}
}  // namespace

void ISO_SearchBounds(IsothermABC* iso, const double* c, int n, double* lower, double* upper) {
  // Without samples both extremes are 0, and so is the upper bound.
  double cmin = (n > 0) ? c[0] : 0.0;
  double cmax = cmin;
  for (int i = 1; i < n; i++) {
    if (c[i] < cmin) cmin = c[i];
    if (c[i] > cmax) cmax = c[i];
  }
  *upper = 2.0 * cmax;
  *lower = 0.0;
  // Tests the isotherm with its current parameters, so these must be set first. For concentrations
  // from 5 to 40 the bounds are 0 and 80, or 0.5 and 80 on overflow; a smallest concentration of 0
  // gives 1e-10, which keeps the search off the point that overflows.
  if (CheckOverflow(iso->q(0.0)) || CheckOverflow(iso->dqdc(0.0))) {
    *lower = (cmin / 10.0 > kSmallestLower) ? cmin / 10.0 : kSmallestLower;
  }
}

KeywordTable ISO_MethodKeywords(const char* begin, int* maxBisections) {
  KeywordTable keywords(begin);
  // 0 halvings solve every sample to 0.
  keywords.Int("MaxBisections", maxBisections).Between(0, ISO_MAX_BISECTIONS);
  return keywords;
}

bool ISO_ReadMaxBisections(const char* text, const char* begin, const char* end,
                           int* maxBisections) {
  const char* pos = std::strstr(text, begin);
  // A text without the section is no error: the caller's value stands, so it must hold the default
  // beforehand.
  if (pos == nullptr) return true;
  const KeywordTable keywords = ISO_MethodKeywords(begin, maxBisections);
  pos = ISO_GetLine(pos, nullptr);  // the marker's own line
  while (*pos != '\0') {
    char* line = nullptr;
    pos = ISO_GetLine(pos, &line);
    if (std::strcmp(line, end) == 0) break;
    // Other lines of the section are not this reader's.
    const KeywordVerdict verdict = keywords.Check(line);
    // Checking comes before taking, so a refused line ends the reading without being stored.
    if (verdict.kind == KeywordVerdict::kRefused) {
      LogErrorF(ERR_PARSE, "%s() : %s (in %s of IsothermIn.txt)", ISO_GetEntry(),
                verdict.message.c_str(), begin);
      return false;
    }
    if (verdict.kind != KeywordVerdict::kUnknown) keywords.Take(line);
  }
  return true;
}

double ISO_FivePointSearch(const std::function<double(double)>& F, double lower, double upper,
                           double C, int maxBisections) {
  Winner win;
  RunPass(F, lower, F(lower), upper, F(upper), maxBisections, &win);
  // Copied because the second pass writes its own winner into win.
  const Winner first = win;
  const double upr = 2.0 * C;
  RunPass(F, 0.0, F(0.0), upr, F(upr), maxBisections, &win);
  return (first.f < win.f) ? first.x : win.x;
}

bool ISO_CheckSolverMarkers(const char* text, const char* methodBegin, const char* methodEnd,
                            const char* dataBegin, const char* dataEnd) {
  const std::string missing =
      ISO_MissingMarkers(text, {methodBegin, methodEnd, dataBegin, dataEnd});
  // The missing markers are gathered first, so one message names them all.
  if (missing.empty()) return true;
  std::printf("The following tokens are missing:\n%s", missing.c_str());
  return false;
}

bool ISO_ReadConstants(const char* text, int n, std::vector<double>* A, std::vector<double>* B,
                       std::vector<double>* D) {
  // The begin marker must be in the text: without it the position is null, and ISO_CountLines
  // reads through it.
  const char* pos = ISO_AfterMarkerLine(text, ISO_BEGIN_CONSTANTS);
  // Counting leaves pos at the first row, and an equal count ensures that the loop below stops
  // short of the end marker.
  if (ISO_CountLines(pos, ISO_END_CONSTANTS) != n) {
    std::printf("# of Aqueous/Sorbed Concentrations != # of Experimental Constants\n");
    return false;
  }
  // Sized before the loop because the columns hold addresses of elements, which a later growth
  // could move. After a failed row the remaining elements are 0.
  A->assign(static_cast<size_t>(n), 0.0);
  B->assign(static_cast<size_t>(n), 0.0);
  D->assign(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; i++) {
    const size_t k = static_cast<size_t>(i);
    char* line = nullptr;
    pos = ISO_GetLine(pos, &line);
    // The mass balance C + (B / D) q = A: a total concentration, and the
    // sorbent per volume of solution.
    const IsoRowRead read = ISO_ReadRow(line,
                                        {{"A", IsoRange::kAtLeastZero, &(*A)[k]},
                                         {"B", IsoRange::kAtLeastZero, &(*B)[k]},
                                         {"D", IsoRange::kAboveZero, &(*D)[k]}},
                                        3);
    if (!read.refusal.empty()) {
      LogErrorF(ERR_PARSE, "%s() : experimental constants line %d (|%s|): %s", ISO_GetEntry(), i,
                line, read.refusal.c_str());
      return false;
    }
    // A malformed word also ends here: "2 x 1" yields one number and no refusal, since 3 are
    // required.
    if (read.numbers < 3) {
      LogErrorF(ERR_PARSE, "%s() : experimental constants line %d (|%s|) lacks one of A, B and D",
                ISO_GetEntry(), i, line);
      return false;
    }
  }
  return true;
}

bool ISO_ReadWeights(const char* text, int n, double* c, std::vector<double>* qo,
                     std::vector<double>* wC, std::vector<double>* wq) {
  const char* pos = ISO_AfterMarkerLine(text, ISO_BEGIN_CONCENTRATIONS);
  if (ISO_CountLines(pos, ISO_END_CONCENTRATIONS) != n) {
    std::printf("# of Aqueous/Sorbed Concentrations != # of Total Concentrations\n");
    return false;
  }
  // The three vectors are sized here, but c belongs to the caller and must already have room for n
  // values.
  qo->assign(static_cast<size_t>(n), 0.0);
  wC->assign(static_cast<size_t>(n), 0.0);
  wq->assign(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; i++) {
    const size_t k = static_cast<size_t>(i);
    char* line = nullptr;
    pos = ISO_GetLine(pos, &line);
    // A measured sorbed amount may lie below 0 (a mass balance of noisy
    // measurements); a weight of 0 leaves that deviation out.
    const IsoRowRead read = ISO_ReadRow(TextAfterFirstWord(line),
                                        {{"concentration", IsoRange::kAtLeastZero, &c[i]},
                                         {"sorbed amount", IsoRange::kAnyValue, &(*qo)[k]},
                                         {"aqueous weight", IsoRange::kAtLeastZero, &(*wC)[k]},
                                         {"sorbed weight", IsoRange::kAtLeastZero, &(*wq)[k]}},
                                        4);
    if (!read.refusal.empty()) {
      LogErrorF(ERR_PARSE, "%s() : concentration row %d (|%s|): %s", ISO_GetEntry(), i, line,
                read.refusal.c_str());
      return false;
    }
    // The row's name is skipped before reading, so "s1 2.0 0.5 1" yields three numbers and is
    // rejected.
    if (read.numbers < 4) {
      LogErrorF(ERR_PARSE, "%s() : concentration row %d (|%s|) lacks one of C, qo, wC and wq",
                ISO_GetEntry(), i, line);
      return false;
    }
  }
  return true;
}

FILE* ISO_AppendOutput(const char* name) {
  // Append mode keeps what the file already holds.
  FILE* file = std::fopen(name, "a");
  if (file == nullptr) FileOpenFailure(ISO_GetEntry(), name);
  return file;
}
