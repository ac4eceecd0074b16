#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# with-simulator.sh SIM [SIM_ARGS...] -- COMMAND [ARGS...]
# Starts the simulator, waits until it listens, runs COMMAND and stops the simulator again.
# The test itself then forks nothing (ThreadSanitizer cannot follow a fork of a threaded process).
set -euo pipefail
sim=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do sim+=("$1"); shift; done
[ $# -gt 1 ] || { echo "usage: $0 SIM [ARGS...] -- COMMAND [ARGS...]" >&2; exit 2; }
shift
log=$(mktemp)
"${sim[@]}" 2>"$log" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -f "$log"' EXIT
for _ in $(seq 100); do
  grep -q listening "$log" && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.05
done
grep -q listening "$log" || { echo "the simulator did not start:" >&2; cat "$log" >&2; exit 1; }
"$@"
