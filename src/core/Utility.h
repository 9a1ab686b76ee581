// The core services every subsystem uses, in one include.
#ifndef VORLANE_CORE_UTILITY_H
#define VORLANE_CORE_UTILITY_H

#include "core/Exception.h"
#include "core/LineReader.h"
#include "core/MatrixRoutines.h"
#include "core/Precision.h"
#include "core/ProgramType.h"
#include "core/RandomNumbers.h"
#include "core/Registry.h"
#include "core/RunSettings.h"
#include "core/StringUtility.h"

#endif
