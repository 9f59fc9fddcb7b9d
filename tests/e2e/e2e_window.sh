#!/usr/bin/env bash
# End to end in a real X server: a copy of the built program in a fresh folder is started under
# Xvfb and driven with xdotool like a person would: a command typed and run with Enter, the view
# saved with Ctrl+S through the save dialog, the window closed with "exit". Then the saved file,
# the settings file and the command list are compared byte for byte.
set -euo pipefail

exe="$1"            # the built quellun
shots="$2"          # folder that keeps the screenshot
mkdir -p "$shots"

work="$(mktemp -d)"
xvfb_pid=""
app_pid=""
cleanup() {
  [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
  [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
  local limit=$1; shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# A display of our own; -displayfd tells which number the server took.
exec 3< <(Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp 2>/dev/null & echo "pid $!"; wait)
read -r _ xvfb_pid <&3
read -r display_number <&3
export DISPLAY=":$display_number"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb

mkdir -p "$work/app" "$work/start" "$work/out"
cp "$exe" "$work/app/quellun"
cd "$work/start"
start_dir="$(pwd -P)"

"$work/app/quellun" >"$work/app.log" 2>&1 &
app_pid=$!

window_by_name() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1; }
found() { [[ -n "$(window_by_name "$1")" ]]; }

wait_for 20 found '^Quellun$' || fail "the window did not appear"
win="$(window_by_name '^Quellun$')"
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"

xdotool type --delay 20 'echo hello'
xdotool key Return
wait_for 20 found " - Quellun\$" || fail "the command did not run (caption unchanged)"
sleep 0.5
import -window root "$shots/e2e-window.png" || fail "no screenshot"

xdotool key ctrl+s
wait_for 20 found 'Save|保存' || { xdotool search --onlyvisible --name '' getwindowname %@ >&2 || true; fail "no save dialog"; }
dialog="$(window_by_name 'Save|保存')"
xdotool windowactivate --sync "$dialog" 2>/dev/null || true
sleep 0.3
xdotool key ctrl+a
xdotool type --delay 10 "$work/out/result"
xdotool key Return
wait_for 20 test -f "$work/out/result.txt" || fail "the view was not saved as result.txt"
wait_for 10 bash -c "! xdotool search --onlyvisible --name 'Save|保存' >/dev/null 2>&1" || true

win="$(window_by_name " - Quellun\$")"
xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
xdotool type --delay 20 'exit'
xdotool key Return
for _ in $(seq 1 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "exit did not close the window"
wait "$app_pid" || true
app_pid=""

printf '%s>\necho hello\nhello\n\n\n%s>\n' "$start_dir" "$start_dir" > "$work/expected_view"
cmp "$work/expected_view" "$work/out/result.txt" || { od -c "$work/out/result.txt" | head -20 >&2; fail "saved view differs"; }

printf 'echo hello\n' > "$work/expected_list"
cmp "$work/expected_list" "$work/app/cmdList.ini" || fail "cmdList.ini differs"

# No window manager runs, so the window keeps the default bounds it was given.
printf '[Form]\nTop=0\nLeft=0\nHeight=600\nWidth=800\n[menu]\nCmdSave=1\nDefaultLoad=1\nAddLoad=0\n[option]\nWardWrap=0\nAuto=0\n' > "$work/expected_ini"
cmp "$work/expected_ini" "$work/app/quellun.ini" || { cat "$work/app/quellun.ini" >&2; fail "quellun.ini differs"; }

echo "e2e: command, save, exit: all files as expected; screenshot in $shots/e2e-window.png"
