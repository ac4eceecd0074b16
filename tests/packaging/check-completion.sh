#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check-completion.sh COMPLETION PROGRAM: the bash completion of quorvane-cli completes the
# commands and, for each command, exactly the long options its help lists, the values of the
# options that take one of a few, and the system's interface names for --interface.
set -uo pipefail
export LC_ALL=C
source "$(dirname "$0")/help-options.sh"
completion=$1 program=$2

source /usr/share/bash-completion/bash_completion
source "$completion"

# complete LINE: what Tab offers at the end of LINE, sorted, on one line.
complete_line() {
    COMP_LINE=$1
    COMP_POINT=${#COMP_LINE}
    read -ra COMP_WORDS <<<"$COMP_LINE"
    [[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _quorvane_cli quorvane-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd ' '
}

expect() {
    local got
    got=$(complete_line "$1")
    [ "$got" = "$2" ] || fail "'$1<Tab>' offers '$got', not '$2'"
}

commands=$("$program" --help | sed -n '/^Subcommands:/,$p' | awk '/^  [a-z]/ {print $1}' | sort | paste -sd ' ')
[ -n "$commands" ] || fail "no commands read from '$program --help'"
expect "quorvane-cli " "$commands"
expect "quorvane-cli sc" "scan"
expect "quorvane-cli --" "$(help_options "$program" | grep -- '^--' | paste -sd ' ')"
for command in $commands; do
    expect "quorvane-cli $command --" "$(help_options "$program" "$command" | grep -- '^--' | paste -sd ' ')"
done
for command in check apply allocate; do
    expect "quorvane-cli plan $command --" "$(help_options "$program" plan "$command" | grep -- '^--' | paste -sd ' ')"
done
expect "quorvane-cli plan " "allocate apply check"
expect "quorvane-cli plan allocate --order " "mac name serial"
expect "quorvane-cli watch --format " "jsonl table"
# After a MAC address and another option, the command is still the one named first.
expect "quorvane-cli configure 00-0A-1B-2C-3D-4E --ip 192.168.1.50 --no-" "--no-probe --no-verify"

expect "quorvane-cli scan --format " "csv json table"
expect "quorvane-cli scan --format=j" "json"
expect "quorvane-cli info --format " "json table"
expect "quorvane-cli tty 00-0A-1B-2C-3D-4E --while-down " "drop hold"
expect "quorvane-cli configure 00-0A-1B-2C-3D-4E --dhcp " "off on"
expect "quorvane-cli configure 00-0A-1B-2C-3D-4E --baud 1" "115200 1200 19200"
expect "quorvane-cli scan --interface " "$(command ls /sys/class/net | sort | paste -sd ' ')"
expect "quorvane-cli scan --interface l" "$(command ls /sys/class/net | grep '^l' | sort | paste -sd ' ')"
# A value typed freely gets no options offered in its place.
expect "quorvane-cli scan --timeout " ""
exit $((failures > 0))
