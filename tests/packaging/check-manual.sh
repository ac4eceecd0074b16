#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check-manual.sh PAGE PROGRAM [COMMAND...]: the manual page renders without a warning from man,
# describes every option that the program's help (and each command's help) lists in an item of
# its own, and has an exit status section.
set -uo pipefail
export LC_ALL=C
source "$(dirname "$0")/help-options.sh"
page=$1 program=$2
shift 2

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man reports on $page:"$'\n'"$warnings"

text=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man -E ascii -l "$page" 2>/dev/null)
grep -q '^EXIT STATUS$' <<<"$text" || fail "$page has no EXIT STATUS section"

for scope in "" "$@"; do
    options=$(help_options "$program" $scope)
    [ -n "$options" ] || fail "no options read from '$program $scope --help'"
    for option in $options; do
        # An item's heading: "-v, --verbose" or "--timeout SECONDS", indented as man sets it.
        grep -qE -- "^ {7}([^ ]+, )*$option(,| |$)" <<<"$text" ||
            fail "$page does not describe $option of '$(basename "$program") $scope'"
    done
    [ -z "$scope" ] || grep -qE "(^|[^-[:alnum:]])$scope([^-[:alnum:]]|$)" <<<"$text" ||
        fail "$page does not describe the command $scope"
done
exit $((failures > 0))
