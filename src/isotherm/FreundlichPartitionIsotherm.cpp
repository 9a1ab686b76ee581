#include "isotherm/FreundlichPartitionIsotherm.h"

#include <cmath>

bool FreundlichPartitionIsotherm::Initialize(char* text) {
  double lumped[2];
  bool seen = false;
  return ReadInput(text, {{"Kf", &m_Kf, 0}, {"Kp", &m_Kp, 0}, {"(1/n)", &m_n1, 0}}, false, lumped,
                   &seen);
}

double FreundlichPartitionIsotherm::q(double c) { return m_Kf * pow(c, m_n1) + m_Kp * c; }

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
