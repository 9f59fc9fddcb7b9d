# Shared by the end-to-end scripts: a private X server, waiting for conditions, finding
# windows, and cleaning up whatever a script started. Source it; then call start_x_server.

set -euo pipefail

work="$(mktemp -d)"
pids_to_kill=()
cleanup() {
  for pid in "${pids_to_kill[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "FAIL: $*" >&2; [[ -f "$work/app.log" ]] && cat "$work/app.log" >&2; exit 1; }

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
start_x_server() {
  local fifo="$work/displayfd"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
  pids_to_kill+=($!)
  local display_number
  read -r display_number <"$fifo"
  export DISPLAY=":$display_number"
  unset WAYLAND_DISPLAY
  export QT_QPA_PLATFORM=xcb
}

# The first visible window whose name matches; empty (and no failure) when there is none.
window_by_name() { { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; } | head -n1; }
found() { [[ -n "$(window_by_name "$1")" ]]; }

# Gives the keyboard to the window whose name matches $1.
activate() {
  local win
  win="$(window_by_name "$1")"
  [[ -n "$win" ]] || fail "no window named $1"
  xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
}

# Copies the program into a fresh folder and starts it there; $work/app/ is its folder.
start_program() {
  local exe="$1"; shift
  mkdir -p "$work/app"
  cp "$exe" "$work/app/quellun"
  "$work/app/quellun" "$@" >"$work/app.log" 2>&1 &
  app_pid=$!
  pids_to_kill+=($app_pid)
  wait_for 20 found '^Quellun$' || fail "the window did not appear"
}

# Types "exit" and Enter into the window and waits for the program to end.
exit_program() {
  activate " - Quellun\$|^Quellun\$"
  xdotool type --delay 20 'exit'
  xdotool key Return
  wait_for 10 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "exit did not close the window"
  wait "$app_pid" || true
}
