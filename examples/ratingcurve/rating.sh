#!/bin/sh
# A stage-discharge rating curve of a river gauge: the flow (m3/s) at a water
# level h (m) is coefficient * (h - zero_flow_stage)^exponent. Reads the three
# parameters from rating.in and the gauged levels from stages.txt; writes
# discharge.txt with one computed flow per gauging.
awk '
  FILENAME == "rating.in" && $1 == "coefficient"     { a = $2 }
  FILENAME == "rating.in" && $1 == "zero_flow_stage" { h0 = $2 }
  FILENAME == "rating.in" && $1 == "exponent"        { b = $2 }
  FILENAME == "stages.txt" && $1 !~ /^#/             { h[++n] = $2 }
  END {
    print "Discharge (m3/s)"
    for (i = 1; i <= n; i++) printf "%d %.8e\n", i, a * (h[i] - h0) ^ b
  }' rating.in stages.txt > discharge.txt
