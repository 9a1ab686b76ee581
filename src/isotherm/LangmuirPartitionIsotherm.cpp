/*
 * Adds a linear term Kp c to a saturating term in Q0 and b, in both the value and the slope. The
 * input text may give b*Q0 in place of Q0; the parameter group sets Q0, Kp and b directly, with no
 * product to resolve.
 */
#include "isotherm/LangmuirPartitionIsotherm.h"

#include <cmath>

bool LangmuirPartitionIsotherm::Initialize(char* text) {
  if (!ReadInput(text)) return false;
  // The division needs the b just read, which must not be 0; a Q0 already stored is replaced.
  if (LumpedSeen()) m_Q0 = Lumped(0) / m_b;
  return true;
}

std::vector<IsoKey> LangmuirPartitionIsotherm::Keys() {
  return {{"Kp", &m_Kp}, {"b*Q0", LumpedSlot(0), IsoKey::kLumped}, {"b", &m_b}, {"Q0", &m_Q0}};
}

double LangmuirPartitionIsotherm::q(double c) {
  return m_Q0 * m_b * c / (1.0 + m_b * c) + m_Kp * c;
}

double LangmuirPartitionIsotherm::dqdc(double c) {
  const double d = 1.0 + m_b * c;
  return m_Q0 * m_b / (d * d) + m_Kp;
}

std::vector<std::pair<const char*, double*>> LangmuirPartitionIsotherm::Tokens() {
  return {{"Q0Val", &m_Q0}, {"KpVal", &m_Kp}, {"bVal", &m_b}};
}

bool LangmuirPartitionIsotherm::Initialize(ParameterGroup* params) {
  return SetFromGroup(params, Tokens());
}

void LangmuirPartitionIsotherm::WriteParams(FILE* file) const {
  std::fprintf(file, "IsothermType Langmuir-Partition\n");
  std::fprintf(file, "Kp    %E\n", m_Kp);
  std::fprintf(file, "b*Q0  %E\n", m_Q0 * m_b);
  std::fprintf(file, "b     %E\n", m_b);
  std::fprintf(file, "Q0    %E\n", m_Q0);
}
