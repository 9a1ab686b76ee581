/*
 * Evaluates an isotherm given implicitly by a quadratic in q, and its slope by differentiating the
 * chosen root. Four coefficients come from the input text; D and F have no key and keep their
 * initial values. Both methods return DBL_MAX where there is no usable root.
 */
#include "isotherm/McCammonIsotherm.h"

#include <cfloat>
#include <cmath>

bool McCammonIsotherm::Initialize(char* text) { return ReadInput(text); }

std::vector<IsoKey> McCammonIsotherm::Keys() {
  return {{"A", &m_A}, {"B", &m_B}, {"C", &m_C}, {"_E_", &m_E}};
}

double McCammonIsotherm::q(double c) {
  const double beta = m_B * c + m_D;
  const double gamma = m_C * c * c + m_E * c + m_F;
  const double disc = beta * beta - 4.0 * m_A * gamma;
  // The negated test also catches a discriminant that is not a number.
  if (!(disc >= 0.0)) return DBL_MAX;
  // A not-a-number A counts as not 0.
  if (m_A != 0.0) return (-beta - std::sqrt(disc)) / (2.0 * m_A);
  if (beta == 0.0) return DBL_MAX;
  // With A = 0 the equation is linear in q: at c = 0, beta is -0.2 and gamma 1.3534, so q = 6.767.
  return -gamma / beta;
}

double McCammonIsotherm::dqdc(double c) {
  const double beta = m_B * c + m_D;
  const double gamma = m_C * c * c + m_E * c + m_F;
  const double gammaPrime = 2.0 * m_C * c + m_E;
  const double disc = beta * beta - 4.0 * m_A * gamma;
  if (!(disc >= 0.0)) return DBL_MAX;
  if (m_A != 0.0) {
    // Half the derivative of disc is beta B - 2 A gammaPrime, which is why no factor 2 stands
    // before the square root.
    return (-(beta * m_B - 2.0 * m_A * gammaPrime) / std::sqrt(disc) - m_B) / (2.0 * m_A);
  }
  if (beta == 0.0) return DBL_MAX;
  return (m_B * gamma - beta * gammaPrime) / (beta * beta);
}

// No parameter names carry this kind's values.
bool McCammonIsotherm::Initialize(ParameterGroup* /*params*/) { return true; }

void McCammonIsotherm::Compute(ObservationGroup* /*obs*/) {}

void McCammonIsotherm::WriteParams(FILE* file) const {
  std::fprintf(file, "IsothermType McCammon\n");
  std::fprintf(file, "A %E\n", m_A);
  std::fprintf(file, "B %E\n", m_B);
  std::fprintf(file, "C %E\n", m_C);
  std::fprintf(file, "D %E (fixed)\n", m_D);
  std::fprintf(file, "E %E\n", m_E);
  std::fprintf(file, "F %E (fixed)\n", m_F);
  std::fprintf(file, "G %E (fixed)\n", -1.0);
}
