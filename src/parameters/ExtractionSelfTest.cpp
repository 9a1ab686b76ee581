/*
 * Runs the template extraction on six fixed names and prints each result through WriteFixedFormat,
 * to be judged by eye; no value is compared with an expected one, and a failed extraction does not
 * stop the loop.
 */
#include "parameters/ExtractionSelfTest.h"

#include <cstdio>

#include "parameters/FixedFormat.h"
#include "parameters/ParameterGroup.h"

int TestSupportUtilities() {
  const struct {
    const char* name;
    const char* format;
  } items[] = {{"____DUR____", "F11.2"}, {"____VEL____", "E11.4"}, {"___F__", "F6.4"},
               {"__A_", "F4.1"},         {"__P_", "F4.2"},         {"___H__", "F6.4"}};
  for (const auto& item : items) {
    // A name that cannot be extracted prints 0.
    double value = 0.0;
    ExtractParameter(item.name, "input.tpl", "input.txt", false, &value, nullptr, 0);
    std::printf("%s = ", item.name);
    WriteFixedFormat(stdout, item.format, value);
    std::printf("\n");
  }
  return 0;
}
