#!/usr/bin/env bash
# Runs the overlay record fuzz target for a number of seconds (default 60) from the stored seeds,
# with the sanitizers on; fails on the first crash, leak, undefined behaviour or slow input.
#   scripts/ci/run-fuzz.sh <fuzz binary> [seconds] [jobs]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bin="$1"
seconds="${2:-60}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/artifacts"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
# An input takes milliseconds; on a loaded machine the sanitizer's allocator has stalled for over
# 5 s while handing memory back to the system (inside a string's destructor), so a slow input is
# one that takes 30 s.
"$bin" "$work/corpus" "$root/tests/fuzz/corpus" \
  -dict="$root/tests/fuzz/overlay_record.dict" \
  -max_total_time="$seconds" -max_len=65507 -timeout=30 -rss_limit_mb=2048 \
  -artifact_prefix="$work/artifacts/" -print_final_stats=1
