/*
 * Evaluates the Freundlich power law and its slope from two values that the base class reads or
 * loads.
 */
#include "isotherm/FreundlichIsotherm.h"

#include <cmath>

bool FreundlichIsotherm::Initialize(char* text) { return ReadInput(text); }

std::vector<IsoKey> FreundlichIsotherm::Keys() { return {{"Kf", &m_Kf}, {"(1/n)", &m_n1}}; }

// Kf = 2, exponent 0.5 and c = 9 give 2 * 3 = 6.
double FreundlichIsotherm::q(double c) { return m_Kf * pow(c, m_n1); }

// With an exponent below 1 the slope grows without limit as c nears 0.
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
