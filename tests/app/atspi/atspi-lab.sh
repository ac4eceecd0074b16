#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# atspi-lab.sh GUI SIM
# The window read through the accessibility bus as a screen reader reads it: a virtual display,
# a private session bus (and with it a private accessibility bus), the simulator on the lab's
# LAN and the check in atspi_check.py, which drives the window by keys alone. Run inside the lab.
set -euo pipefail
gui=$1 sim=$2
here=$(cd "$(dirname "$(readlink -f "$0")")" && pwd)
python=/usr/bin/python3
missing=()
for tool in Xvfb xdotool dbus-run-session; do command -v "$tool" >/dev/null || missing+=("$tool"); done
"$python" -c 'import pyatspi' 2>/dev/null || missing+=("python3-pyatspi")
if [ ${#missing[@]} -gt 0 ]; then
  echo "atspi: missing ${missing[*]} (./run installs them)" >&2
  [ "${CI:-}" = true ] && exit 1
  exit 77
fi
work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
display=:$((200 + RANDOM % 300))
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
export DISPLAY=$display
for _ in $(seq 100); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
# The program's settings, and whatever the bus writes, stay in this run's folder.
export HOME=$work XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/config
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_QPA_PLATFORM=xcb
unset QT_ACCESSIBILITY_BRIDGE_DEBUG 2>/dev/null || true
exec dbus-run-session -- "$python" "$here/atspi_check.py" "$gui" "$sim" 2> >(grep -v \
  -e 'Failed to set fd limit' -e 'Activating service' -e 'Successfully activated' \
  -e 'SpiRegistry daemon' >&2)
