// Distribution functions and residual tests of the statistics.
#include "stats/StatUtility.h"

#include <cmath>
#include <vector>

#include "core/Exception.h"
#include "core/MatrixRoutines.h"

namespace {

constexpr double PI = 3.141592653589793;
constexpr double SQRT2 = 1.4142135623730951;

// The distribution function jumps slightly where the complementary error function changes
// formula, so some probabilities are never matched to 1e-10; the bisection then stops once
// the bracket no longer shrinks instead of looping forever.
constexpr int MAX_BISECTIONS = 200;

// The Student and F distribution functions integrate to 1e-6 by the trapezoidal rule. A
// density that is not a number, or an interval far wider than the density, would keep the
// halving going for ever; 2^20 + 1 points are ample for every interval the quantiles use.
constexpr int MIN_HALVINGS = 5;
constexpr int MAX_HALVINGS = 20;
constexpr double INTEGRAL_TOL = 1e-6;

// Neither quantile has a finite answer at p = 1 (the Student one also at p = 0), and the
// numerical distribution functions may never quite reach a probability next to it, so the
// bracketing stops at these points and returns them. The Student cap keeps the integration
// step below 0.25 there.
constexpr double MAX_STUDENT_QUANTILE = 262144.0;  // 2^18
constexpr double MAX_F_QUANTILE = 1073741824.0;    // 2^30
constexpr int MIN_F_BISECTIONS = 5;

// Extended trapezoidal rule with repeated halving of the step.
template <class Density>
double Trapezoid(const Density& pdf, double lo, double hi) {
  double h = hi - lo;
  double s = (pdf(lo) + pdf(hi)) * h / 2.0;
  long points = 1;  // new points in the next pass
  for (int k = 1; k <= MAX_HALVINGS; k++) {
    h /= 2.0;
    double sum = 0.0;
    for (long j = 0; j < points; j++) sum += pdf(lo + static_cast<double>(2 * j + 1) * h);
    const double prev = s;
    s = s / 2.0 + h * sum;
    points *= 2;
    if (k >= MIN_HALVINGS && fabs(s - prev) <= INTEGRAL_TOL) break;
  }
  return s;
}

// Integrates [a, b] as pieces each no wider than the larger of its left end and 1. A single
// pass of the rule over a range far wider than the density samples it too coarsely: it misses
// a peak near 0 and can even settle on a sum of nearly zero density values.
template <class Density>
double DoublingPieces(const Density& pdf, double a, double b) {
  double s = 0.0;
  double lo = a;
  while (lo < b) {
    double hi = (2.0 * lo > 1.0) ? 2.0 * lo : 1.0;
    if (hi > b) hi = b;
    s += Trapezoid(pdf, lo, hi);
    lo = hi;
  }
  return s;
}

// Student density with its gamma factor evaluated once per integral.
class StudentDensity {
 public:
  explicit StudentDensity(int df)
      : m_df(df), m_scale(exp(GammaLn((df + 1) / 2.0) - GammaLn(df / 2.0)) / sqrt(PI * df)) {}
  double operator()(double t) const { return m_scale * pow(1.0 + t * t / m_df, -(m_df + 1) / 2.0); }

 private:
  double m_df;
  double m_scale;
};

// F density, evaluated in logarithms: the power terms alone overflow for many degrees of
// freedom even where the density is small.
class FDensity {
 public:
  FDensity(int m, int n)
      : m_m(m),
        m_ratio(static_cast<double>(m) / n),
        m_half(m / 2.0),
        m_halfSum((m + n) / 2.0),
        m_lnScale(GammaLn((m + n) / 2.0) - GammaLn(n / 2.0) - GammaLn(m / 2.0) +
                  m_half * log(m_ratio)) {}
  double operator()(double x) const {
    if (x < 0.0) return 0.0;
    if (x == 0.0) {
      if (m_m == 1) return HUGE_VAL;
      if (m_m == 2) return exp(m_lnScale);
      return 0.0;
    }
    return exp(m_lnScale + (m_half - 1.0) * log(x) - m_halfSum * log1p(x * m_ratio));
  }

 private:
  int m_m;
  double m_ratio;
  double m_half;
  double m_halfSum;
  double m_lnScale;
};

// ln C(a, b) with the same convention as nCr (0 when min(b, a - b) < 1).
double LnCombination(int a, int b) {
  const int k = (b < a - b) ? b : a - b;
  if (k < 1) return 0.0;
  return GammaLn(a + 1.0) - GammaLn(k + 1.0) - GammaLn(a - k + 1.0);
}

double MedianOfCopy(const double* values, int n) {
  std::vector<double> sorted(values, values + n);
  SortInc(sorted.data(), n);
  return (n % 2 == 1) ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2.0;
}

}  // namespace

double GammaLn(double x) {
  static const double cof[6] = {76.18009172947146,  -86.50532032941677,   24.01409824083091,
                                -1.231739572450155, 0.001208650973866179, -0.000005395239384953};
  double ser = 1.000000000190015;
  for (int j = 0; j < 6; j++) ser += cof[j] / (x + j + 1);
  const double tmp = (x + 5.5) - (x + 0.5) * log(x + 5.5);
  return log(2.5066282746310005 * ser / x) - tmp;
}

double CalcMean(const double* values, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; i++) sum += values[i];
  return sum / n;
}

double CalcMedian(double* values, int n) {
  SortInc(values, n);
  return (n % 2 == 1) ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

double MedianConvergence(double median, double best) {
  if (median == best) return 0.0;
  if (median == 0.0) return std::fabs(best);
  const double conv = std::fabs((median - best) / median);
  return std::isnan(conv) ? 1.0 : conv;
}

double CalcStdDev(const double* values, int n, int type) {
  if (type == 2) {
    std::vector<double> sorted(values, values + n);
    SortInc(sorted.data(), n);
    return (sorted[static_cast<int>(0.84 * n)] - sorted[static_cast<int>(0.16 * n)]) / 2.0;
  }
  const double centre = (type == 0) ? CalcMean(values, n) : MedianOfCopy(values, n);
  double sum = 0.0;
  int dropped = 0;
  for (int i = 0; i < n; i++) {
    const double d = (values[i] - centre) * (values[i] - centre);
    if (CheckOverflow(d)) {
      dropped++;
    } else {
      sum += d;
    }
  }
  return sqrt(sum / (n - dropped));
}

double CalcSkewness(const double* values, int n) {
  const double mean = CalcMean(values, n);
  const double sd = CalcStdDev(values, n, 0);
  double sum = 0.0;
  for (int i = 0; i < n; i++) sum += pow((values[i] - mean) / sd, 3);
  const double dn = n;
  return dn / ((dn - 1.0) * (dn - 2.0)) * sum;
}

double CalcKurtosis(const double* values, int n) {
  const double mean = CalcMean(values, n);
  const double sd = CalcStdDev(values, n, 0);
  double sum = 0.0;
  for (int i = 0; i < n; i++) sum += pow((values[i] - mean) / sd, 4);
  const double dn = n;
  return dn * (dn + 1.0) / ((dn - 1.0) * (dn - 2.0) * (dn - 3.0)) * sum -
         3.0 * (dn - 1.0) * (dn - 1.0) / ((dn - 2.0) * (dn - 3.0));
}

double GetCritValNormPPCC(int n) {
  const double m = (n > 0) ? n : 0;
  const double A = pow(0.164415744 * m, 1.03399226);
  const double B = -0.327616476 * m;
  const double value =
      0.781698141 + 0.216924383 * A / (A + 1.0) - 0.000221 * B / (B + 1.0) + 1.42119e-6 * m;
  return (value > 1.0) ? 1.0 : value;
}

double StdNormPDF(double x) { return exp(-x * x / 2.0) / 2.5066282746310002; }

double StdNormCDF(double x) { return (2.0 - MyErfc(x / SQRT2)) / 2.0; }

double StdNormInvCDF(double p) {
  if (std::isnan(p)) return p;
  if (p < 0.0) p = 0.0;
  if (p > 1.0) p = 1.0;
  if (p == 0.5) return 0.0;

  const double a = (p > 0.5) ? p : 1.0 - p;

  double prev = 0.0;
  double cur = 0.0;
  double cdf = 0.5;
  double trial = 1.0;
  while (a > cdf) {
    prev = cur;
    cur = trial;
    cdf = StdNormCDF(cur);
    trial *= 2.0;
    if (fabs(cdf - a) < 1e-10) break;
  }

  double x = cur;
  if (fabs(cdf - a) > 1e-10) {
    double lo = prev;
    double hi = cur;
    for (int i = 0; i < MAX_BISECTIONS; i++) {
      x = 0.5 * (lo + hi);
      if (x == lo || x == hi) break;
      cdf = StdNormCDF(x);
      if (fabs(cdf - a) <= 1e-10) break;
      if (a < cdf) {
        hi = x;
      } else {
        lo = x;
      }
    }
  }
  return (p < 0.5) ? -x : x;
}

double StudentPDF(int df, double t) { return StudentDensity(df)(t); }

double StudentCDF(int df, double t) {
  if (df < 1) {
    LogError(ERR_DOF, "Not enough degrees of freedom for StudentCDF()");
    return -1.0;
  }
  if (t == 0.0) return 0.5;
  if (std::isnan(t)) return t;
  if (std::isinf(t)) return (t > 0.0) ? 1.0 : 0.0;
  const StudentDensity pdf(df);
  double s;
  if (fabs(t) <= MAX_STUDENT_QUANTILE) {
    const double lo = (t < 0.0) ? t : 0.0;
    const double hi = (t > 0.0) ? t : 0.0;
    s = Trapezoid(pdf, lo, hi);
  } else {
    // The density is symmetric; the far tail is added piece by piece.
    s = Trapezoid(pdf, 0.0, MAX_STUDENT_QUANTILE) +
        DoublingPieces(pdf, MAX_STUDENT_QUANTILE, fabs(t));
  }
  return (t > 0.0) ? 0.5 + s : 0.5 - s;
}

double StudentInvCDF(int df, double p) {
  if (df < 1) {
    LogError(ERR_DOF, "Not enough degrees of freedom for StudentInvCDF()");
    return -1.0;
  }
  if (std::isnan(p)) return p;
  if (p < 0.0) p = 0.0;
  if (p > 1.0) p = 1.0;
  if (p == 0.5) return 0.0;

  const double a = (p > 1.0 - p) ? p : 1.0 - p;

  double prev = 0.0;
  double cur = 0.0;
  double cdf = 0.5;
  double trial = 1.0;
  while (cdf < a && trial <= MAX_STUDENT_QUANTILE) {
    prev = cur;
    cur = trial;
    cdf = StudentCDF(df, cur);
    trial *= 2.0;
  }

  double x = cur;
  // Past the cap the quantile lies beyond the last trial point: return that point.
  if (cdf >= a && fabs(cdf - a) > INTEGRAL_TOL) {
    double lo = prev;
    double hi = cur;
    for (int i = 0; i < MAX_BISECTIONS; i++) {
      x = 0.5 * (lo + hi);
      if (x == lo || x == hi) break;
      cdf = StudentCDF(df, x);
      if (fabs(cdf - a) <= INTEGRAL_TOL) break;
      if (a <= cdf) {
        hi = x;
      } else {
        lo = x;
      }
    }
  }
  return (p < 0.5) ? -x : x;
}

double FdistPDF(int m, int n, double x) { return FDensity(m, n)(x); }

double FdistCDF(int m, int n, double a, double b) {
  if (m < 1 || n < 1) {
    LogError(ERR_DOF, "Not enough degrees of freedom for FdistCDF()");
    return -1.0;
  }
  if (a < 0.0) a = 0.0;
  if (b <= 0.0 || b == a) return 0.0;
  if (a == 0.0 && b == 1.0 && m == n) return 0.5;
  if (m == 1) {
    // F(1, n) is the square of t(n).
    return (2.0 * StudentCDF(n, sqrt(b)) - 1.0) - (2.0 * StudentCDF(n, sqrt(a)) - 1.0);
  }
  if (std::isinf(b)) return 1.0 - FdistCDF(m, n, 0.0, a);
  // The quantile only asks for [0, 1] and for intervals no wider than their left end, which
  // one pass of the rule handles.
  if (b > 2.0 * ((a > 1.0) ? a : 1.0)) return DoublingPieces(FDensity(m, n), a, b);
  return Trapezoid(FDensity(m, n), a, b);
}

double FdistInvCDF(int m, int n, double p) {
  if (m < 1 || n < 1) {
    LogError(ERR_DOF, "Not enough degrees of freedom for FdistInvCDF()");
    return -1.0;
  }
  if (std::isnan(p)) return p;
  if (p <= 0.0) return 0.0;
  if (p > 1.0) p = 1.0;

  // P is kept equal to the distribution function at the current point.
  double P = FdistCDF(m, n, 0.0, 1.0);
  double lo = 0.0;
  double cur = 1.0;
  while (P < p) {
    if (cur >= MAX_F_QUANTILE) return cur;
    P += FdistCDF(m, n, cur, 2.0 * cur);
    lo = cur;
    cur *= 2.0;
  }

  double hi = cur;
  for (int i = 1; i <= MAX_BISECTIONS; i++) {
    double mid;
    if (p <= P) {
      mid = 0.5 * (lo + cur);
      P -= FdistCDF(m, n, mid, cur);
      hi = cur;
    } else {
      mid = 0.5 * (cur + hi);
      P += FdistCDF(m, n, cur, mid);
      lo = cur;
    }
    if (mid == cur) break;  // bracket no longer shrinks
    cur = mid;
    if (i >= MIN_F_BISECTIONS && fabs(P - p) <= INTEGRAL_TOL) break;
  }
  return cur;
}

double nCr(int a, int b) {
  const int k = (b < a - b) ? b : a - b;
  if (k < 1) return 1.0;
  // Multiplying before dividing keeps every partial result the whole number C(a, j + 1).
  double c = 1.0;
  for (int j = 0; j < k; j++) c = c * (a - j) / (j + 1);
  return c;
}

namespace {

// The terms of the runs distribution of na values of one sign and nb of the other: its value
// at r is the sum of the terms 2 .. r, added in that order, then scaled.
class RunsTerms {
 public:
  RunsTerms(int na, int nb)
      : m_s((na < nb) ? na : nb),
        m_l((na < nb) ? nb : na),
        m_denom(nCr(na + nb, m_s)),
        // Past about a thousand values the combinations overflow; each term is then taken
        // as its ratio to the denominator, through logarithms.
        m_logs(std::isinf(m_denom)),
        m_lnDenom(m_logs ? LnCombination(na + nb, m_s) : 0.0) {}

  double Term(int i) const {
    const int k = i / 2;
    const int s = m_s;
    const int l = m_l;
    if (!m_logs) {
      if (i % 2 == 0) return 2.0 * nCr(s - 1, k - 1) * nCr(l - 1, k - 1);
      return nCr(s - 1, k) * nCr(l - 1, k - 1) + nCr(s - 1, k - 1) * nCr(l - 1, k);
    }
    if (i % 2 == 0) {
      return 2.0 * exp(LnCombination(s - 1, k - 1) + LnCombination(l - 1, k - 1) - m_lnDenom);
    }
    return exp(LnCombination(s - 1, k) + LnCombination(l - 1, k - 1) - m_lnDenom) +
           exp(LnCombination(s - 1, k - 1) + LnCombination(l - 1, k) - m_lnDenom);
  }

  double Value(double sum) const { return m_logs ? sum : sum / m_denom; }

 private:
  int m_s;
  int m_l;
  double m_denom;
  bool m_logs;
  double m_lnDenom;
};

// First j in 0..N-1 whose runs distribution value exceeds p; -1 when there is none. The
// partial sums are those RunsTestCDF forms, so each value is the same to the last bit.
int FirstRunsAbove(double p, int na, int nb) {
  const RunsTerms terms(na, nb);
  const int total = na + nb;
  double sum = 0.0;
  for (int j = 0; j < total; j++) {
    if (j >= 2) sum += terms.Term(j);
    if (p < terms.Value(sum)) return j;
  }
  return -1;
}

}  // namespace

double RunsTestCDF(int r, int na, int nb) {
  const RunsTerms terms(na, nb);
  double sum = 0.0;
  for (int i = 2; i <= r; i++) sum += terms.Term(i);
  return terms.Value(sum);
}

int InvRunsTestCDF(double p, int na, int nb) {
  const int total = na + nb;
  if (total <= 0) return -1;
  const int j = FirstRunsAbove(p, na, nb);
  if (j < 0) return total - 1;
  return (p <= 0.5) ? j - 1 : j;
}

bool RunsTest(const double* residuals, int n, int* positives, int* negatives, int* runs, int* lower,
              int* upper) {
  int pos = 0;
  int neg = 0;
  for (int i = 0; i < n; i++) {
    if (residuals[i] < 0.0) {
      neg++;
    } else {
      pos++;
    }
  }
  *positives = pos;
  *negatives = neg;
  *runs = 1;
  if (pos <= 1 || neg <= 1) {
    *lower = 0;
    *upper = 0;
    return false;
  }
  for (int i = 1; i < n; i++) {
    if ((residuals[i] < 0.0) != (residuals[i - 1] < 0.0)) (*runs)++;
  }
  const int total = pos + neg;
  const int j = FirstRunsAbove(0.05, pos, neg);
  *lower = (j < 0) ? total - 1 : j - 1;
  const int k = FirstRunsAbove(0.95, pos, neg);
  *upper = (k < 0) ? total - 1 : k;
  return true;
}

void AutorunFunctionTest(const double* residuals, int n, double* r1, double* variance,
                         double* approxVariance, double* median, int* surpluses, int* deficits,
                         int* surplusPairs, double* lower, double* upper) {
  const double m = MedianOfCopy(residuals, n);
  int above = 0;
  int pairs = 0;
  for (int i = 0; i < n; i++) {
    if (residuals[i] > m) above++;
    if (i < n - 1 && residuals[i] > m && residuals[i + 1] > m) pairs++;
  }
  const double dn = n;
  const double var =
      (dn * (9.0 - 2.0 * dn) + dn * (dn - 1.0) * (7.0 * dn - 26.0) / (2.0 * (dn - 1.0)) - 6.0 -
       dn * dn * (dn - 1.0) * (dn - 4.0) / ((dn - 1.0) * (dn - 1.0))) /
      (2.0 * (dn - 1.0) * (dn - 1.0) * (dn - 3.0));
  const double expected = (dn - 2.0) / (2.0 * (dn - 1.0));

  *r1 = 2.0 * pairs / (dn - 1.0);
  *variance = var;
  *approxVariance = 1.0 / (4.0 * (dn - 3.0));
  *median = m;
  *surpluses = above;
  *deficits = n - above;
  *surplusPairs = pairs;
  *lower = expected - 1.645 * sqrt(var);
  *upper = expected + 1.645 * sqrt(var);
}
