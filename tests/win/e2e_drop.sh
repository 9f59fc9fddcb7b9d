#!/usr/bin/env bash
# End to end on Windows, under wine in a real X server with a window manager: files dragged from
# another program (a Linux drag source standing in for a file manager; wine bridges the X drag to
# the system's OLE drag) and dropped on the command box of quellun.exe arrive there as quoted
# paths; a drop on the output view takes nothing; a name cmd.exe would expand ("%") is refused
# with the error box and the line stays as it was. The line built around the names then runs,
# and cmdList.ini holds it in code page 932 with CR LF.
exe="$1"            # the built quellun.exe
wine="$2"           # the build folder's wine.sh
source_exe="$3"     # the drag source (a Linux program)
shots="$4"          # folder that keeps the screenshots
arch="$5"           # x86_64 or i686, for the screenshots' names
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_lib.sh"
launcher=("$wine" gui)
mkdir -p "$shots" "$work/files"

# A path as the Windows program sees it (wine's drive Z: is the root), in code page 932.
dos() { printf 'Z:%s' "${1//\//\\}" | iconv -f UTF-8 -t CP932; }

one="$work/files/two words.txt"
two="$work/files/日本語 の名前.txt"
odd="$work/files/100%PATH%.txt"
: >"$one"
: >"$two"
: >"$odd"

failure_shot="$shots/e2e-wine-$arch-drop-failure.png"
start_x_server
start_program "$exe"
start_drag_source "$source_exe" "$one" "$two"
read -r app_x app_y _ _ < <(geometry_of "$(window_by_name '^Quellun$')")
box=($((app_x + 200)) $((app_y + 30)))
view=($((app_x + 300)) $((app_y + 300)))
# Onto the output view: nothing is taken (the source hears "ignored"; a name appended to the
# command box would show in the line checked at the end).
drag_over "${view[@]}" -
[[ "$drag_result" == 0 ]] || fail "a drop on the view was answered $drag_result, not ignored"

activate '^Quellun$'
click_command_box '^Quellun$'
xdotool type --delay 20 'type'
# Onto the command box: both names are appended, quoted.
drag_over "${box[@]}" 1
[[ "$drag_result" != 2 ]] || fail "the drop was reported as a move"
[[ -f "$one" && -f "$two" ]] || fail "a dropped file went away"
wait_for 10 screen_still || true
import -window root "$shots/e2e-wine-$arch-drop.png" || fail "no screenshot"

# A name cmd.exe would change: refused with the error box; the line stays as it was.
kill "$drag_source_pid" 2>/dev/null || true
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^drag source\$' >/dev/null 2>&1" ||
  fail "the first drag source did not go"
start_drag_source "$source_exe" "$odd"
main_window="$(window_by_name '^Quellun$')"
error_box() {
  { xdotool search --onlyvisible --name '^quellun$' 2>/dev/null || true; } | grep -vx "$main_window" | head -n1
}
has_error_box() { [[ -n "$(error_box)" ]]; }
drag_over "${box[@]}" 1
wait_for 20 has_error_box || fail "no error box for a name with %"
wait_for 10 screen_still || true
import -window root "$shots/e2e-wine-$arch-drop-refused.png" || fail "no screenshot"
xdotool windowactivate --sync "$(error_box)" 2>/dev/null || xdotool windowfocus --sync "$(error_box)"
xdotool key Return
wait_for 20 bash -c "! { xdotool search --onlyvisible --name '^quellun\$' | grep -vx '$main_window'; }" ||
  fail "the error box did not close"

activate '^Quellun$'
xdotool key End Return
wait_for 20 command_done || fail "the command did not run"
exit_program

{ printf 'type "'; dos "$one"; printf '" "'; dos "$two"; printf '"\r\n'; } >"$work/expected_list"
cmp "$work/expected_list" "$work/app/cmdList.ini" || { od -c "$work/app/cmdList.ini" >&2; fail "the command line differs"; }

echo "e2e under wine: two files dropped on the command box arrived as quoted paths; the view took nothing; a % name was refused:"
iconv -f CP932 -t UTF-8 "$work/app/cmdList.ini"
