#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build (make fuzz) for SECONDS
# seconds, all at once, and fails on any crash, sanitizer report or unit
# that runs longer than 10 seconds. A finding is kept as a file under
# BUILD/fuzz/findings/<target>/; copied into fuzz/regressions/<target>/ it
# becomes a case of the target's replay test in every build. Each target's
# corpus grows in BUILD/fuzz/corpus/<target>/ from run to run.
#
#     scripts/fuzz.sh BUILD SECONDS
set -uo pipefail
build=$1
seconds=$2
list=$build/fuzz/targets.txt
[[ -s $list ]] || { echo "fuzz: no targets listed in $list" >&2; exit 1; }

names=()
pids=()
while read -r name seeds max_len; do
  corpus=$build/fuzz/corpus/$name
  findings=$build/fuzz/findings/$name
  mkdir -p "$corpus" "$findings"
  "$build/fuzz/fuzz_$name" "$corpus" "$seeds" -max_total_time="$seconds" -timeout=10 -max_len="$max_len" \
    -artifact_prefix="$findings/" -print_final_stats=1 >"$build/fuzz/$name.log" 2>&1 &
  names+=("$name")
  pids+=($!)
done <"$list"

status=0
for i in "${!names[@]}"; do
  name=${names[$i]}
  log=$build/fuzz/$name.log
  if wait "${pids[$i]}"; then
    executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    files=$(find "$build/fuzz/corpus/$name" -type f | wc -l)
    bytes=$(du -sb "$build/fuzz/corpus/$name" | cut -f1)
    echo "fuzz $name: $executions executions, $rate per second, corpus $files files, $bytes bytes"
  else
    status=1
    echo "fuzz $name: FAILED; the last lines of $log:" >&2
    tail -n 40 "$log" >&2
    echo "fuzz $name: findings kept in $build/fuzz/findings/$name/:" >&2
    ls -l "$build/fuzz/findings/$name/" >&2
  fi
done
exit $status
