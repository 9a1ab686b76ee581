/*
 * Runs BinaryGA as a program through the shared RunAlgorithm frame.
 */
#include "population/BinaryGA.h"

#include "run/EntryPoints.h"
#include "run/ProgramFrame.h"

void BGA_Program(int /*argc*/, char** /*argv*/) { RunAlgorithm<BinaryGA>(); }
