# SPDX-License-Identifier: MIT
# Sourced by the packaging tests: the options a program's help lists, one a line.

# help_options PROGRAM [COMMAND]: every option named in the option column of the help, the
# short ones included. Both the "-h,--help" and the "-h, --help" layouts are read.
help_options() {
    "$@" --help | grep -E '^ +-' | sed -E 's/^ +//; s/   .*//' |
        grep -oE '(^|[ ,])--?[A-Za-z][A-Za-z0-9-]*' | sed -E 's/^[ ,]//' | sort -u
}

# fail MESSAGE: reports a failed check and remembers it for the script's exit status.
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
