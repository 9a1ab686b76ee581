#include "isotherm/FreundlichIsotherm.h"

#include <cmath>

bool FreundlichIsotherm::Initialize(char* text) {
  double lumped[2];
  bool seen = false;
  return ReadInput(text, {{"Kf", &m_Kf, 0}, {"(1/n)", &m_n1, 0}}, false, lumped, &seen);
}

double FreundlichIsotherm::q(double c) { return m_Kf * pow(c, m_n1); }

double FreundlichIsotherm::dqdc(double c) { return m_Kf * m_n1 * pow(c, m_n1 - 1.0); }

std::vector<std::pair<const char*, double*>> FreundlichIsotherm::Tokens() {
  return {{"KfVal", &m_Kf}, {"(1/n)Val", &m_n1}};
}

bool FreundlichIsotherm::Initialize(ParameterGroup* params) {
  return SetFromGroup(params, Tokens());
}

void FreundlichIsotherm::WriteParams(FILE* file) const {
  std::fprintf(file, "IsothermType Freundlich\n");
  std::fprintf(file, "Kf  %E\n", m_Kf);
  std::fprintf(file, "(1/n)  %E\n", m_n1);
}
