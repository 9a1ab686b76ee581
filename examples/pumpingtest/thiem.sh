#!/bin/sh
# Steady drawdown around a pumped well in a confined aquifer (Thiem):
#   s(r) = Q / (2 pi T) * ln(R / r)
# for the pumping rate Q = 0.01 m3/s, the transmissivity T (m2/s) and the
# radius of influence R (m), at the observation wells of wells.txt (their
# distance r from the pumped well, m). Reads T and R from thiem.in; writes
# drawdown.txt with one drawdown (m) per observation well.
awk '
  FILENAME == "thiem.in" && $1 == "transmissivity"      { T = $2 }
  FILENAME == "thiem.in" && $1 == "radius_of_influence" { R = $2 }
  FILENAME == "wells.txt" && $1 !~ /^#/                 { r[++n] = $2 }
  END {
    Q = 0.01
    pi = 3.14159265358979
    print "Drawdown (m)"
    for (i = 1; i <= n; i++)
      printf "%d %.8e\n", i, Q / (2 * pi * T) * log(R / r[i])
  }' thiem.in wells.txt > drawdown.txt
