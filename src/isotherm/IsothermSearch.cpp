#include "isotherm/IsothermSearch.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/Exception.h"
#include "isotherm/IsothermABC.h"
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
  for (int k = 0; k < steps; k++) {
    // Ties go to the earlier point of mid, lm, um, upr, lwr.
    const double xs[5] = {mid, lm, um, upr, lwr};
    const double fs[5] = {fmid, flm, fum, fupr, flwr};
    int best = 0;
    for (int j = 1; j < 5; j++) {
      if (fs[j] < fs[best]) best = j;
    }
    win->x = xs[best];
    win->f = fs[best];
    switch (best) {
      case 0:
        lwr = lm;
        flwr = flm;
        upr = um;
        fupr = fum;
        break;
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
  double cmin = (n > 0) ? c[0] : 0.0;
  double cmax = cmin;
  for (int i = 1; i < n; i++) {
    if (c[i] < cmin) cmin = c[i];
    if (c[i] > cmax) cmax = c[i];
  }
  *upper = 2.0 * cmax;
  *lower = 0.0;
  if (CheckOverflow(iso->q(0.0)) || CheckOverflow(iso->dqdc(0.0))) {
    *lower = (cmin / 10.0 > kSmallestLower) ? cmin / 10.0 : kSmallestLower;
  }
}

void ISO_ReadMaxBisections(const char* text, const char* begin, const char* end,
                           int* maxBisections) {
  const char* pos = std::strstr(text, begin);
  if (pos == nullptr) return;
  pos = ISO_GetLine(pos, nullptr);  // the marker's own line
  while (*pos != '\0') {
    char* line = nullptr;
    pos = ISO_GetLine(pos, &line);
    if (std::strstr(line, "MaxBisections") != nullptr) {
      char word[ISO_WORD_SIZE];
      int value = 0;
      if (std::sscanf(line, "%319s %d", word, &value) == 2) *maxBisections = value;
    }
    if (std::strcmp(line, end) == 0) break;
  }
}

double ISO_FivePointSearch(const std::function<double(double)>& F, double lower, double upper,
                           double C, int maxBisections) {
  Winner win;
  RunPass(F, lower, F(lower), upper, F(upper), maxBisections, &win);
  const Winner first = win;
  const double upr = 2.0 * C;
  RunPass(F, 0.0, F(0.0), upr, F(upr), maxBisections, &win);
  return (first.f < win.f) ? first.x : win.x;
}

bool ISO_CheckSolverMarkers(const char* text, const char* methodBegin, const char* methodEnd,
                            const char* dataBegin, const char* dataEnd) {
  const std::string missing =
      ISO_MissingMarkers(text, {methodBegin, methodEnd, dataBegin, dataEnd});
  if (missing.empty()) return true;
  std::printf("The following tokens are missing:\n%s", missing.c_str());
  return false;
}

bool ISO_ReadConstants(const char* text, int n, std::vector<double>* A, std::vector<double>* B,
                       std::vector<double>* D) {
  const char* pos = ISO_AfterMarkerLine(text, "BeginExperimentalConstants");
  if (ISO_CountLines(pos, "EndExperimentalConstants") != n) {
    std::printf("# of Aqueous/Sorbed Concentrations != # of Experimental Constants\n");
    return false;
  }
  A->assign(static_cast<size_t>(n), 0.0);
  B->assign(static_cast<size_t>(n), 0.0);
  D->assign(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; i++) {
    const size_t k = static_cast<size_t>(i);
    char* line = nullptr;
    pos = ISO_GetLine(pos, &line);
    if (std::sscanf(line, "%lf %lf %lf", &(*A)[k], &(*B)[k], &(*D)[k]) != 3) {
      LogErrorF(ERR_PARSE, "%s() : experimental constants line %d (|%s|) lacks one of A, B and D",
                ISO_GetEntry(), i, line);
      return false;
    }
  }
  return true;
}

bool ISO_ReadWeights(const char* text, int n, double* c, std::vector<double>* qo,
                     std::vector<double>* wC, std::vector<double>* wq) {
  const char* pos = ISO_AfterMarkerLine(text, "BeginConcentrations");
  if (ISO_CountLines(pos, "EndConcentrations") != n) {
    std::printf("# of Aqueous/Sorbed Concentrations != # of Total Concentrations\n");
    return false;
  }
  qo->assign(static_cast<size_t>(n), 0.0);
  wC->assign(static_cast<size_t>(n), 0.0);
  wq->assign(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; i++) {
    const size_t k = static_cast<size_t>(i);
    char* line = nullptr;
    pos = ISO_GetLine(pos, &line);
    char name[ISO_WORD_SIZE];
    if (std::sscanf(line, "%319s %lf %lf %lf %lf", name, &c[i], &(*qo)[k], &(*wC)[k], &(*wq)[k]) !=
        5) {
      LogErrorF(ERR_PARSE, "%s() : concentration row %d (|%s|) lacks one of C, qo, wC and wq",
                ISO_GetEntry(), i, line);
      return false;
    }
  }
  return true;
}

FILE* ISO_AppendOutput(const char* name) {
  FILE* file = std::fopen(name, "a");
  if (file == nullptr) FileOpenFailure(ISO_GetEntry(), name);
  return file;
}
