/*
 * Evaluates an isotherm whose exponent n shapes the approach to saturation; n = 1 gives q = Q0 b c
 * / (1 + b c). The input text may give b*Q0, from which Q0 is derived once b is known.
 */
#include "isotherm/TothIsotherm.h"

#include <cmath>

bool TothIsotherm::Initialize(char* text) {
  if (!ReadInput(text)) return false;
  if (LumpedSeen()) m_Q0 = Lumped(0) / m_b;
  return true;
}

std::vector<IsoKey> TothIsotherm::Keys() {
  return {{"n", &m_n}, {"b*Q0", LumpedSlot(0), IsoKey::kLumped}, {"b", &m_b}, {"Q0", &m_Q0}};
}

double TothIsotherm::q(double c) {
  return m_Q0 * m_b * c / pow(1.0 + pow(m_b * c, m_n), 1.0 / m_n);
}

double TothIsotherm::dqdc(double c) {
  const double x = pow(m_b * c, m_n);
  // The last factor equals 1 / (1 + x). With Q0 = 3, b = 2, c = 0.5 and n = 1, x is 1 and the
  // slope 6 / 2 * 0.5 = 1.5.
  return m_Q0 * m_b / pow(1.0 + x, 1.0 / m_n) * (1.0 - x / (1.0 + x));
}

std::vector<std::pair<const char*, double*>> TothIsotherm::Tokens() {
  return {{"Q0Val", &m_Q0}, {"bVal", &m_b}, {"nVal", &m_n}};
}

bool TothIsotherm::Initialize(ParameterGroup* params) { return SetFromGroup(params, Tokens()); }

void TothIsotherm::WriteParams(FILE* file) const {
  std::fprintf(file, "IsothermType Toth\n");
  std::fprintf(file, "b*Q0  %E\n", m_Q0 * m_b);
  std::fprintf(file, "b     %E\n", m_b);
  std::fprintf(file, "n     %E\n", m_n);
  std::fprintf(file, "Q0    %E\n", m_Q0);
}
