#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Shows the button gallery on a private X server and saves a screenshot of it, enlarged three
# times so that single pixels can be seen.
#   tests/skin/screenshot-buttons.sh BUILD_DIR OUT.png
set -euo pipefail
build=${1:?build directory}
out=${2:?output image}
display=:${SKIN_SHOT_DISPLAY:-97}

Xvfb "$display" -screen 0 640x200x24 -nolisten tcp &
xvfb=$!
gallery=
cleanup() {
  [ -n "$gallery" ] && kill "$gallery" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
QT_QPA_PLATFORM=xcb "$build/tests/skin/ButtonGallery" &
gallery=$!
xdotool search --sync --name "Button gallery" >/dev/null
sleep 1
import -window root -crop 470x70+0+0 +repage "$out"
convert "$out" -scale 300% "$out"
echo "$out"
