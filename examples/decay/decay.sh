#!/bin/sh
# A first-order decay model: C(t) = Cinit * exp(-krate * t), t = 0..9 days.
# Reads its two parameters from decay.in and writes decay.out.
awk '
  $1 == "initial_concentration" { c0 = $2 }
  $1 == "decay_rate"            { k = $2 }
  END {
    print "Concentrations"
    for (t = 0; t < 10; t++) printf "%d %.8e\n", t, c0 * exp(-k * t)
  }' decay.in > decay.out
