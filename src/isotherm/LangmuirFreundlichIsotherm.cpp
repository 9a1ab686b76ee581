/*
 * Evaluates the isotherm and its slope from three parameters, which can come from the input text
 * or from a parameter group. Keys and Tokens hand out member addresses, so values stored through
 * them take effect at the next q or dqdc.
 */
#include "isotherm/LangmuirFreundlichIsotherm.h"

#include <cmath>

bool LangmuirFreundlichIsotherm::Initialize(char* text) { return ReadInput(text); }

std::vector<IsoKey> LangmuirFreundlichIsotherm::Keys() {
  return {{"(1/n)", &m_n1}, {"Q0", &m_Q0}, {"b", &m_b}};
}

double LangmuirFreundlichIsotherm::q(double c) {
  // With b = 2, c = 2 and (1/n) = 0.5, X is 2, and Q0 = 3 gives q = 3 * 2 / 3 = 2.
  const double X = pow(m_b * c, m_n1);
  return m_Q0 * X / (1.0 + X);
}

double LangmuirFreundlichIsotherm::dqdc(double c) {
  const double X = pow(m_b * c, m_n1);
  return m_n1 * m_Q0 * m_b * pow(m_b * c, m_n1 - 1.0) / ((1.0 + X) * (1.0 + X));
}

std::vector<std::pair<const char*, double*>> LangmuirFreundlichIsotherm::Tokens() {
  return {{"Q0Val", &m_Q0}, {"bVal", &m_b}, {"(1/n)Val", &m_n1}};
}

bool LangmuirFreundlichIsotherm::Initialize(ParameterGroup* params) {
  return SetFromGroup(params, Tokens());
}

void LangmuirFreundlichIsotherm::WriteParams(FILE* file) const {
  std::fprintf(file, "IsothermType Langmuir-Freundlich\n");
  std::fprintf(file, "Q0    %E\n", m_Q0);
  std::fprintf(file, "b     %E\n", m_b);
  std::fprintf(file, "(1/n) %E\n", m_n1);
}
