#ifndef VORLANE_STATS_STATUTILITY_H
#define VORLANE_STATS_STATUTILITY_H

// Sample moments, distribution functions and residual tests of the statistics. The functions
// keep no state; only CalcMedian changes its input (it sorts it).

// ln of the gamma function, x > 0.
double GammaLn(double x);

// Arithmetic mean of n values.
double CalcMean(const double* values, int n);
// Median of n >= 1 values; sorts the caller's array ascending and leaves it sorted.
double CalcMedian(double* values, int n);
// |(median - best) / median|, the convergence value of a population or an
// annealing level: 0 where the median equals the best (a best of 0 too),
// |best| where the median alone is 0, and never not a number (1 where
// infinite values leave no ratio).
double MedianConvergence(double median, double best);
// Standard deviation (divisor n, not n - 1) of n >= 1 values. type 0: about the mean;
// type 2: robust, half the spread between the 16th and 84th percentiles; any other type: about
// the median. A value whose squared deviation overflows is left out of the sum and the count.
double CalcStdDev(const double* values, int n, int type);
// Sample skewness (n >= 3) and excess kurtosis (n >= 4).
double CalcSkewness(const double* values, int n);
double CalcKurtosis(const double* values, int n);
// Critical value of the normal probability plot correlation for n points (at most 1).
double GetCritValNormPPCC(int n);

double StdNormPDF(double x);
double StdNormCDF(double x);
// Standard normal deviate whose cumulative probability is p (p clamped to [0, 1]); p = 1 gives 8
// and p = 0 gives -8.
double StdNormInvCDF(double p);

// Student's t with df >= 1 degrees of freedom. StudentCDF and StudentInvCDF refuse df < 1:
// they log error 28 and return -1.
double StudentPDF(int df, double t);
double StudentCDF(int df, double t);
// The quantile is found to 1e-6 in probability. A quantile beyond 2^18 in magnitude (p at or
// next to 0 or 1) gives +/-2^18.
double StudentInvCDF(int df, double p);

// F distribution with m and n >= 1 degrees of freedom. FdistCDF is the probability that the
// variable lies in [a, b] (a <= b); with a = 0 it is the distribution function at b.
// FdistCDF and FdistInvCDF refuse m < 1 or n < 1: they log error 28 and return -1.
double FdistPDF(int m, int n, double x);
double FdistCDF(int m, int n, double a, double b);
// The quantile is found to 1e-6 in probability; p <= 0 gives 0, and a quantile beyond 2^30
// (p at or next to 1) gives 2^30.
double FdistInvCDF(int m, int n, double p);

// Number of combinations of b out of a; 1 when min(b, a - b) < 1 (so also when b > a).
double nCr(int a, int b);
// Probability of at most r runs among na values of one sign and nb of the other. Past the
// largest possible number of runs the sum keeps growing beyond 1.
double RunsTestCDF(int r, int na, int nb);
// Number of runs at which RunsTestCDF passes p; -1 when na + nb <= 0.
int InvRunsTestCDF(double p, int na, int nb);
// Wald-Wolfowitz runs test on the signs of n residuals (zero counts as positive): counts, runs
// and the two-sided critical numbers of runs at alpha 0.1. False (bounds 0) unless there are
// at least two residuals of each sign.
bool RunsTest(const double* residuals, int n, int* positives, int* negatives, int* runs, int* lower,
              int* upper);
// Lag-1 autorun function test of n residuals in their given order, critical values at alpha 0.1.
void AutorunFunctionTest(const double* residuals, int n, double* r1, double* variance,
                         double* approxVariance, double* median, int* surpluses, int* deficits,
                         int* surplusPairs, double* lower, double* upper);

#endif  // VORLANE_STATS_STATUTILITY_H
