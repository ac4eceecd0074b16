#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# check-layering.sh SRC_DIR RULES: every #include "folder/File.h" of the sources under SRC_DIR
# names the including file's own folder or one its line of RULES allows. Prints one line per
# include that breaks the rules and ends with status 1 when there is any.
set -uo pipefail
src=${1%/}
rules=$2
declare -A allowed
while read -r folder deps; do
    case $folder in '' | '#'*) continue ;; esac
    deps=${deps%%#*}  # a comment after the list
    allowed[${folder%:}]=$deps
done <"$rules"

# Whether folder may include a header of target.
may_include() {
    local folder=$1 target=$2 pattern
    [ "$target" = "$folder" ] || [ "$target" = core ] && return 0
    for pattern in ${allowed[$folder]}; do
        # shellcheck disable=SC2053 # the pattern is a glob on purpose
        [[ $target == $pattern ]] && return 0
    done
    return 1
}

faults=0
while IFS= read -r -d '' file; do
    relative=${file#"$src"/}
    folder=$(dirname "$relative")
    if [ -z "${allowed[$folder]+set}" ]; then
        echo "$relative: folder $folder has no line in $rules"
        faults=$((faults + 1))
        continue
    fi
    while IFS=: read -r line header; do
        target=$(dirname "$header")
        if [ "$target" = . ]; then
            echo "$relative:$line: \"$header\" does not name its folder"
            faults=$((faults + 1))
        elif ! may_include "$folder" "$target"; then
            echo "$relative:$line: $folder includes $target (\"$header\"), which it may not"
            faults=$((faults + 1))
        fi
    done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
                 sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/')
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.h.in' \) -print0 | sort -z)

if [ "$faults" -gt 0 ]; then
    echo "$faults include(s) against the layering"
    exit 1
fi
echo "layering: every include points down"
