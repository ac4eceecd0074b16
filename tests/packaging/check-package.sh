#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check-package.sh DEB: lintian finds no error in the package, it carries no maintainer script,
# its files unpacked into a scratch root make a valid AppStream tree, and quorvane-cli runs
# from there. Ends with the line "N passed, N failed".
set -uo pipefail
export LC_ALL=C
deb=$1
passed=0 failed=0
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

check() {
    local what=$1
    shift
    local output
    if output=$("$@" 2>&1); then
        echo "ok: $what"
        passed=$((passed + 1))
    else
        echo "FAIL: $what"
        [ -z "$output" ] || sed 's/^/    /' <<<"$output"
        failed=$((failed + 1))
    fi
}

# lintian warns that it runs as root, which CI does.
lintian_clean() {
    lintian --fail-on error --info "$deb" 2>&1 | grep -v 'running with root privileges'
    return "${PIPESTATUS[0]}"
}

only_control_files() {
    local members
    members=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v '^\./$' | sort | paste -sd ' ')
    [ "$members" = "./control ./md5sums" ] || { echo "control members: $members"; return 1; }
}

cli_runs_from_root() {
    dpkg -x "$deb" "$root" && "$root/usr/bin/quorvane-cli" --help | grep -q '^Usage: quorvane-cli'
}

check "lintian reports no error" lintian_clean
check "no maintainer scripts" only_control_files
check "quorvane-cli runs from the unpacked package" cli_runs_from_root
check "the unpacked tree's AppStream metadata validates" appstreamcli validate-tree --no-net "$root"
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
