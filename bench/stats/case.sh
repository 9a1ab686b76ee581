# Sourced by the statistics benchmarks: the case they share.

# stats_case <observations> <folder> <model program> [statistics keywords...]
# Writes the case into a fresh folder: a regressionstatistics run of the
# three-parameter model y = a exp(-b t) + c t on n points, with data from
# a = 10, b = 0.7, c = 0.3 and a small deterministic scatter, started at the
# generating values, and the given keywords in its statistics section.
stats_case() {
  n=$1
  folder=$2
  rm -rf "$folder" && mkdir -p "$folder"
  cp "$3" "$folder/largefit"
  shift 3
  printf 'a AAA\nb BBB\nc CCC\nn %d\n' "$n" > "$folder/model.tpl"
  awk -v n="$n" -v stats="$*" 'BEGIN {
    print "ProgramType regressionstatistics"
    print "ObjectiveFunction wsse"
    print "ModelExecutable ./largefit"
    print "BeginFilePairs\nmodel.tpl ; model.in\nEndFilePairs"
    print "BeginParams"
    print "AAA 10 1 100 none none none"
    print "BBB 0.7 0.01 5 none none none"
    print "CCC 0.3 -5 5 none none none"
    print "EndParams"
    print "BeginObservations"
    for (i = 1; i <= n; i++) {
      t = 5.0 * i / n
      printf "y%d %.10e 1 model.out ; VOR_NULL %d 2\n", i, 10 * exp(-0.7 * t) + 0.3 * t + 0.05 * sin(12.9898 * i), i - 1
    }
    print "EndObservations"
    print "BeginMathAndStats"
    k = split(stats, s, " ")
    for (j = 1; j <= k; j++) print s[j]
    print "EndMathAndStats"
  }' > "$folder/vorIn.txt"
}

# The statistics section of a run's main report.
stats_section() { sed -n '/^Statistical Output/,$p' "$1"; }
