#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The lab never sets up links in the network it is called from, however it is called. Run in a
# throwaway namespace of its own (see tests/lab/CMakeLists.txt), so that a lab that did touch its
# caller's network would change only that namespace, and this test would see it.
set -uo pipefail
lab=$(dirname "$(readlink -f "$0")")/lab-run
fail() { echo "FAIL: $*" >&2; exit 1; }

caller=$(readlink /proc/self/ns/net)
inside=$("$lab" readlink /proc/self/ns/net) || fail "lab-run did not run its command"
[ -n "$inside" ] && [ "$inside" != "$caller" ] || fail "command ran in the caller's namespace"
"$lab" ip link show lan0 >/dev/null || fail "no lan0 inside the lab"

# Whatever the arguments, the caller's namespace keeps no link or route of the lab's.
"$lab" --inside-new-namespace true >/dev/null 2>&1
"$lab" --inside-new-namespace ip link show >/dev/null 2>&1
ip link show lan0 >/dev/null 2>&1 && fail "lan0 appeared in the caller's namespace"
[ -z "$(ip route show default 2>/dev/null)" ] || fail "a default route appeared in the caller's namespace"
echo "lab-run touches nothing of its caller's network"

# With two networks: the same, and nothing the command leaves running outlives the lab.
"$lab" --two-networks ip link show lan1 >/dev/null ||
  fail "no lan1 inside the lab with two networks"
"$lab" --two-networks sh -c 'exit 3'
[ $? -eq 3 ] || fail "the command's exit status was not passed on"
left=$("$lab" --two-networks bash -c '
  sleep 300 >/dev/null 2>&1 & echo $!
  "$QUORVANE_LAB_IN" 1 sleep 300 >/dev/null 2>&1 & echo $!
  echo "${QUORVANE_LAB_NET0_NETNS//[^0-9]/} ${QUORVANE_LAB_NET1_NETNS//[^0-9]/}"') ||
  fail "lab-run --two-networks did not run its command"
[ "$(echo $left | wc -w)" -eq 4 ] || fail "expected four processes, got: $left"
for p in $left; do
  for _ in $(seq 20); do
    state=$(awk '{print $3}' "/proc/$p/stat" 2>/dev/null || echo gone)
    [ "$state" = gone ] || [ "$state" = Z ] && break
    sleep 0.1
  done
  [ "$state" = gone ] || [ "$state" = Z ] || fail "process $p outlived the lab"
done
ip link show lan1 >/dev/null 2>&1 && fail "lan1 appeared in the caller's namespace"
[ -z "$(ip route show default 2>/dev/null)" ] ||
  fail "a default route appeared in the caller's namespace"

# lab-in runs only in a board network of the lab it is in: never here, nor outside a lab.
lab_in=$(dirname "$lab")/lab-in
self='QUORVANE_LAB_NET1_NETNS=/proc/self/ns/net QUORVANE_LAB_NET1_ID=$(readlink /proc/self/ns/net)'
init='QUORVANE_LAB_NET1_NETNS=/proc/1/ns/net QUORVANE_LAB_NET1_ID=$(readlink /proc/1/ns/net)'
for pretend in "$self" "$init" 'QUORVANE_LAB_NET1_ID=net:[1]'; do
  ran=$("$lab" --two-networks bash -c "export $pretend; \"\$QUORVANE_LAB_IN\" 1 echo ran" \
        2>/dev/null)
  [ "$ran" != ran ] || fail "lab-in ran its command given $pretend"
done
[ "$("$lab_in" 1 echo ran 2>/dev/null)" != ran ] || fail "lab-in ran its command outside a lab"
echo "lab-run --two-networks leaves nothing behind; lab-in stays in the lab's board networks"
