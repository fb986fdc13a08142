#!/usr/bin/env bash
# Runs every fuzzing target under libFuzzer for a set time each: scripts/fuzz.sh [SECONDS] [TARGET...]
# (60 seconds, every target, unless told). Builds them with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz/ (-DTAVLEN_FUZZ=ON). Each target starts from its seed
# corpus in the tree and keeps what it finds in build-fuzz/corpus/<target>/, which later runs go on
# from; an input that crashes is written to build-fuzz/crashes/<target>/, and the run fails.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out="$here/build-fuzz"
seconds=${1:-60}
shift || true
CC=clang CXX=clang++ cmake -S "$here" -B "$out" -G Ninja -DTAVLEN_FUZZ=ON -DTAVLEN_TESTS=OFF -DTAVLEN_BENCH=OFF >/dev/null
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(ls "$out/fuzz_targets")
cmake --build "$out" -j "${TAVLEN_JOBS:-$(nproc)}" --target "${targets[@]}"
# LeakSanitizer still finds every leak of ours; what the system's font libraries keep once for the
# process is suppressed by library (scripts/fuzz-leaks.supp).
export LSAN_OPTIONS="suppressions=$here/scripts/fuzz-leaks.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
status=0
for target in "${targets[@]}"; do
  seeds=$(cat "$out/fuzz_targets/$target")
  mkdir -p "$out/corpus/$target" "$out/crashes/$target"
  echo "== $target: $seconds s"
  # Memory is capped per input (libFuzzer's own limit), since a hostile input may ask for all of it.
  "$out/$(cd "$out" && find . -name "$target" -type f -perm -u+x | head -n1)" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$out/crashes/$target/" "$out/corpus/$target" ${seeds:+"$seeds"} || status=1
done
exit $status
