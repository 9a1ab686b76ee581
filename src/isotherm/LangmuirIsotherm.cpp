/*
 * Evaluates q = Q0 b c / (1 + b c) and its slope. The input text may give the product b*Q0, which
 * is resolved into Q0 after reading, so the formulas need just Q0 and b.
 */
#include "isotherm/LangmuirIsotherm.h"

#include <cmath>

bool LangmuirIsotherm::Initialize(char* text) {
  if (!ReadInput(text)) return false;
  // Waits until ReadInput is done because b is needed: b*Q0 = 6 with b = 2 gives Q0 = 3.
  if (LumpedSeen()) m_Q0 = Lumped(0) / m_b;
  return true;
}

std::vector<IsoKey> LangmuirIsotherm::Keys() {
  return {{"b*Q0", LumpedSlot(0), IsoKey::kLumped}, {"b", &m_b}, {"Q0", &m_Q0}};
}

double LangmuirIsotherm::q(double c) { return m_Q0 * m_b * c / (1.0 + m_b * c); }

double LangmuirIsotherm::dqdc(double c) {
  const double d = 1.0 + m_b * c;
  return m_Q0 * m_b / (d * d);
}

std::vector<std::pair<const char*, double*>> LangmuirIsotherm::Tokens() {
  return {{"Q0Val", &m_Q0}, {"bVal", &m_b}};
}

bool LangmuirIsotherm::Initialize(ParameterGroup* params) { return SetFromGroup(params, Tokens()); }

void LangmuirIsotherm::WriteParams(FILE* file) const {
  std::fprintf(file, "IsothermType Langmuir\n");
  std::fprintf(file, "b*Q0 %E\n", m_Q0 * m_b);
  std::fprintf(file, "b    %E\n", m_b);
  std::fprintf(file, "Q0   %E\n", m_Q0);
}
