#!/usr/bin/env bash
# The manual pages of the program and of the service name every section of the settings file
# that the program reads, and the USB interfaces' key. Usage: man_sections_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
# The sections the readers know: each read("Section", ...) of the sources and each constant
# named ...Section.
mapfile -t sections < <(grep -rhoE '(read|readIsCut|keys)\("[A-Za-z]+"|Section = "[A-Za-z]+"' \
    core platform app | grep -oE '"[A-Za-z]+"' | tr -d '"' | sort -u)
[[ " ${sections[*]} " == *" Modules "* ]] || { echo "FAIL: no section found in the sources"; exit 1; }
status=0
for page in packaging/man/domira.1 packaging/man/domirad.8; do
    for section in "${sections[@]}"; do
        grep -qF "[$section]" "$page" || { echo "FAIL: $page names no [$section]"; status=1; }
    done
    grep -q 'USB=' "$page" || { echo "FAIL: $page names no [Ports] USB="; status=1; }
done
((status == 0)) && echo "PASS: ${sections[*]}"
exit $status
