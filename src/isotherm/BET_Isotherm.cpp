/*
 * Evaluates the BET isotherm and its slope from Sw, Q0 and b, which come from the text or, for Q0
 * and b, from a parameter group.
 */
#include "isotherm/BET_Isotherm.h"

#include <cmath>

bool BET_Isotherm::Initialize(char* text) {
  if (!ReadInput(text)) return false;
  // A given b*Q0 wins over a Q0 line: b*Q0 = 6 with b = 3 stores Q0 = 2.
  if (LumpedSeen()) m_Q0 = Lumped(0) / m_b;
  return true;
}

// The lumped key stands first because its line also contains "b" and "Q0".
std::vector<IsoKey> BET_Isotherm::Keys() {
  return {{"b*Q0", LumpedSlot(0), IsoKey::kLumped},
          {"b", &m_b},
          {"Sw", &m_Sw, IsoKey::kSolubility},
          {"Q0", &m_Q0}};
}

// Q0 = 2, b = 3, Sw = 10 and c = 5 give 30 / (5 * 2) = 3.
double BET_Isotherm::q(double c) {
  return m_Q0 * m_b * c / ((m_Sw - c) * (1.0 + (m_b - 1.0) * c / m_Sw));
}

double BET_Isotherm::dqdc(double c) {
  const double s = m_Sw - c;
  const double t = 1.0 + (m_b - 1.0) * c / m_Sw;
  return m_Q0 * m_b * (m_Sw + (m_b - 1.0) * c * c / m_Sw) / (s * s * t * t);
}

std::vector<std::pair<const char*, double*>> BET_Isotherm::Tokens() {
  return {{"Q0Val", &m_Q0}, {"bVal", &m_b}};
}

bool BET_Isotherm::Initialize(ParameterGroup* params) { return SetFromGroup(params, Tokens()); }

void BET_Isotherm::WriteParams(FILE* file) const {
  std::fprintf(file, "IsothermType BET\n");
  std::fprintf(file, "Sw   %E\n", m_Sw);
  std::fprintf(file, "b*Q0 %E\n", m_Q0 * m_b);
  std::fprintf(file, "b    %E\n", m_b);
  std::fprintf(file, "Q0   %E\n", m_Q0);
}
