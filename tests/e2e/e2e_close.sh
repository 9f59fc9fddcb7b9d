#!/usr/bin/env bash
# End to end: Ctrl+C in the terminal that started the program (SIGINT) while a command runs,
# one that started a program in a session of its own. The window closes as its close box closes
# it: the settings and the history are saved, the running command among the history, and the
# command and everything it started are ended. A signal the program was started ignoring
# (nohup) stays ignored.
exe="$1"            # the built quellun
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

start_x_server
# Started as from a terminal: a shell script's background job would ignore SIGINT.
launcher=(env --default-signal=INT)
start_program "$exe"

line="setsid sleep 1000 & echo \$! > $work/escaped.pid; sleep 1000 # still running"
activate '^Quellun$'
xdotool type --delay 10 "$line"
xdotool key Return
wait_for 20 test -s "$work/escaped.pid" || fail "the command did not start"
escaped="$(cat "$work/escaped.pid")"

kill -INT "$app_pid"
wait_for 20 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "SIGINT did not close the window"
wait "$app_pid" || fail "the program did not end normally after SIGINT"

printf '%s\n' "$line" > "$work/expected_list"
cmp "$work/expected_list" "$work/app/cmdList.ini" || { cat "$work/app/cmdList.ini" >&2; fail "the running command is not in the saved history"; }
[[ -f "$work/app/quellun.ini" ]] || fail "the settings were not saved"

# Ended: gone, or a zombie waiting for init.
not_running() { [[ ! -e /proc/$1 ]] || [[ "$(awk '{print $3}' /proc/"$1"/stat 2>/dev/null)" == Z ]]; }
wait_for 10 not_running "$escaped" || { kill "$escaped"; fail "the program in its own session survived the close"; }

# Started by nohup: SIGHUP is ignored as nohup asks, and the window goes on working.
launcher=(nohup)
rm -f "$work/app/quellun.ini"
start_program "$exe"
kill -HUP "$app_pid"
activate '^Quellun$'
xdotool type --delay 10 'echo alive'
xdotool key Return
wait_for 20 found " - Quellun\$" || fail "the window did not go on after SIGHUP under nohup"
exit_program

echo "e2e: SIGINT during a run saved the history with the running command and ended what it"
echo "started; under nohup SIGHUP is ignored"
