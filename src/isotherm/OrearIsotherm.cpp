/*
 * Evaluates q = a c - b / c and its slope, both of which need a nonzero c. The two parameters are
 * bound by Keys; the parameter group and observation overloads change nothing.
 */
#include "isotherm/OrearIsotherm.h"

#include <cmath>

bool OrearIsotherm::Initialize(char* text) { return ReadInput(text); }

std::vector<IsoKey> OrearIsotherm::Keys() { return {{"a", &m_a}, {"b", &m_b}}; }

double OrearIsotherm::q(double c) { return m_a * c - m_b / c; }

double OrearIsotherm::dqdc(double c) { return m_b / (c * c) + m_a; }

// No parameter names carry this kind's values.
bool OrearIsotherm::Initialize(ParameterGroup* /*params*/) { return true; }

void OrearIsotherm::Compute(ObservationGroup* /*obs*/) {}

void OrearIsotherm::WriteParams(FILE* file) const {
  std::fprintf(file, "IsothermType Orear\n");
  std::fprintf(file, "a %E\n", m_a);
  std::fprintf(file, "b %E\n", m_b);
}
