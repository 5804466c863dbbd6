#!/usr/bin/env bash
# The layers of the tree: no Qt header in the core or in the seam's own files, no include that
# runs from a lower layer up, and each test in the folder of its room. Usage: layering_test.sh
# SOURCE_DIR
set -uo pipefail
cd "$1" || exit 1
status=0
# forbid FOLDER PATTERN WHY: no #include under FOLDER (its own files only for platform/) matches.
forbid() {
    local hits
    if [[ $1 == platform ]]; then
        hits=$(grep -nE "^\s*#\s*include\s*$2" platform/*.h platform/*.cpp 2>/dev/null)
    else
        hits=$(grep -rnE "^\s*#\s*include\s*$2" "$1" 2>/dev/null)
    fi
    if [[ -n $hits ]]; then
        echo "$3:"
        echo "$hits"
        status=1
    fi
}
forbid core '<(Q|qt)' "a Qt header in the core"
forbid platform '<(Q|qt)' "a Qt header in the seam"
forbid platform '"(core|ui|app)/' "the seam includes a higher layer"
forbid platform/qt '"(core|ui|app)/' "a platform back end includes a higher layer"
forbid platform/fake '"(core|ui|app)/' "a test back end includes a higher layer"
forbid core '"(ui|app|platform/qt|platform/fake)/' "the core includes a higher layer"
forbid ui '"app/' "the windows include the program"
# The rooms of the core below the application, each seeing only those below it: the X10
# language, the schedule's entries and times, the module state, the interface drivers.
forbid core/x10 '"core/(schedule|modules|drivers|engine|settings|commands|window_rules|mqtt|web)/' "the X10 language includes another room of the core"
forbid core/schedule '"core/(modules|drivers|engine|settings|commands|window_rules|mqtt|web)/' "the schedule's entries include a room above them"
forbid core/modules '"core/(drivers|engine|settings|commands|window_rules|mqtt|web)/' "the module state includes a room above it"
forbid core/drivers '"core/(engine|settings|commands|window_rules|mqtt|web)/' "a driver includes the application"
# A model's folder borrows nothing from another model's: what models share lives beside the
# interfaces (core/drivers/*.h), in the links' folders (serial, usb) or in the RF helpers (x10rf).
for folder in core/drivers/*/; do
    model=$(basename "$folder")
    case $model in serial | usb | x10rf) continue ;; esac
    hits=$(grep -rnE '^\s*#\s*include\s*"core/drivers/[a-z0-9_]+/' "$folder" |
        grep -vE "\"core/drivers/($model|serial|usb|x10rf)/")
    if [[ -n $hits ]]; then
        echo "a driver includes another model's folder:"
        echo "$hits"
        status=1
    fi
done
# Above them the user commands, the settings (the record and its file), the application
# (engine), then the windows' rules, then the MQTT hub, then the web page: no room includes one
# above it.
forbid core/commands '"core/(engine|settings|window_rules|mqtt|web)/' "the user commands include the settings or the application"
forbid core/settings '"core/(engine|window_rules|mqtt|web)/' "the settings include the application, the windows' rules or the hub"
forbid core/engine '"core/(window_rules|mqtt|web)/' "the application includes the windows' rules or the hub"
forbid core/window_rules '"core/(mqtt|web)/' "the windows' rules include the hub"
# The web page stands on the hub's level arithmetic, so it is the top room.
forbid core/mqtt '"core/web/' "the hub includes the web page"
# The simulator is a witness of Domira's bytes: it keeps its own tables and includes none of
# Domira's, so that a fault in a codec cannot agree with itself.
forbid tools/x10sim '"(core|ui|app|platform)/' "the simulator includes Domira's own code"
# Each test file sits in the folder of the room it tests: tests/core/ROOM/ for core/ROOM/,
# tests/platform/, tests/ui/ and tests/tools/ for platform/, ui/ and tools/. A test under the
# first three includes a header of its room; and a test named after a header (clock_ops_test.cpp,
# clock_ops.h) sits in that header's room. tests/tools/ runs the programs, so it needs no include.
room_of() { # the room of a source path: core/ROOM, or platform, ui, tools
    case $1 in
    core/*) echo "${1%%/*}/$(cut -d/ -f2 <<<"$1")" ;;
    *) echo "${1%%/*}" ;;
    esac
}
while IFS= read -r file; do
    dir=${file#tests/}
    room=$(room_of "$dir")
    if [[ $room != tools ]] && ! grep -qE "^\s*#\s*include\s*\"$room/" "$file"; then
        echo "$file includes no header of $room/"
        status=1
    fi
    subject=$(basename "$file" _test.cpp)
    while IFS= read -r header; do
        if [[ $(room_of "$header") != "$room" ]]; then
            echo "$file tests $header: it belongs in tests/$(room_of "$header")/"
            status=1
        fi
    done < <(find core platform ui tools -name "$subject.h" 2>/dev/null)
done < <(find tests/core tests/platform tests/ui tests/tools -name '*_test.cpp' | sort)
exit $status
