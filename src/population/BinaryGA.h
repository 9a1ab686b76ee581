// The binary-coded genetic algorithm: the driver of the real-coded one, on
// binary genes (chosen by the program type).
#ifndef VORLANE_POPULATION_BINARYGA_H
#define VORLANE_POPULATION_BINARYGA_H

#include "population/GeneticAlgorithm.h"

class BinaryGA : public GeneticAlgorithm {
 public:
  explicit BinaryGA(ModelABC* model) : GeneticAlgorithm(model) {}

 protected:
  const char* AlgorithmName() const override { return "Binary-coded Genetic Algorithm (BGA)"; }
};

#endif
