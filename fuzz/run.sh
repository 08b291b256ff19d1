#!/usr/bin/env bash
# Builds the fuzz targets with clang (build-fuzz) and runs each for a bounded
# time from the committed seeds; fails on a crash, a failed check or a
# sanitizer report, and prints the executions of each target.
#   FUZZ_SECONDS   seconds per target (default 8: about a minute for all)
#   ONBNAME_FUZZ_BUILD_DIR   build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ONBNAME_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-8}
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DONBNAME_FUZZ=ON -DONBNAME_DOS=OFF -DONBNAME_TESTS=OFF >/dev/null
ninja -C "$build" fuzz_targets >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for seeds in fuzz/corpus/*/; do
    target=$(basename "$seeds")
    mkdir -p "$work/$target" "$work/$target.artifacts"
    log="$work/$target.log"
    # The plain numbering definition searches 511 names a piece: fewer pieces.
    max_len=8192
    [ "$target" = fuzz_numbering ] && max_len=2048
    # New inputs go to the scratch folder: the committed seeds stay as they are.
    if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
        "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
        -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$work/$target.artifacts/" \
        "$work/$target" "$seeds" >"$log" 2>&1; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
        printf '%-16s %10s executions, no crash, no sanitizer report\n' "$target" "$runs"
    else
        failed=1
        printf '%-16s FAILED\n' "$target"
        grep -E 'check failed|ERROR: |runtime error|SUMMARY' "$log" | head -5 || true
        for artifact in "$work/$target.artifacts"/*; do
            [ -e "$artifact" ] || continue
            mkdir -p "$build/fuzz-artifacts"
            cp "$artifact" "$build/fuzz-artifacts/$target-$(basename "$artifact")"
            echo "  input kept: $build/fuzz-artifacts/$target-$(basename "$artifact")"
        done
    fi
done
exit $failed
