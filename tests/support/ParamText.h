// What a parameter prints: its value text and its Write output in one mode.
#ifndef VORLANE_TESTS_SUPPORT_PARAMTEXT_H
#define VORLANE_TESTS_SUPPORT_PARAMTEXT_H

#include <cstdio>
#include <string>

#include "Text.h"
#include "core/TextSize.h"
#include "parameters/ParameterABC.h"

namespace vortest {

inline std::string Written(const ParameterABC& param, int mode) {
  return WrittenBy([&](FILE* f) { param.Write(f, mode); });
}

inline std::string ValText(const ParameterABC& param) {
  char text[TEXT_SIZE];
  param.GetValAsStr(text);
  return text;
}

}  // namespace vortest

#endif
