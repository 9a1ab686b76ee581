// Memory sized by the settings of a section: a population, a swarm, a batch
// of samples or a mini-grid whose size the user chose. A size the machine
// cannot hold ends the run with one line naming what was to be made, on
// every process, instead of an abort without an error report.
#ifndef VORLANE_CORE_SETTINGSIZES_H
#define VORLANE_CORE_SETTINGSIZES_H

#include <functional>
#include <string>

// Runs allocate (which sizes the containers); when it fails for want of
// memory on any process, release frees what it left behind, every process
// logs "Not enough memory for <what>" and the run ends with every process's
// error report. Every process must call it at the same point, and allocate
// must make no collective call.
void AllocateOrEnd(const std::string& what, const std::function<void()>& allocate,
                   const std::function<void()>& release = {});

#endif
