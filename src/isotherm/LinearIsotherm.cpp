/*
 * Evaluates a straight line through the origin, whose one parameter is set through the address
 * that Keys or Tokens hands out, from the input text or from a parameter group.
 */
#include "isotherm/LinearIsotherm.h"

#include <cmath>

bool LinearIsotherm::Initialize(char* text) { return ReadInput(text); }

std::vector<IsoKey> LinearIsotherm::Keys() { return {{"Kd", &m_Kd}}; }

double LinearIsotherm::q(double c) { return m_Kd * c; }

double LinearIsotherm::dqdc(double /*c*/) { return m_Kd; }

std::vector<std::pair<const char*, double*>> LinearIsotherm::Tokens() { return {{"KdVal", &m_Kd}}; }

bool LinearIsotherm::Initialize(ParameterGroup* params) { return SetFromGroup(params, Tokens()); }

void LinearIsotherm::WriteParams(FILE* file) const {
  std::fprintf(file, "IsothermType Linear\n");
  std::fprintf(file, "Kd %E\n", m_Kd);
}
