/*
 * Adds a linear term Kp c to an exponential term in the logarithm of Sw / c, for both value and
 * slope. A parameter group can set Q0, Kp, a and b but not Sw, which has no token and keeps its
 * earlier value.
 */
#include "isotherm/PolanyiPartitionIsotherm.h"

#include <cmath>

bool PolanyiPartitionIsotherm::Initialize(char* text) { return ReadInput(text); }

std::vector<IsoKey> PolanyiPartitionIsotherm::Keys() {
  return {
      {"Kp", &m_Kp}, {"Q0", &m_Q0}, {"a", &m_a}, {"b", &m_b}, {"Sw", &m_Sw, IsoKey::kSolubility}};
}

double PolanyiPartitionIsotherm::q(double c) {
  const double L = log10(m_Sw / c);
  return m_Q0 * pow(10.0, -m_a * pow(L, m_b)) + m_Kp * c;
}

double PolanyiPartitionIsotherm::dqdc(double c) {
  const double L = log10(m_Sw / c);
  // The factor ln 10 from the power cancels the one from the logarithm, so neither appears.
  return m_a * m_Q0 * m_b / c * pow(10.0, -m_a * pow(L, m_b)) * pow(L, m_b - 1.0) + m_Kp;
}

std::vector<std::pair<const char*, double*>> PolanyiPartitionIsotherm::Tokens() {
  return {{"Q0Val", &m_Q0}, {"KpVal", &m_Kp}, {"aVal", &m_a}, {"bVal", &m_b}};
}

bool PolanyiPartitionIsotherm::Initialize(ParameterGroup* params) {
  return SetFromGroup(params, Tokens());
}

void PolanyiPartitionIsotherm::WriteParams(FILE* file) const {
  std::fprintf(file, "IsothermType Polanyi-Partition\n");
  std::fprintf(file, "Sw  %E\n", m_Sw);
  std::fprintf(file, "Kp  %E\n", m_Kp);
  std::fprintf(file, "Q0  %E\n", m_Q0);
  std::fprintf(file, "a   %E\n", m_a);
  std::fprintf(file, "b   %E\n", m_b);
}
