#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check-package.sh DEB: lintian finds no error in the package, it carries no maintainer script
# (its one control file beyond control and md5sums marks the exporter's settings a conffile),
# its files unpacked into a scratch root make a valid AppStream tree, and quorvane-cli
# --version from there names the package's version. Ends with the line "N passed, N failed".
set -uo pipefail
export LC_ALL=C
deb=$1
passed=0 failed=0
root=$(mktemp -d)
# The unpacked program runs inside the network lab, as every program a test starts does.
lab=$(cd "$(dirname "$0")/../lab" && pwd)/lab-run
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
    # The Maintainer field names the developers without a mail address, since the project has
    # none and makes none up; lintian counts that as malformed-contact, the one tag let pass.
    lintian --fail-on error --suppress-tags malformed-contact --info "$deb" 2>&1 |
        grep -v 'running with root privileges'
    return "${PIPESTATUS[0]}"
}

only_control_files() {
    local members
    members=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -v '^\./$' | sort | paste -sd ' ')
    [ "$members" = "./conffiles ./control ./md5sums" ] || { echo "control members: $members"; return 1; }
    dpkg-deb --info "$deb" conffiles | grep -qx /etc/default/quorvane-exporter
}

# The program unpacked from the package names the package's version.
cli_runs_from_root() {
    local version output
    version=$(dpkg-deb -f "$deb" Version) && output=$("$lab" "$root/usr/bin/quorvane-cli" --version) || return 1
    [ "$output" = "quorvane-cli $version" ] || { echo "--version: '$output', package: $version"; return 1; }
}

# validate-tree passes a tree without metadata, so the file must be there first.
appstream_tree_valid() {
    compgen -G "$root/usr/share/metainfo/*.metainfo.xml" >/dev/null || { echo "no metainfo file"; return 1; }
    appstreamcli validate-tree --no-net "$root"
}

check "lintian reports no error" lintian_clean
check "no maintainer scripts; the exporter's settings a conffile" only_control_files
check "the package unpacks into a scratch root" dpkg -x "$deb" "$root"
check "quorvane-cli --version from the unpacked package names its version" cli_runs_from_root
check "the exporter's service and its settings are in the package" \
    test -f "$root/usr/lib/systemd/system/quorvane-exporter.service" -a -f "$root/etc/default/quorvane-exporter"
# The server of /metrics and sd_notify come in a module that quorvane-cli loads from the library
# folder beside its own.
service_module_installed() {
    local found
    found=$(cd "$root/usr" && find lib -path '*/quorvane/quorvane-service.so')
    [ -n "$found" ] || { echo "no quorvane-service.so under /usr/lib"; return 1; }
    grep -qF "../$(dirname "$found")" "$root/usr/bin/quorvane-cli" ||
        { echo "quorvane-cli does not look in /usr/$(dirname "$found")"; return 1; }
}
check "the service module is where quorvane-cli looks for it" service_module_installed
check "the unpacked tree's AppStream metadata validates" appstream_tree_valid
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
