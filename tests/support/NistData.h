// Reading the certified NIST problems stored as flat JSON files under the
// tests' data folder.
#ifndef VORLANE_TESTS_SUPPORT_NISTDATA_H
#define VORLANE_TESTS_SUPPORT_NISTDATA_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "Text.h"

namespace vortest {

// The data folder of the tests; the environment variable VORLANE_TEST_DATA_DIR
// overrides it.
inline std::string TestDataDir() {
  const char* env = std::getenv("VORLANE_TEST_DATA_DIR");
  return env ? env : VORLANE_TEST_DATA_DIR;
}

// The JSON text of the NIST problem name ("Misra1a", ...); empty if missing.
inline std::string NistJson(const std::string& name) {
  return ReadFile(TestDataDir() + "/nist/" + name + ".json");
}

// The numbers of the JSON array stored under key (flat arrays only).
inline std::vector<double> JsonArray(const std::string& json, const std::string& key) {
  std::vector<double> values;
  const size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return values;
  const size_t open = json.find('[', at);
  const size_t close = json.find(']', open);
  std::string body = json.substr(open + 1, close - open - 1);
  std::replace(body.begin(), body.end(), ',', ' ');
  std::istringstream words(body);
  double v;
  while (words >> v) values.push_back(v);
  return values;
}

// The number stored under key; NaN if absent.
inline double JsonNumber(const std::string& json, const std::string& key) {
  const size_t at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return NAN;
  return std::strtod(json.c_str() + json.find(':', at) + 1, nullptr);
}

}  // namespace vortest

#endif
