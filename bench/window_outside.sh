#!/usr/bin/env bash
# The Linux program measured from outside, as a user meets it: started by itself on a private X
# server with a window manager (openbox), the line typed and Enter pressed through the X server
# (xdotool), its answers timed by another process (bench_x_ping: the window manager's ping every
# 10 ms). The outputs of bench_window's gap rows (`yes ... | head -c N`, 10 and 50 MB): from Enter
# to the run's end (the caption no longer says that one runs), and to the view holding the output
# and the prompt (a menu key pressed once the run is over: the program takes keys only when
# the view has taken everything, so the menu opens then); beside the same child read by `cat`.
# The program's peak resident memory beyond its idle window, per byte of output. Figures only.
#   bench/window_outside.sh BUILD_DIR [ROUNDS] [MB...]
build="$(cd "$1" && pwd)"
rounds="${2:-3}"
shift 2 || shift $#
sizes=("$@")
((${#sizes[@]})) || sizes=(10 50)
source "$(dirname "${BASH_SOURCE[0]}")/../tests/e2e/e2e_lib.sh"
start_x_server
enter_start_folder

now() { date +%s.%N; }
since() { echo "$(now) - $1" | bc; }
peak_kib() { awk '/VmHWM:/ {print $2}' "/proc/$1/status"; }
rss_kib() { awk '/VmRSS:/ {print $2}' "/proc/$1/status"; }
median() { sort -g | awk '{v[NR]=$1} END {m = NR % 2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2; printf "%.2f (%.2f-%.2f)", m, v[1], v[NR]}'; }

echo "outputs of \`yes 0123...cde | head -c N\` in the Linux program driven from outside; $rounds rounds, median (range)"
for mb in "${sizes[@]}"; do
  line="yes 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde | head -c $((mb * 1000000))"
  : >"$work/run" ; : >"$work/view" ; : >"$work/bare" ; : >"$work/gap" ; : >"$work/mem"
  for ((r = 0; r < rounds; r++)); do
    start="$(now)"
    sh -c "$line" | cat >/dev/null
    since "$start" >>"$work/bare"

    rm -f "$work/app/"*.ini
    start_program "$build/quellun"
    win="$(window_by_name '^Quellun$')"
    activate '^Quellun$'
    idle="$(rss_kib "$app_pid")"
    xdotool type --delay 5 "$line"
    "$build/bench/bench_x_ping" "$win" >"$work/ping" &
    ping_pid=$!
    start="$(now)"
    xdotool key Return
    wait_for 600 command_done || fail "the run did not end"
    since "$start" >>"$work/run"
    before="$(program_windows)"
    xdotool key alt+f
    wait_for 600 more_windows_than "$before" || fail "the menu did not open"
    since "$start" >>"$work/view"
    kill -TERM "$ping_pid"; wait "$ping_pid" || true
    sed -n 's/^longest_ms=\([0-9.]*\).*/\1/p' "$work/ping" >>"$work/gap"
    echo "($(peak_kib "$app_pid") - $idle) * 1024 / ($mb * 1000000)" | bc -l >>"$work/mem"
    xdotool key Escape
    wait_for 10 no_more_windows_than "$before" || true
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
  done
  echo "$mb MB: to the run's end $(median <"$work/run") s; to the prompt in the view $(median <"$work/view") s; bare \`cat\` $(median <"$work/bare") s"
  echo "       longest answer $(median <"$work/gap") ms; peak resident memory beyond the idle window per byte of output $(median <"$work/mem")"
done
