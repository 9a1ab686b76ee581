#!/bin/sh
# Two pipes in series carry water by gravity from a reservoir to a town:
# 1000 m carrying 0.10 m3/s, then 800 m carrying 0.05 m3/s (half is drawn
# off between them). For the diameters (cm) in pipes.in it writes, to
# design.txt, the cost of the pipes (800 $ per m of length and m of
# diameter) and the friction head loss (m, Darcy-Weisbach with a friction
# factor of 0.02: 0.0826 * 0.02 * L * Q^2 / D^5 for each pipe).
awk '
  $1 == "diameter_upstream"   { d1 = $2 / 100 }
  $1 == "diameter_downstream" { d2 = $2 / 100 }
  END {
    k = 0.0826 * 0.02
    printf "cost %.10e\n", 800 * (1000 * d1 + 800 * d2)
    h1 = k * 1000 * 0.10 ^ 2 / d1 ^ 5
    h2 = k * 800 * 0.05 ^ 2 / d2 ^ 5
    printf "headloss %.10e\n", h1 + h2
  }' pipes.in > design.txt
