#pragma once
// The chi-square distribution through the regularized incomplete gamma
// function: P(a, x) by its power series below a + 1, and through the
// continued fraction for Q(a, x) = 1 - P(a, x) (modified Lentz) above;
// ln Gamma by the Lanczos approximation (gamma = 5, six terms).
//
// These run once per raster cell, so they never show anything: invalid
// arguments and non-convergence are counted in an optional StatWarnings
// that the caller reports once per run. The iteration limit grows with a,
// so large degrees of freedom converge instead of giving P = 0.

#include <cstdint>
#include <string>

namespace quarnel {

struct StatWarnings {
  int64_t invalidArguments = 0;
  int64_t notConverged = 0;
  std::string firstMessage;  // the text of the first warning

  bool Any() const { return invalidArguments > 0 || notConverged > 0; }
  void Add(int64_t& counter, const std::string& message);
  // One line per kind, with its count; empty when nothing happened.
  std::string Report() const;
};

// P(df / 2, x / 2); 0 (with a warning) for x < 0 or df < 1.
double CDF_ChiSquare(double x, int32_t df, StatWarnings* warnings = nullptr);
// The upper tail Q(df / 2, x / 2) = 1 - CDF, computed directly so p-values
// keep their precision far into the tail; 1 (with a warning) for invalid
// arguments, the p-value of "no evidence".
double ChiSquareUpperTail(double x, int32_t df, StatWarnings* warnings = nullptr);

double Kel_ReturnIncompleteGammaP(double a, double x, StatWarnings* warnings = nullptr);
double Kel_ReturnIncompleteGammaQ(double a, double x, StatWarnings* warnings = nullptr);
double ReturnIncompleteGammaSeries(double a, double x, StatWarnings* warnings = nullptr);
double ReturnIncompleteGammaConFrac(double a, double x, StatWarnings* warnings = nullptr);
double ReturnNaturalLogGammaEstimation(double x);
void SetGammaEstArray();

// Iterations allowed for a given a: 1000, more for large a.
int64_t IncompleteGammaIterationLimit(double a);

}  // namespace quarnel
