# Shared by the end-to-end scripts: a private X server with a window manager (openbox, as users
# have one), waiting for conditions, finding windows, and cleaning up whatever a script started.
# Source it; then call start_x_server.

set -euo pipefail

work="$(mktemp -d)"
pids_to_kill=()
unwritable=()
cleanup() {
  for pid in "${pids_to_kill[@]}"; do kill "$pid" 2>/dev/null || true; done
  for dir in "${unwritable[@]}"; do make_writable "$dir" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Where a failing script leaves a picture of the screen (set by a script that keeps screenshots).
failure_shot=""
fail() {
  echo "FAIL: $*" >&2
  [[ -f "$work/app.log" ]] && cat "$work/app.log" >&2
  if [[ -n "$failure_shot" && -n "${DISPLAY:-}" ]]; then
    import -window root "$failure_shot" 2>/dev/null && echo "the screen at the failure: $failure_shot" >&2
  fi
  exit 1
}

# Waits up to $1 seconds for the command in the remaining arguments to succeed.
wait_for() {
  local limit=$1; shift
  local deadline=$((SECONDS + limit))
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}

# True when two pictures of the screen taken one after the other are alike: what was to be drawn
# has been drawn (a blinking caret may make two pictures differ; the next try finds them alike).
screen_still() {
  local first second
  first="$(import -window root -silent rgb:- | md5sum)"
  second="$(import -window root -silent rgb:- | md5sum)"
  [[ "$first" == "$second" ]]
}

# Japanese captions and output need a Japanese face; without one they would be drawn as empty
# boxes.
require_japanese_font() {
  fc-list ':lang=ja' family | grep 'IPA' >/dev/null ||
    fail "no Japanese font (fonts-ipafont-gothic) installed"
}

# Makes the fresh folder $work/start the current one, the program's start folder; its real path
# is $start_dir.
enter_start_folder() {
  mkdir -p "$work/start"
  cd "$work/start"
  start_dir="$(pwd -P)"
}

# A display of our own; -displayfd tells which number the server took. Openbox manages it with
# its default configuration (Alt+F4 closes, a double click on the title bar maximizes).
start_x_server() {
  start_bare_x_server
  start_window_manager
}

# The display alone, without a window manager (which may move or resize a window other than
# asked): start_window_manager adds one later.
start_bare_x_server() {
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

start_window_manager() {
  mkdir -p "$work/config"
  XDG_CONFIG_HOME="$work/config" openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids_to_kill+=($!)
  wait_for 20 window_manager_running || fail "openbox did not start"
}

# True once a window manager has announced itself on the root window.
window_manager_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# The window manager's frame around a client window: its ancestor just below the root.
frame_of() {
  local id="$1" parent root
  root="$(xwininfo -root | awk '/Window id:/ {print $4}')"
  while :; do
    parent="$(xwininfo -id "$id" -tree | awk '/Parent window id:/ {print $4}')"
    [[ -n "$parent" && "$parent" != "$root" ]] || break
    id="$parent"
  done
  printf '%s\n' "$id"
}

# "LEFT TOP WIDTH HEIGHT" of a window as the X server has it.
geometry_of() {
  xwininfo -id "$1" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
                           /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}'
}

# The first visible window whose name matches; empty (and no failure) when there is none.
window_by_name() { { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; } | head -n1; }
found() { [[ -n "$(window_by_name "$1")" ]]; }
# A command has run to its end: the caption names the folder and no longer says that one runs
# ("実行中: FOLDER - Quellun" while it does; keys typed then go to the Run button).
command_done() { found " - Quellun\$" && ! found "^実行中: "; }

# A click into the command box of the window whose name matches $1 (the box lies near the top
# of the window, across most of its width): the keyboard goes there, as a user's click gives it.
click_command_box() {
  local x y _
  read -r x y _ _ < <(geometry_of "$(window_by_name "$1")")
  xdotool mousemove --sync $((x + 200)) $((y + 30)) click 1
}

# Gives the keyboard to the window whose name matches $1.
activate() {
  local win
  win="$(window_by_name "$1")"
  [[ -n "$win" ]] || fail "no window named $1"
  xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
}

# Starts the program (its path first, then its arguments) where it lies and waits for its
# window. The command in the array `launcher` (empty by default; the wine loader for the Windows
# program) starts it.
launcher=()
run_program() {
  "${launcher[@]}" "$@" >"$work/app.log" 2>&1 &
  app_pid=$!
  pids_to_kill+=($app_pid)
  wait_for 20 found '^Quellun$' || fail "the window did not appear"
}

# Copies the program into a fresh folder and starts it there; $work/app/ is its folder.
start_program() {
  local exe="$1"; shift
  mkdir -p "$work/app"
  cp "$exe" "$work/app/"
  run_program "$work/app/$(basename "$exe")" "$@"
}

# Makes a folder that no file can be added to, whoever runs the test, as an installed program's
# folder is for its users: without write permission for an ordinary user; immutable for the
# superuser, whom permissions do not stop. The end of the script puts it back.
make_unwritable() {
  if ((EUID == 0)); then chattr +i "$1"; else chmod a-w "$1"; fi
  unwritable+=("$1")
  if touch "$1/.probe" 2>/dev/null; then
    rm -f "$1/.probe"
    fail "$1 cannot be made unwritable here"
  fi
}
make_writable() {
  if ((EUID == 0)); then chattr -i "$1"; else chmod u+w "$1"; fi
}

# The program's visible windows: its main window and, while one is open, a menu. Their class is
# the program's name (the Windows program's file name under wine).
program_class=quellun
program_windows() { { xdotool search --onlyvisible --classname "$program_class" 2>/dev/null || true; } | wc -l; }
more_windows_than() { (($(program_windows) > $1)); }
no_more_windows_than() { (($(program_windows) <= $1)); }

# Chooses a menu item with the keyboard, as a user does: Alt and the menu's letter ($1), then
# the item's letter ($2), each once the menu has opened or closed again. A window that has just
# appeared under wine may let the first Alt go by; the menu is asked for again then, never while
# it is open.
choose_menu_item() {
  activate " - Quellun\$|^Quellun\$"
  local before tries=0
  before="$(program_windows)"
  until more_windows_than "$before"; do
    ((tries++ < 4)) || fail "the menu $1 did not open"
    xdotool key "alt+$1"
    wait_for 3 more_windows_than "$before" || true
  done
  xdotool key "$2"
  wait_for 10 no_more_windows_than "$before" || fail "the menu item $2 was not chosen"
}

# Types "exit" and Enter into the window and waits for the program to end.
exit_program() {
  activate " - Quellun\$|^Quellun\$"
  xdotool type --delay 20 'exit'
  xdotool key Return
  wait_for 10 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "exit did not close the window"
  wait "$app_pid" || true
}

# ---- Dragging from the drag source (drag_source.cpp), whose log is $work/source.log ----------

# Starts the drag source (its path first) with the files to drag; its window is "drag source".
start_drag_source() {
  local source_exe="$1"; shift
  touch "$work/source.log"
  "$source_exe" "$@" >>"$work/source.log" 2>&1 &
  drag_source_pid=$!
  pids_to_kill+=($drag_source_pid)
  wait_for 20 found '^drag source$' || fail "the drag source did not appear"
}

# Lines of the source's log from line $1 on that match $2.
log_from() { tail -n +"$1" "$work/source.log" | grep -a "$2"; }
lines_so_far() { local n; n="$(wc -l <"$work/source.log")"; echo $((n + 1)); }

# Drags from the middle of the source window over the points (x y) given in turn, waiting at
# each for the action the target there answers (the next argument: 1 copy, 0 refused, - for a
# target whose answer does not change what the source has heard), and lets go at the last one.
drag_over() {
  local sx sy _
  read -r sx sy _ _ < <(geometry_of "$(window_by_name '^drag source$')")
  local mark
  mark="$(lines_so_far)"
  xdotool mousemove --sync $((sx + 100)) $((sy + 60)) mousedown 1
  wait_for 10 log_from "$mark" '^drag started' >/dev/null || fail "the drag did not start"
  while (($# >= 3)); do
    mark="$(lines_so_far)"
    xdotool mousemove --sync "$1" "$2"
    if [[ $3 == - ]]; then
      # No answer to wait for (the source hears nothing when the action stays "none"): the
      # screen settling tells that the window has seen the cursor arrive.
      wait_for 10 screen_still || true
    else
      wait_for 10 log_from "$mark" "^action: $3\$" >/dev/null ||
        fail "the target at $1,$2 did not answer $3"
    fi
    shift 3
  done
  mark="$(lines_so_far)"
  xdotool mouseup 1
  wait_for 10 log_from "$mark" '^drag ended' >/dev/null || fail "the drag did not end"
  drag_result="$(log_from "$mark" '^drag ended' | tail -n1 | sed 's/^drag ended: //')"
}
