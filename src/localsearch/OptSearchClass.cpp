/*
 * Finds the multiple of a direction that minimises the objective along a line through the current
 * parameters. A bracketing phase first looks for three multiples whose middle one has the lowest
 * value; Brent's method or golden sections then narrow that interval. Every trial goes through one
 * evaluation routine, which puts the parameters and the stored objective back afterwards, so all
 * multiples are measured from the same origin. That routine also records the best point met, so
 * the caller must supply a starting best value and room for its coordinates. The bracket and the
 * minimum are kept in the object and reused by the next search.
 */
#include "localsearch/OptSearchClass.h"

#include <cmath>

#include "core/Exception.h"
#include "core/ModelABC.h"
#include "core/RunSettings.h"
#include "parameters/ParameterABC.h"
#include "parameters/ParameterGroup.h"
#include "run/ReportWriters.h"

const double gCGOLD = 0.3819660112501051;
const double gGOLD = 1.618033988749895;

namespace {
constexpr double kBracketLimit = 100.0;
constexpr double kTiny = 1e-10;
constexpr int kMaxBrentIters = 36;
// log10(1 - gCGOLD): the shrink of the interval per golden-section step.
constexpr double kLogShrink = -0.2089876402499787;

// Drops the oldest of three points and appends u; it is called once for the multiples and once for
// their values, to keep the two in step.
void Shift(double& a, double& b, double& c, double u) {
  a = b;
  b = c;
  c = u;
}
}  // namespace

OptSearchClass::OptSearchClass(ModelABC* model) : m_pModel(model) {
  m_NumParams = model->GetParamGroupPtr()->GetNumParams();
  const size_t np = static_cast<size_t>(m_NumParams);
  m_pStartPoint.assign(np, 0.0);
  m_pTrialPoint.assign(np, 0.0);
  m_pSavePoint.assign(np, 0.0);
  m_pSearchDir.assign(np, 0.0);
  ReadSection();
  IncCtorCount();
}

OptSearchClass::~OptSearchClass() { Destroy(); }

void OptSearchClass::Destroy() {
  // Guards the destructor count, since the destructor calls Destroy again after an explicit call.
  if (m_bDestroyed) return;
  m_bDestroyed = true;
  IncDtorCount();
}

const SectionMarkers& OptSearchSettings::Sections() {
  static const SectionMarkers markers = {{"Begin1dSearch", "End1dSearch"}};
  return markers;
}

KeywordTable OptSearchSettings::Keywords(OptSearchSettings* s) {
  KeywordTable keywords(Sections()[0].first);
  // The number of golden-section steps is the logarithm of the value.
  keywords.Real("1dSearchConvergeVal", &s->m_SearchConvVal)
      .Above(0.0)
      .Choice<int>("1dSearchMethod", &s->m_SearchType, {{"brent", 1}, {"goldensection", 0}},
                   WordMatch::kContains);
  return keywords;
}

void OptSearchClass::ReadSection() {
  const char* name = GetInFileName();
  FILE* file = std::fopen(name, "r");
  if (file == nullptr) {
    LogError(ERR_FILE_IO, "Couldn't open 1-D search config. file. Using Defaults");
    return;
  }
  // An absent section keeps the defaults without a word.
  const auto& section = Sections()[0];
  Keywords(this).ReadSection(file, name, section.first.c_str(), section.second.c_str());
  std::fclose(file);
}

// Returns the multiple only; the parameters end where they began, and moving them is left to the
// caller.
double OptSearchClass::CalcStepSize(const double* dir, double* pBestF, double* pBestX) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  group->ReadParams(m_pStartPoint.data());
  const double fStart = m_pModel->GetObjFuncVal();
  // CalcF reads the direction from this copy, so it has to be filled before the first trial.
  for (int i = 0; i < m_NumParams; i++) m_pSearchDir[static_cast<size_t>(i)] = dir[i];

  MIN_BRACKET_STRUCT* bracket = BracketMinimum(-1.0, 1.0, pBestF, pBestX);
  // A collapsed bracket has nothing left to refine.
  if (std::fabs(bracket->a - bracket->c) <= m_SearchConvVal) {
    BestOfBracket(bracket);
  } else if (m_SearchType == 1) {
    Brent(bracket, pBestF, pBestX);
  } else {
    GoldSect(bracket, pBestF, pBestX);
  }
  // Only a finite multiple may reach a parameter.
  m_StepSize = std::isfinite(m_pMinPt->x) ? m_pMinPt->x : 0.0;

  // CalcF restores the parameters and the stored value without a run, so the model itself was last
  // run at a trial point. This run brings it back to the start, and the exact comparison shows
  // whether it repeats its value.
  group->WriteParams(m_pStartPoint.data());
  const double f = m_pModel->Execute();
  m_BoundMinCount++;
  // After a user stop every run returns the largest double: not a fault.
  if (!(f == fStart) && !IsQuit()) {
    LogError(ERR_MODEL_EXE, "CalcStepSize() caused model to be inconsistent");
  }
  return m_StepSize;
}

// Shortens s until no parameter leaves its bounds, assuming that the group stands at the origin of
// the search. With x = 4, an upper bound of 5 and a direction entry of 2, s = 1 would reach 6 and
// is cut to 0.5. Later parameters are tested with the s already cut, so the tightest bound
// decides.
double OptSearchClass::LimitStepSize(double s, const double* dir) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  for (int i = 0; i < m_NumParams; i++) {
    // A parameter that does not move sets no limit, and skipping it avoids a division by zero.
    if (dir[i] == 0.0) continue;
    const ParameterABC* p = group->GetParamPtr(i);
    const double x = p->GetEstVal();
    const double upper = p->GetUprBnd();
    const double lower = p->GetLwrBnd();
    const double v = x + s * dir[i];
    if (v > upper) s = (upper - x) / dir[i];
    if (v < lower) s = (lower - x) / dir[i];
  }
  return s;
}

double OptSearchClass::CalcF(double s, double* pBestF, double* pBestX) {
  ParameterGroup* group = m_pModel->GetParamGroupPtr();
  group->ReadParams(m_pSavePoint.data());
  const double fSave = m_pModel->GetObjFuncVal();

  group->ReadParams(m_pTrialPoint.data());
  for (int i = 0; i < m_NumParams; i++) {
    const size_t ui = static_cast<size_t>(i);
    const ParameterABC* p = group->GetParamPtr(i);
    const double x = m_pSavePoint[ui];
    double y = x + s * m_pSearchDir[ui];
    if (!std::isfinite(y)) y = x;
    // A value past a bound is placed midway between the origin and that bound: from x = 4 with an
    // upper bound of 5, a request for 6 becomes 4.5.
    if (y > p->GetUprBnd()) y = (p->GetUprBnd() + x) / 2.0;
    if (y < p->GetLwrBnd()) y = (x + p->GetLwrBnd()) / 2.0;
    m_pTrialPoint[ui] = y;
  }
  group->WriteParams(m_pTrialPoint.data());
  const double f = m_pModel->Execute();
  if (f < *pBestF) {
    *pBestF = f;
    // Reads the point back from the group, so the recorded coordinates are the ones the model was
    // run with.
    group->ReadParams(pBestX);
  }
  // LimitStepSize and the next CalcF take the current parameters as the origin, so each trial must
  // end back here.
  group->WriteParams(m_pSavePoint.data());
  m_pModel->SetObjFuncVal(fSave);
  return f;
}

MIN_BRACKET_STRUCT* OptSearchClass::BracketMinimum(double s1, double s2, double* pBestF,
                                                   double* pBestX) {
  const double* dir = m_pSearchDir.data();
  const double f0 = m_pModel->GetObjFuncVal();
  double a, b, c, fa, fb, fc, u, fu;

  const double p = LimitStepSize(s1, dir);
  const double fp = CalcF(p, pBestF, pBestX);
  m_BoundMinCount++;
  const double q0 = LimitStepSize(s2, dir);
  const double fq = CalcF(q0, pBestF, pBestX);
  m_BoundMinCount++;
  // Orders the two ends so that going from a to b does not lead uphill; the search for c then
  // continues past b. As a result a can be larger than c.
  if (fq > fp) {
    a = q0, b = p, fa = fq, fb = fp;
  } else {
    a = p, b = q0, fa = fp, fb = fq;
  }

  // The origin is no worse than either end, so it already serves as the middle point and no
  // further run is needed.
  if ((f0 <= fa) && (f0 <= fb)) {
    *m_pBracket = {a, 0.0, b, fa, f0, fb};
    return m_pBracket;
  }

  c = LimitStepSize(b + gGOLD * (b - a), dir);
  fc = CalcF(c, pBestF, pBestX);
  m_BoundMinCount++;

  auto eval = [&](double s) {
    const double f = CalcF(s, pBestF, pBestX);
    m_BoundMinCount++;
    return f;
  };

  // Runs while the far end c is still lower than b. When c sits on a bound, a longer step is cut
  // back to the same c; a model that repeats its value then gives fc equal to fb, and the loop
  // ends.
  while (fc < fb) {
    const double r = (b - a) * (fb - fc);
    const double q = (b - c) * (fb - fa);
    const double diff = q - r;
    double den = std::fmax(std::fabs(diff), kTiny);
    if (diff < 0.0) den = -den;
    // Vertex of the parabola through a, b and c. For f = (s-3)*(s-3) the ends are -1 and 1, so c
    // is 4.236 with value 1.53; q is 38.8, r is 4.94 and u comes out as 3. It lies between b and c
    // and is lower than both, which gives the bracket 1, 3, 4.236.
    u = b - ((b - c) * q - (b - a) * r) / (2.0 * den);
    const double ulim = b + kBracketLimit * (c - b);

    if ((b - u) * (u - c) > 0.0) {
      u = LimitStepSize(u, dir);
      fu = eval(u);
      // With u below both b and c, the minimum lies between those two, and u becomes the middle
      // point.
      if (fu <= fc) {
        a = b, fa = fb, b = u, fb = fu;
        break;
      }
      // With u no lower than b, the values rise again before c, so a, b and u form the bracket.
      if (fu >= fb) {
        c = u, fc = fu;
        break;
      }
      // The parabola gave a value between those of c and b, which brackets nothing, so u is
      // dropped for a golden-ratio step past c.
      u = LimitStepSize(c + gGOLD * (c - b), dir);
      fu = eval(u);
      Shift(a, b, c, u);
      Shift(fa, fb, fc, fu);
    } else if ((c - u) * (u - ulim) > 0.0) {
      u = LimitStepSize(u, dir);
      fu = eval(u);
      const double cOld = c, bOld = b, fcOld = fc;
      Shift(a, b, c, u);
      Shift(fa, fb, fc, fu);
      if (fu < fcOld) {
        const double w = cOld + gGOLD * (cOld - bOld);
        const double fw = eval(w);
        Shift(a, b, c, w);
        Shift(fa, fb, fc, fw);
      }
    } else if ((u - ulim) * (ulim - c) >= 0.0) {
      // The parabola points too far out; one pass may go at most 100 times the distance from b to
      // c.
      u = LimitStepSize(ulim, dir);
      fu = eval(u);
      Shift(a, b, c, u);
      Shift(fa, fb, fc, fu);
    } else {
      u = LimitStepSize(c + gGOLD * (c - b), dir);
      fu = eval(u);
      Shift(a, b, c, u);
      Shift(fa, fb, fc, fu);
    }
  }
  *m_pBracket = {a, b, c, fa, fb, fc};
  return m_pBracket;
}

// Picks the lowest of the three points; on a tie the earlier one in the order a, b, c stays.
MinPtStruct* OptSearchClass::BestOfBracket(const MIN_BRACKET_STRUCT* bracket) {
  m_pMinPt->x = bracket->a;
  m_pMinPt->f = bracket->fa;
  if (bracket->fb < m_pMinPt->f) *m_pMinPt = {bracket->b, bracket->fb};
  if (bracket->fc < m_pMinPt->f) *m_pMinPt = {bracket->c, bracket->fc};
  return m_pMinPt;
}

MinPtStruct* OptSearchClass::GoldSect(MIN_BRACKET_STRUCT* bracket, double* pBestF, double* pBestX) {
  const double* dir = m_pSearchDir.data();
  BestOfBracket(bracket);
  double xb = m_pMinPt->x;
  double fbest = m_pMinPt->f;
  const double width = std::fabs(bracket->a - bracket->c);
  // Returns the best bracket point when the interval is already narrow enough, or when its width
  // is NaN.
  if (!(width > m_SearchConvVal)) return m_pMinPt;

  // Number of steps that bring the width below the convergence value, each leaving 0.618 of it.
  // From 2 down to 0.0001 the quotient is 20.6, so 21 steps are made and the final width is about
  // 0.00008.
  const int n = static_cast<int>(std::log10(m_SearchConvVal / width) / kLogShrink + 1.0);
  Write1dSearch(-1, n + 2);

  auto update = [&](double x, double f) {
    // The best point is tracked apart from the interval and starts from the bracket, so the result
    // is never worse than the bracket's own lowest value.
    if (f < fbest) {
      fbest = f;
      xb = x;
    }
  };
  auto eval = [&](double s) {
    const double f = CalcF(s, pBestF, pBestX);
    m_GoldSectCount++;
    return f;
  };

  double x0 = bracket->a;
  double x3 = bracket->c;
  double x1 = LimitStepSize((1.0 - gCGOLD) * x0 + gCGOLD * x3, dir);
  double f1 = eval(x1);
  update(x1, f1);
  Write1dSearch(1, 0);
  double x2 = LimitStepSize((1.0 - gCGOLD) * x3 + gCGOLD * x0, dir);
  double f2 = eval(x2);
  update(x2, f2);
  Write1dSearch(2, 0);

  for (int i = 0; i < n; i++) {
    Write1dSearch(i + 3, 0);
    // The lower inner point stays inside the reduced interval and is reused, so each step costs
    // one run. From -1 to 1 the inner points are -0.236 and 0.236; if the right one is lower, the
    // interval starts at -0.236, 0.236 becomes the left inner point, and only 0.528 is new.
    if (f2 < f1) {
      x0 = x1;
      x1 = x2;
      f1 = f2;
      x2 = LimitStepSize(gCGOLD * x0 + (1.0 - gCGOLD) * x3, dir);
      f2 = eval(x2);
      update(x2, f2);
    } else {
      x3 = x2;
      x2 = x1;
      f2 = f1;
      x1 = LimitStepSize((1.0 - gCGOLD) * x0 + gCGOLD * x3, dir);
      f1 = eval(x1);
      update(x1, f1);
    }
  }
  *m_pMinPt = {xb, fbest};
  Write1dSearch(-3, 0);
  return m_pMinPt;
}

MinPtStruct* OptSearchClass::Brent(MIN_BRACKET_STRUCT* bracket, double* pBestF, double* pBestX) {
  const double* dir = m_pSearchDir.data();
  const double tol = m_SearchConvVal;
  // The bracket may run in either direction, while the tests below need the lower end first.
  double lo = std::fmin(bracket->a, bracket->c);
  double hi = std::fmax(bracket->a, bracket->c);
  // x holds the best point so far, w the second best and v the earlier w; the three supply the
  // parabola. All start at the middle of the bracket.
  double x = bracket->b, w = bracket->b, v = bracket->b;
  double fx = bracket->fb, fw = bracket->fb, fv = bracket->fb;
  double e = 0.0;
  double d = 0.0;
  Write1dSearch(0, kMaxBrentIters);

  int stopIter = 0;
  for (int iter = 1;; iter++) {
    Write1dSearch(iter, 0);
    const double xm = (lo + hi) / 2.0;
    // The tolerance is relative to x; the small constant keeps it above zero when x is 0.
    const double tol1 = tol * std::fabs(x) + kTiny;
    const double tol2 = 2.0 * tol1;
    // Holds once neither end of the interval is farther than tol2 from x.
    if (std::fabs(x - xm) <= tol2 - (hi - lo) / 2.0) {
      stopIter = iter;
      break;
    }
    bool parabola = false;
    // e is the step before last. It is 0 on the first pass, so the search opens with a
    // golden-section step.
    if (std::fabs(e) > tol1) {
      const double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2.0 * (q - r);
      if (q > 0.0) p = -p;
      q = std::fabs(q);
      const double etemp = e;
      e = d;
      // Accepts the parabola only if its step is shorter than half the step before last and lands
      // strictly inside the interval. This forces the steps to shrink.
      if (!((std::fabs(p) >= std::fabs(q * etemp / 2.0)) || (p <= q * (lo - x)) ||
            (p >= q * (hi - x)))) {
        parabola = true;
        d = p / q;
        const double u = x + d;
        if ((u - lo < tol2) || (hi - u < tol2)) d = (xm - x >= 0.0) ? tol1 : -tol1;
      }
    }
    if (!parabola) {
      // The golden-section step goes into the longer side of the interval.
      e = (x >= xm) ? lo - x : hi - x;
      d = gCGOLD * e;
    }
    double u;
    if (std::fabs(d) >= tol1) {
      u = x + d;
    } else {
      // Moves at least tol1, since a closer point could not be told apart from x.
      u = (d >= 0.0) ? x + tol1 : x - tol1;
    }
    u = LimitStepSize(u, dir);
    const double fu = CalcF(u, pBestF, pBestX);
    m_BrentCount++;

    // An equal value is taken as a flat bottom and ends the search with x as the answer.
    if (fu == fx) {
      stopIter = iter;
      break;
    }
    if (fu < fx) {
      // The old x becomes the end of the interval on the side the search has moved away from.
      if (u >= x) {
        lo = x;
      } else {
        hi = x;
      }
      v = w, fv = fw;
      w = x, fw = fx;
      x = u, fx = fu;
    } else {
      if (u < x) {
        lo = u;
      } else {
        hi = u;
      }
      if ((fu <= fw) || (w == x)) {
        v = w, fv = fw;
        w = u, fw = fu;
      } else if ((fu <= fv) || (v == x) || (v == w)) {
        v = u, fv = fu;
      }
    }
    if (iter == kMaxBrentIters) {
      Write1dSearch(-2, 0);
      // The bracket was only read, never changed, so golden sections can start over from its full
      // width.
      return GoldSect(bracket, pBestF, pBestX);
    }
  }
  // Stopping on the first pass means that nothing was refined, so the work goes to golden
  // sections.
  if (stopIter == 1) {
    Write1dSearch(-2, 0);
    return GoldSect(bracket, pBestF, pBestX);
  }
  *m_pMinPt = {x, fx};
  Write1dSearch(-3, 0);
  return m_pMinPt;
}

void OptSearchClass::WriteMetrics(FILE* file) {
  std::fprintf(file, "\nOne Dimensional Search Metrics\n");
  std::fprintf(file, "Search Type          : %s",
               (m_SearchType == 1) ? "Brent\n" : "Golden Section\n");
  std::fprintf(file, "Convergence Val      : %E\n", m_SearchConvVal);
  std::fprintf(file, "Bound Min Evals      : %d\n", m_BoundMinCount);
  std::fprintf(file, "Golden Section Evals : %d\n", m_GoldSectCount);
  std::fprintf(file, "Brent Evals          : %d\n", m_BrentCount);
}
