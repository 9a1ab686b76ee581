# Sourced by the benchmarks that link the serial library. They set here (their
# folder), root and build first.

# Configures $build as a Release build with the benchmark programs and makes
# the scratch folder $work (named after $1), removed on exit.
bench_serial_setup() {
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF \
    -DVORLANE_BENCH=ON > /dev/null
  work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-$1-XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

# bench_program <program> <name>: builds $here/<program>.cpp (the target
# bench_<folder>_<program>) and copies it to $work/<name>.
bench_program() {
  folder=$(basename "$here")
  cmake --build "$build" -j8 --target "bench_${folder}_$1" > /dev/null
  cp "$build/bench/$folder/$1" "$work/$2"
}
