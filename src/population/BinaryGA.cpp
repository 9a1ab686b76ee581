#include "population/BinaryGA.h"

#include "run/EntryPoints.h"

void BGA_Program(int /*argc*/, char** /*argv*/) {
  RunPopulationProgram("BinaryGA",
                       [](ModelABC* model) -> AlgorithmABC* { return new BinaryGA(model); });
}
