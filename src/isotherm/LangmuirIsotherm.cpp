#include "isotherm/LangmuirIsotherm.h"

#include <cmath>

bool LangmuirIsotherm::Initialize(char* text) {
  double lumped[2];
  bool seen = false;
  if (!ReadInput(text, {{"b*Q0", nullptr, 1}, {"b", &m_b, 0}, {"Q0", &m_Q0, 0}}, false, lumped,
                 &seen))
    return false;
  if (seen) m_Q0 = lumped[0] / m_b;
  return true;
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
