#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# with-restarting-simulator.sh SIM [SIM_ARGS...] -- COMMAND [ARGS...]
# Runs COMMAND while the simulator is started, stopped after a moment and started again, over
# and over, so that scans meet it up, down and starting.
set -euo pipefail
sim=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do sim+=("$1"); shift; done
[ $# -gt 1 ] || { echo "usage: $0 SIM [ARGS...] -- COMMAND [ARGS...]" >&2; exit 2; }
shift
( pid=
  trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; exit 0' TERM
  while :; do
    "${sim[@]}" 2>/dev/null &
    pid=$!
    sleep 0.7
    kill $pid 2>/dev/null || true
    wait $pid 2>/dev/null || true
    sleep 0.2
  done ) &
loop=$!
trap 'kill $loop 2>/dev/null || true; wait $loop 2>/dev/null || true' EXIT
status=0
"$@" || status=$?
exit $status
