# Shared setup of the smaller end-to-end scripts: a work folder removed at exit with every
# process started, no display and private runtime/config folders, the simulator on a link, and
# Domira in a program folder of its own. Source it with BIN set to the folder of the programs.
set -euo pipefail
work=$(mktemp -d "${TMPDIR:-/tmp}/domira-e2e.XXXXXX")
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; cat "$work"/*.err >&2 2>/dev/null || true; exit 1; }

unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# eventually CMD...: true once CMD succeeds, tried every 0.1 s for at most 20 s.
eventually() {
    local deadline=$((SECONDS + 20))
    while ((SECONDS < deadline)); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# start_sim [OPTIONS...]: a CM11A on $work/com1; its commands go to fd 5, its pid is $sim_pid.
# Called again after the simulator ended, it starts a new one on the same link.
start_sim() {
    [[ -p $work/sim.in ]] || mkfifo "$work/sim.in"
    "$BIN/x10sim" --interface cm11a --link "$work/com1" "$@" <"$work/sim.in" >"$work/sim.out" \
        2>"$work/sim.err" &
    sim_pid=$!
    pids+=($!)
    exec 5>"$work/sim.in"
    for _ in $(seq 100); do [[ -e $work/com1 ]] && return; sleep 0.05; done
    fail "x10sim did not start"
}

# start_domira SETTINGS [MORE]: Domira in $work/prog with [Domira] SETTINGS, COM1 on the
# simulator and MORE (further sections) after them.
start_domira() {
    mkdir -p "$work/prog"
    cp "$BIN/domira" "$work/prog/"
    printf '[Domira]\n%s\n[Ports]\nCOM1=%s\n%s\n' "$1" "$work/com1" "${2:-}" \
        >"$work/prog/Domira.INI"
    run_domira
}

# run_domira: Domira again in $work/prog, on the settings it left, with the options in the array
# domira_options; its process id in domira_pid, its standard output in $work/domira.out.
domira_options=()
run_domira() {
    "$work/prog/domira" "${domira_options[@]}" >>"$work/domira.out" 2>>"$work/domira.err" &
    domira_pid=$!
    pids+=($domira_pid)
    gdbus wait --session --timeout 20 org.domira.Domira || fail "Domira did not start"
}
