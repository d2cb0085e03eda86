#!/usr/bin/env bash
# How long norvel-config takes to show itself, against a bare Qt main window
# with seven empty pages (build/bin/norvel-bare-window), and how much memory
# each holds by then.
#
#   scripts/startup-benchmark.sh [BUILD_DIR] [RUNS]      (defaults: build 9)
#
# Builds the program, the bare window and the watcher in BUILD_DIR (a folder
# configured by scripts/dev.sh), starts one Xvfb without a window manager and
# runs the bare window and the program alternately, RUNS times each after one
# run of each that is not counted. build/bin/norvel-startup-watcher starts
# each run and times it with a monotonic clock from the exec to the map of
# the first window and, for the program, to the map of the selection dialog
# ("Select Device" in its title; the program shows its main window and then
# the dialog); it reads the peak memory (VmHWM) at the moment of the last map
# it waits for, then ends the run. Every run of either program gets its own
# copy of one world of simulated devices (the default world, once enumerated
# by the CAN driver), a fresh runtime folder and data folder.
#
# Prints each run, then the medians and the ratios of the program to the bare
# window: time to the first window, time to the selection dialog (against the
# bare window's first window) and memory. Timings are only comparable on a
# machine that is otherwise idle; the load average is printed before and
# after.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
runs=${2:-9}
if ! [[ "$runs" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 [BUILD_DIR] [RUNS]" >&2
    exit 64
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
    echo "$build is not a configured build folder; run scripts/dev.sh test first" >&2
    exit 2
fi
command -v Xvfb >/dev/null || {
    echo "Xvfb is missing: sudo apt-get install xvfb" >&2
    exit 2
}
cmake --build "$build" --target norvel-config norvel-devsim norvelctl norvel-bare-window \
    norvel-startup-watcher >/dev/null
bin=$(cd "$build/bin" && pwd)

work=$(mktemp -d "${TMPDIR:-/tmp}/norvel-startup.XXXXXX")
xvfb_pid=
cleanup() {
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb writes the display number it took to the descriptor it is given.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || {
    echo "Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
}
display=":$(head -n1 "$work/display")"

# The world of every run: the default world of simulated devices, as the
# CAN driver enumerated it (the program's earlier starts have written the
# enumeration into it; on a world that never saw the driver, the first start
# writes it).
mkdir -m 700 "$work/world" "$work/world/runtime" "$work/world/data"
NORVEL_DEVSIM_HOME="$work/world" "$bin/norvel-devsim" list >/dev/null
NORVEL_DEVSIM_HOME="$work/world" XDG_RUNTIME_DIR="$work/world/runtime" \
    XDG_DATA_HOME="$work/world/data" "$bin/norvelctl" list >/dev/null

# run KIND: one timed start of the bare window or the program, printed as
# the watcher's line.
run() {
    local kind=$1 folder
    folder=$(mktemp -d "$work/run.XXXXXX")
    mkdir -m 700 "$folder/devsim" "$folder/runtime" "$folder/data"
    # Each run starts from a copy of the same world, as a world the user
    # already has: the program only reads it. The files of the run are on
    # the disk before it starts, so that writing them back does not fall
    # into the time of the run.
    cp "$work/world"/world.db* "$folder/devsim/"
    sync
    local watch=("$bin/norvel-startup-watcher")
    if [ "$kind" = program ]; then
        watch+=(--title "Select Device" -- "$bin/norvel-config")
    else
        watch+=(-- "$bin/norvel-bare-window")
    fi
    if ! env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$display" \
        NORVEL_DEVSIM_HOME="$folder/devsim" XDG_RUNTIME_DIR="$folder/runtime" \
        XDG_DATA_HOME="$folder/data" "${watch[@]}" 2>"$folder/stderr"; then
        echo "the $kind's run failed:" >&2
        cat "$folder/stderr" >&2
        exit 1
    fi
    rm -rf "$folder"
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
field() {
    sed -n "s/.*$1=\([0-9.]*\).*/\1/p"
}

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
run bare >/dev/null
run program >/dev/null
: >"$work/bare"
: >"$work/program"
printf '%-8s %4s %12s %12s %10s\n' what run "first (ms)" "dialog (ms)" "VmHWM (KiB)"
for i in $(seq "$runs"); do
    for kind in bare program; do
        line=$(run "$kind")
        echo "$line" >>"$work/$kind"
        if [ "$kind" = program ]; then
            dialog=$(field title_ms <<<"$line")
        else
            dialog=-
        fi
        printf '%-8s %4d %12s %12s %10s\n' "$kind" "$i" "$(field first_ms <<<"$line")" \
            "$dialog" "$(field vmhwm_kib <<<"$line")"
    done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

bare_first=$(field first_ms <"$work/bare" | median)
bare_kib=$(field vmhwm_kib <"$work/bare" | median)
program_first=$(field first_ms <"$work/program" | median)
program_dialog=$(field title_ms <"$work/program" | median)
program_kib=$(field vmhwm_kib <"$work/program" | median)
echo
echo "medians of $runs runs each"
awk -v bf="$bare_first" -v bk="$bare_kib" -v pf="$program_first" -v pd="$program_dialog" \
    -v pk="$program_kib" 'BEGIN {
    printf "bare window:   first window %7.1f ms                           VmHWM %6.1f MiB\n", bf, bk / 1024
    printf "norvel-config: first window %7.1f ms  selection dialog %7.1f ms  VmHWM %6.1f MiB\n", pf, pd, pk / 1024
    printf "ratios:        first window %7.2f     selection dialog %7.2f     memory %6.2f\n", pf / bf, pd / bf, pk / bk
}'
