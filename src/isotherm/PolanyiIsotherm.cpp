/*
 * Evaluates q from the logarithm of Sw / c, and its slope. Sw has a key but no token, so setting
 * the parameters from a group leaves it as it was.
 */
#include "isotherm/PolanyiIsotherm.h"

#include <cmath>

bool PolanyiIsotherm::Initialize(char* text) { return ReadInput(text); }

std::vector<IsoKey> PolanyiIsotherm::Keys() {
  return {{"Q0", &m_Q0}, {"a", &m_a}, {"b", &m_b}, {"Sw", &m_Sw, IsoKey::kSolubility}};
}

double PolanyiIsotherm::q(double c) {
  // c must be above 0. With Sw = 100 and c = 1, L is 2; a = 0.5, b = 1 and Q0 = 3 then give q =
  // 0.3.
  const double L = log10(m_Sw / c);
  return m_Q0 * pow(10.0, -m_a * pow(L, m_b));
}

double PolanyiIsotherm::dqdc(double c) {
  const double L = log10(m_Sw / c);
  return pow(L, m_b - 1.0) * m_a * m_Q0 * m_b / c * pow(10.0, -m_a * pow(L, m_b));
}

std::vector<std::pair<const char*, double*>> PolanyiIsotherm::Tokens() {
  return {{"Q0Val", &m_Q0}, {"aVal", &m_a}, {"bVal", &m_b}};
}

bool PolanyiIsotherm::Initialize(ParameterGroup* params) { return SetFromGroup(params, Tokens()); }

void PolanyiIsotherm::WriteParams(FILE* file) const {
  std::fprintf(file, "IsothermType Polanyi\n");
  std::fprintf(file, "Sw  %E\n", m_Sw);
  std::fprintf(file, "Q0  %E\n", m_Q0);
  std::fprintf(file, "a   %E\n", m_a);
  std::fprintf(file, "b   %E\n", m_b);
}
