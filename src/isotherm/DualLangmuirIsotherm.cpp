/*
 * Evaluates a sum of two Langmuir terms and its slope, with both Q and b pairs read from the text
 * or loaded from a parameter group.
 */
#include "isotherm/DualLangmuirIsotherm.h"

#include <cmath>

bool DualLangmuirIsotherm::Initialize(char* text) {
  if (!ReadInput(text)) return false;
  // One mark recomputes both pairs; a lumped value not given counts as 0.
  if (LumpedSeen()) {
    m_Q01 = Lumped(0) / m_b1;
    m_Q02 = Lumped(1) / m_b2;
  }
  return true;
}

// Each lumped key precedes its parts, because a "b1*Q01" line also contains "b1" and "Q01".
std::vector<IsoKey> DualLangmuirIsotherm::Keys() {
  return {{"b1*Q01", LumpedSlot(0), IsoKey::kLumped}, {"b1", &m_b1}, {"Q01", &m_Q01},
          {"b2*Q02", LumpedSlot(1), IsoKey::kLumped}, {"b2", &m_b2}, {"Q02", &m_Q02}};
}

// Q01 = 2, b1 = 1, Q02 = 4, b2 = 3 and c = 1 give 2/2 + 12/4 = 4.
double DualLangmuirIsotherm::q(double c) {
  return m_Q01 * m_b1 * c / (1.0 + m_b1 * c) + m_Q02 * m_b2 * c / (1.0 + m_b2 * c);
}

// The same values give a slope of 2/4 + 12/16 = 1.25.
double DualLangmuirIsotherm::dqdc(double c) {
  const double d1 = 1.0 + m_b1 * c;
  const double d2 = 1.0 + m_b2 * c;
  return m_Q01 * m_b1 / (d1 * d1) + m_Q02 * m_b2 / (d2 * d2);
}

std::vector<std::pair<const char*, double*>> DualLangmuirIsotherm::Tokens() {
  return {{"Q01Val", &m_Q01}, {"b1Val", &m_b1}, {"Q02Val", &m_Q02}, {"b2Val", &m_b2}};
}

bool DualLangmuirIsotherm::Initialize(ParameterGroup* params) {
  return SetFromGroup(params, Tokens());
}

void DualLangmuirIsotherm::WriteParams(FILE* file) const {
  std::fprintf(file, "IsothermType Dual-Langmuir\n");
  std::fprintf(file, "b1*Q01 %E\n", m_Q01 * m_b1);
  std::fprintf(file, "b1    %E\n", m_b1);
  std::fprintf(file, "Q01   %E\n", m_Q01);
  std::fprintf(file, "b2*Q02 %E\n", m_Q02 * m_b2);
  std::fprintf(file, "b2    %E\n", m_b2);
  std::fprintf(file, "Q02   %E\n", m_Q02);
}
