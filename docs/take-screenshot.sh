#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# docs/take-screenshot.sh [BUILD_DIR] [OUTPUT]
# Shows the desktop program on a virtual display, runs the demo's scan of six simulated boards
# and saves a picture of the window (default docs/main-window.png). Everything runs inside the
# network lab, so the scan reaches nothing but the simulator.
set -euo pipefail
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
root=$(dirname "$here")
if [ "${1:-}" != --in-lab ]; then
  build=$(readlink -f "${1:-$root/build}")
  output=$(readlink -f "${2:-$here/main-window.png}")
  exec "$root/tests/lab/lab-run" "$(readlink -f "$0")" --in-lab "$build" "$output"
fi
build=$2
output=$3

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "needs $tool (xvfb, xdotool, imagemagick)" >&2; exit 1; }
done
gui=$build/src/app/quorvane
sim=$build/src/sim/quorvane-sim
[ -x "$gui" ] && [ -x "$sim" ] || { echo "build $build first" >&2; exit 1; }

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Wait until a command succeeds, for at most ten seconds.
await() {
  for _ in $(seq 100); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "gave up waiting for: $*" >&2
  return 1
}

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
export DISPLAY=$display
await xdotool getdisplaygeometry

# The demo's boards, as ./run demo starts them: on loopback.
"$sim" --bind 127.0.0.1 --count 6 >"$work/sim.log" 2>&1 &
pids+=($!)
await grep -q listening "$work/sim.log"

"$gui" --broadcast 127.0.0.1 >"$work/gui.log" 2>&1 &
pids+=($!)
await xdotool search --name '^Quorvane$'
window=$(xdotool search --name '^Quorvane$' | head -1)

# Scan sits at 73,162 (92 x 14) in dialog units: its centre in pixels is 179,275.
xdotool mousemove --window "$window" 179 275 click 1
sleep 6  # the scan listens for five seconds
# Park the pointer off the window so that no button shows lit.
xdotool mousemove 5 5
sleep 0.5
import -window "$window" "$output"
echo "wrote $output"
