#!/usr/bin/env bash
# run_fuzzer.sh FUZZER SEED_DIR SECONDS: one bounded libFuzzer run from the seed corpus. New inputs
# and crash artifacts go to a folder next to the fuzzer in the build tree (the seeds in the repo are
# only read). Fails on any crash, leak, timeout or sanitizer report, and prints the run's figures.
set -euo pipefail
fuzzer=$1 seeds=$2 seconds=$3
work="$(dirname "$fuzzer")/fuzz-work/$(basename "$fuzzer")"
rm -rf "$work"
mkdir -p "$work/corpus" "$work/artifacts"
status=0
"$fuzzer" "$work/corpus" "$seeds" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$work/artifacts/" 2>"$work/log" || status=$?
grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb|#[0-9]+ +DONE)' "$work/log" || true
if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/log"
  echo "fuzzer failed (exit $status); reproducer(s): $(ls "$work/artifacts")" >&2
  exit 1
fi
