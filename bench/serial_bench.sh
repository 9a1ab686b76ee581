# Sourced by the benchmarks that link the serial library. They set here (their
# folder), root and build first.

# Builds the serial library in $build, configured as a Release build, and
# makes the scratch folder $work (named after $1), removed on exit.
bench_serial_setup() {
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVORLANE_TESTS=OFF > /dev/null
  cmake --build "$build" -j8 --target vorlane_serial > /dev/null
  work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-$1-XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

# Compiles the model $here/$1 to $work/$2 and the benchmark $here/$3, linked
# with the serial library, to $work/$4.
bench_serial_compile() {
  c++ -O2 -std=c++17 -o "$work/$2" "$here/$1"
  c++ -O2 -std=c++17 -I"$root/src" -I"$root/src/serialmpi" -o "$work/$4" "$here/$3" \
    "$build/libvorlane_serial.a" -lm
}
