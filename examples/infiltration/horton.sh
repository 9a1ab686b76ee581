#!/bin/sh
# Horton's infiltration curve: the rate at which a soil takes up ponded water
# falls from an initial rate to a final (saturated) rate,
#   f(t) = final_rate + (initial_rate - final_rate) * exp(-decay_constant * t),
# in mm/h, over the first two hours (t in hours, every 6 minutes).
# Reads the three parameters from horton.in; writes infiltration.txt.
awk '
  $1 == "initial_rate"   { f0 = $2 }
  $1 == "final_rate"     { fc = $2 }
  $1 == "decay_constant" { k = $2 }
  END {
    print "Infiltration rate (mm/h)"
    for (i = 1; i <= 20; i++) {
      t = 0.1 * i
      printf "%.1f %.8e\n", t, fc + (f0 - fc) * exp(-k * t)
    }
  }' horton.in > infiltration.txt
