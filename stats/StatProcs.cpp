/*
 * Computes both tails of the chi-square distribution from the regularized incomplete gamma
 * function. CDF_ChiSquare and ChiSquareUpperTail halve their arguments and call the P or Q
 * routine, which picks a power series or a continued fraction by comparing x with a + 1. Both
 * expansions share the log-gamma estimate, the prefactor and an iteration limit that grows with a.
 * Problems are counted in an optional StatWarnings object instead of being raised as errors.
 */
#include "stats/StatProcs.h"

#include <array>
#include <cmath>

#include "platform/os/Locale.h"

namespace quarnel {

namespace {

constexpr double kTolerance = 2.22045E-16;
// Smallest magnitude allowed for the continued fraction's running denominators, which are inverted
// or divided by.
const double kFloor = std::nextafter(1.00208E-292, 1.0);
constexpr double kBase = 2.71828182845905;  // e to 15 digits, as the prefactor's base
constexpr double kSqrtTwoPi = 2.506628274631;

std::array<double, 7> coefficients{};
bool coefficientsFilled = false;

void Warn(StatWarnings* warnings, int64_t StatWarnings::*counter, const std::string& message) {
  // Without a warnings object the message is dropped and the calculation goes on.
  if (warnings) warnings->Add(warnings->*counter, message);
}

// Combines the factors as logarithms, because x^a and gamma(a) can each overflow for large a while
// their quotient is moderate. Needs x > 0.
double Prefactor(double a, double x, double lnGammaA) { return std::pow(kBase, ((std::log(x) * a - x) - lnGammaA)); }

}  // namespace

void StatWarnings::Add(int64_t& counter, const std::string& message) {
  ++counter;
  // Keeps the first message only; later ones just raise their counter.
  if (firstMessage.empty()) firstMessage = message;
}

std::string StatWarnings::Report() const {
  std::string text;
  if (invalidArguments > 0) {
    text += "Invalid arguments to the chi-square distribution: " + std::to_string(invalidArguments) + " value(s)\r\n";
  }
  if (notConverged > 0) {
    text += "The incomplete gamma function did not converge: " + std::to_string(notConverged) + " value(s)\r\n";
  }
  return text;
}

int64_t IncompleteGammaIterationLimit(double a) {
  // Near x = a the series and the fraction need about sqrt(a) terms per
  // digit; 1000 is plenty for small a.
  return 1000 + static_cast<int64_t>(std::ceil(100.0 * std::sqrt(std::max(a, 0.0))));
}

void SetGammaEstArray() {
  if (coefficientsFilled) return;
  coefficients = {1.00000000019001,  76.1800917294715,    -86.5053203294168,  24.0140982408309,
                  -1.23173957245015, 0.00120865097386618, -5.395239384953E-06};
  coefficientsFilled = true;
}

// Lanczos approximation of ln gamma(x) for x > 0. At x = 1 both t and the final logarithm are
// about 3.6923, giving ln 1 = 0.
double ReturnNaturalLogGammaEstimation(double x) {
  SetGammaEstArray();
  double t = x + 5.5;
  t = t - (x + 0.5) * std::log(t);
  double s = coefficients[0];
  for (int j = 1; j <= 6; ++j) s = coefficients[j] / (j + x) + s;
  return std::log(s * kSqrtTwoPi / x) - t;
}

double ReturnIncompleteGammaSeries(double a, double x, StatWarnings* warnings) {
  if (x < 0) {
    Warn(warnings, &StatWarnings::invalidArguments,
         "Invalid value in 'ReturnIncompleteGammaSeries':\r\ndblHalfChiSquareValue should be >= 0.  Tested value = " +
             os::FormatGeneral(x) + "...");
    return 0;
  }
  if (x == 0) return 0;
  const double g = ReturnNaturalLogGammaEstimation(a);
  double ap = a;
  // Each term is the previous one times x / (a + n). For a = x = 1 they are 1, 1/2, 1/6 and so on,
  // summing to 1.71828; times the prefactor 0.36788 this gives 0.63212.
  double del = 1 / a;
  double sum = del;
  const int64_t limit = IncompleteGammaIterationLimit(a);
  for (int64_t n = 1; n <= limit; ++n) {
    ap = ap + 1;
    del = (del * x) / ap;
    sum = sum + del;
    if (std::fabs(sum) * kTolerance > std::fabs(del)) return sum * Prefactor(a, x, g);
  }
  Warn(warnings, &StatWarnings::notConverged, "Maximum Iterations Too Small!");
  // NaN passes through the 1 - P step in the Q routine too, so the failure stays visible in either
  // tail.
  return std::nan("");
}

double ReturnIncompleteGammaConFrac(double a, double x, StatWarnings* warnings) {
  if (x < 0) {
    Warn(warnings, &StatWarnings::invalidArguments,
         "Invalid value in 'ReturnIncompleteGammaConFrac':\r\ndblHalfChiSquareValue should be >= 0.  Tested value = " +
             os::FormatGeneral(x) + "...");
    return 0;
  }
  if (x == 0) return 0;
  const double g = ReturnNaturalLogGammaEstimation(a);
  // The P and Q routines come here only with x >= a + 1, so b starts at 2 or more and can be
  // inverted.
  double b = (x + 1) - a;
  // Huge, so that an / c adds practically nothing in the first round.
  double c = -1 / kFloor;
  double d = 1 / b;
  double h = d;
  const int64_t limit = IncompleteGammaIterationLimit(a);
  bool converged = false;
  for (int64_t i = 1; i <= limit; ++i) {
    const double di = static_cast<double>(i);
    // For a = 1, x = 3 this is 0 at i = 1, so del is 1 and h stays 1/3; the prefactor 3 * e^-3
    // then gives e^-3, about 0.0498.
    const double an = (di - a) * (-di);
    b = b + 2;
    d = d * an + b;
    if (std::fabs(d) < kFloor) d = kFloor;
    c = an / c + b;
    if (std::fabs(c) < kFloor) c = kFloor;
    d = 1 / d;
    const double del = d * c;
    h = h * del;
    if (std::fabs(del - 1) <= kTolerance) {
      converged = true;
      break;
    }
  }
  if (!converged) {
    Warn(warnings, &StatWarnings::notConverged, "Error:  'A' too large; maximum number of iterations too small...");
  }
  return Prefactor(a, x, g) * h;
}

double Kel_ReturnIncompleteGammaP(double a, double x, StatWarnings* warnings) {
  // Written as negated comparisons so that NaN arguments are rejected as well.
  if (!(x >= 0) || !(a > 0)) {
    Warn(warnings, &StatWarnings::invalidArguments, "Invalid arguments in routine 'Kel_ReturnincompleteGammaP'...");
    return 0;
  }
  // The series converges quickly for x below about a + 1 and the fraction above it; the fraction
  // yields the upper tail, hence the subtraction.
  if (a + 1 > x) return ReturnIncompleteGammaSeries(a, x, warnings);
  return 1 - ReturnIncompleteGammaConFrac(a, x, warnings);
}

double Kel_ReturnIncompleteGammaQ(double a, double x, StatWarnings* warnings) {
  if (!(x >= 0) || !(a > 0)) {
    Warn(warnings, &StatWarnings::invalidArguments, "Invalid arguments in routine 'Kel_ReturnincompleteGammaQ'...");
    // The complement of the 0 that the P routine returns for the same arguments.
    return 1;
  }
  if (a + 1 > x) return 1 - ReturnIncompleteGammaSeries(a, x, warnings);
  return ReturnIncompleteGammaConFrac(a, x, warnings);
}

double CDF_ChiSquare(double x, int32_t df, StatWarnings* warnings) {
  // The cast comes before the halving, so df = 3 gives 1.5 and not 1.
  return Kel_ReturnIncompleteGammaP(static_cast<double>(df) / 2, x / 2, warnings);
}

double ChiSquareUpperTail(double x, int32_t df, StatWarnings* warnings) {
  // Uses Q directly instead of 1 - CDF, which would lose the digits of a very small tail.
  return Kel_ReturnIncompleteGammaQ(static_cast<double>(df) / 2, x / 2, warnings);
}

}  // namespace quarnel
