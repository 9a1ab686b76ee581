#!/bin/sh
# A screening model of a pump-and-treat clean-up with one extraction well.
# The well stands offset (m) from the axis of the plume and pumps rate
# (L/s). Pumping costs 2 k$ a year per L/s, and after five years
#   100 * exp(-0.3 * rate * exp(-(offset / 20)^2))
# per cent of the contaminant mass is left in the aquifer: a well off the
# axis captures less of the plume. Reads the two parameters from cleanup.in;
# writes design.txt.
awk '
  $1 == "rate"   { q = $2 }
  $1 == "offset" { y = $2 }
  END {
    printf "cost %.10e\n", 2 * q
    printf "mass_left %.10e\n", 100 * exp(-0.3 * q * exp(-(y / 20) ^ 2))
  }' cleanup.in > design.txt
