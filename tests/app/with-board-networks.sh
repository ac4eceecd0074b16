#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# with-board-networks.sh SIM -- COMMAND [ARGS...]
# Inside tests/lab/lab-run --two-networks: starts a simulator in each board network, two boards
# each, waits until both listen, runs COMMAND and stops them again. Network 0's boards share
# lan0's subnet; network 1's lie in a subnet foreign to lan1 and answer by broadcast.
# The test itself then forks nothing (ThreadSanitizer cannot follow a fork of a threaded process).
set -euo pipefail
[ $# -gt 2 ] && [ "$2" = -- ] || { echo "usage: $0 SIM -- COMMAND [ARGS...]" >&2; exit 2; }
sim=$1
shift 2
if [ -z "${QUORVANE_LAB_IN:-}" ]; then
  echo "$0: runs inside tests/lab/lab-run --two-networks only" >&2
  exit 2
fi
dir=$(mktemp -d)
pids=()
trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -rf "$dir"' EXIT
board() {  # MAC SERIAL NAME ADDRESS
  printf '{"mac": "%s", "serial_number": "%s", "device_name": "%s", "ip_address": "%s", "subnet_mask": "255.255.255.0"}' "$@"
}
printf '{"devices": [%s, %s]}\n' \
  "$(board 02-00-00-00-0A-01 NET0A "Wi-Fi board A" 192.0.2.50)" \
  "$(board 02-00-00-00-0A-02 NET0B "Wi-Fi board B" 192.0.2.51)" >"$dir/net0.json"
printf '{"devices": [%s, %s]}\n' \
  "$(board 02-00-00-00-0B-01 NET1A "Plant board A" 203.0.113.50)" \
  "$(board 02-00-00-00-0B-02 NET1B "Plant board B" 203.0.113.51)" >"$dir/net1.json"
"$QUORVANE_LAB_IN" 0 "$sim" --bind 0.0.0.0 --boards "$dir/net0.json" 2>"$dir/sim0.log" &
pids+=($!)
"$QUORVANE_LAB_IN" 1 "$sim" --bind 0.0.0.0 --boards "$dir/net1.json" --reply broadcast \
  2>"$dir/sim1.log" &
pids+=($!)
for n in 0 1; do
  for _ in $(seq 100); do
    grep -q listening "$dir/sim$n.log" && break
    kill -0 "${pids[$n]}" 2>/dev/null || break
    sleep 0.05
  done
  grep -q listening "$dir/sim$n.log" ||
    { echo "the simulator of board network $n did not start:" >&2; cat "$dir/sim$n.log" >&2; exit 1; }
done
"$@"
