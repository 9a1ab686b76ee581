#!/bin/sh
# A linear reservoir (a catchment as one bucket), one step a day: a share
# runoff_coefficient of the day's rain enters the storage, and the outflow
# is recession_constant times the storage. Reads the two parameters from
# reservoir.in and the rainfall from rain.txt; writes outflow.txt.
awk '
  FILENAME == "reservoir.in" && $1 == "runoff_coefficient" { c = $2 }
  FILENAME == "reservoir.in" && $1 == "recession_constant" { k = $2 }
  FILENAME == "rain.txt" && $1 !~ /^#/ { rain[++n] = $2 }
  END {
    print "Outflow (mm/day)"
    s = 0
    for (t = 1; t <= n; t++) {
      s += c * rain[t]
      q = k * s
      s -= q
      printf "%d %.8e\n", t, q
    }
  }' reservoir.in rain.txt > outflow.txt
