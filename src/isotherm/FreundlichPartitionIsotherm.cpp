/*
 * Evaluates a Freundlich power term plus a linear partition term, and the slope of the sum, from
 * three values that the base class reads or loads.
 */
#include "isotherm/FreundlichPartitionIsotherm.h"

#include <cmath>

bool FreundlichPartitionIsotherm::Initialize(char* text) { return ReadInput(text); }

std::vector<IsoKey> FreundlichPartitionIsotherm::Keys() {
  return {{"Kf", &m_Kf}, {"Kp", &m_Kp}, {"(1/n)", &m_n1}};
}

// Kf = 2, Kp = 0.5, exponent 0.5 and c = 4 give 4 + 2 = 6.
double FreundlichPartitionIsotherm::q(double c) { return m_Kf * pow(c, m_n1) + m_Kp * c; }

// The linear term adds the constant Kp: the same values give 0.5 + 0.5 = 1.
double FreundlichPartitionIsotherm::dqdc(double c) {
  return m_Kf * m_n1 * pow(c, m_n1 - 1.0) + m_Kp;
}

std::vector<std::pair<const char*, double*>> FreundlichPartitionIsotherm::Tokens() {
  return {{"KfVal", &m_Kf}, {"KpVal", &m_Kp}, {"(1/n)Val", &m_n1}};
}

bool FreundlichPartitionIsotherm::Initialize(ParameterGroup* params) {
  return SetFromGroup(params, Tokens());
}

void FreundlichPartitionIsotherm::WriteParams(FILE* file) const {
  std::fprintf(file, "IsothermType Freundlich-Partition\n");
  std::fprintf(file, "Kp  %E\n", m_Kp);
  std::fprintf(file, "Kf  %E\n", m_Kf);
  std::fprintf(file, "(1/n)  %E\n", m_n1);
}
