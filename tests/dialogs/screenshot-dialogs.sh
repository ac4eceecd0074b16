#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Shows the Information and Configure dialogs and the Details box for a sample board on a private
# X server and saves a screenshot of each.
#   tests/dialogs/screenshot-dialogs.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=${1:?build directory}
out=${2:?output directory}
display=:${DIALOG_SHOT_DISPLAY:-96}

Xvfb "$display" -screen 0 640x480x24 -nolisten tcp &
xvfb=$!
gallery=
cleanup() {
  [ -n "$gallery" ] && kill "$gallery" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
mkdir -p "$out"
for which in information:381x276 configure:348x315; do
  name=${which%%:*}
  size=${which#*:}
  QT_QPA_PLATFORM=xcb "$build/tests/dialogs/BoardDialogGallery" "$name" &
  gallery=$!
  xdotool search --sync --name "Device dialog gallery" >/dev/null
  sleep 1
  import -window root -crop "$size+10+10" +repage "$out/$name-dialog.png"
  kill "$gallery"
  wait "$gallery" 2>/dev/null || true
  gallery=
  echo "$out/$name-dialog.png"
done
# The Details box has a caption of its own and the size of its text.
QT_QPA_PLATFORM=xcb "$build/tests/dialogs/BoardDialogGallery" details &
gallery=$!
window=$(xdotool search --sync --name "Board Details" | head -1)
sleep 1
import -window "$window" "$out/details-box.png"
kill "$gallery"
wait "$gallery" 2>/dev/null || true
gallery=
echo "$out/details-box.png"
