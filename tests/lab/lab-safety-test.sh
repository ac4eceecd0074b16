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
