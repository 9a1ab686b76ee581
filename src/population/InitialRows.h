// The starting points listed in the BeginInitParams section, shared by the
// population searches: one row per data line, one value per parameter in
// the input file's units, converted into the search space.
#ifndef VORLANE_POPULATION_INITIALROWS_H
#define VORLANE_POPULATION_INITIALROWS_H

#include <cstddef>
#include <vector>

#include "core/KeywordTable.h"
class ParameterGroup;

// BeginInitParams ... EndInitParams.
const SectionMarkers& InitialRowsSections();

// The rows of the file (the input file the run reads by default). No rows
// without the section; a section without its end, or a row with too few
// values, ends the run (the message names caller), and so does a value that
// is not a finite number or that the parameter's transformation cannot take
// (the message names the file, the row, the column and the value).
std::vector<std::vector<double>> ReadInitialRows(ParameterGroup* group, const char* caller,
                                                 const char* fileName = nullptr);

// |(median - best) / median| of the values (MedianConvergence).
double PopulationConvergence(std::vector<double> values, double best);
// |(median - best) / median|, the convergence value of a population: 0 where
// the median equals the best, |best| where the median alone is 0, and never
// not a number (1 where infinite values leave no ratio).
double MedianConvergence(double median, double best);

#endif
