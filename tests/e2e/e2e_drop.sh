#!/usr/bin/env bash
# End to end in a real X server: files dragged from another program (the drag source stands in
# for a file manager) and dropped on the command box arrive there as quoted paths, and the
# command line built around them hands each name to the shell unchanged. A drop on the output
# view is refused and changes nothing.
exe="$1"            # the built quellun
source_exe="$2"     # the drag source
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
mkdir -p "$work/files"

one="$work/files/plain.txt"
two="$work/files/a b \$HOME \"q\".txt"
: >"$one"
: >"$two"

start_x_server
start_program "$exe"
start_drag_source "$source_exe" "$one" "$two"

read -r app_x app_y _ _ < <(geometry_of "$(window_by_name '^Quellun$')")
box=($((app_x + 200)) $((app_y + 30)))
view=($((app_x + 300)) $((app_y + 300)))

# Onto the output view first: refused, so nothing changes anywhere. The way there crosses the
# command box, which offers a copy; the view then refuses.
drag_over "${box[@]}" 1 "${view[@]}" 0
# The source hears "ignored" (0): the view took nothing (an editor accepting it would copy).
[[ "$drag_result" == 0 ]] || fail "the output view accepted a drop ($drag_result)"

activate '^Quellun$'
xdotool type --delay 20 "printf '[%s]\\n'"
# Onto the command box: both names are appended, quoted.
drag_over "${box[@]}" 1
# The command box reports no effect at the drop, so the source never takes it for a move and
# the files stay where they are. (X11's drag protocol tells a source of an accepted drop
# "copy" when the target names no action, so 0 cannot be asked for here.)
[[ "$drag_result" != 2 ]] || fail "the drop was reported as a move"
[[ -f "$one" && -f "$two" ]] || fail "a dropped file went away"
activate '^Quellun$'
xdotool key End Return
wait_for 20 command_done || fail "the command did not run"
exit_program

quote() { local s="$1"; s="${s//\\/\\\\}"; s="${s//\"/\\\"}"; s="${s//\$/\\\$}"; s="${s//\`/\\\`}"; printf '"%s"' "$s"; }
printf "printf '[%%s]\\\\n' %s %s\n" "$(quote "$one")" "$(quote "$two")" > "$work/expected_list"
cmp "$work/expected_list" "$work/app/cmdList.ini" || { cat "$work/app/cmdList.ini" >&2; fail "the command line differs"; }

echo "e2e: two files dropped on the command box arrived as quoted paths; the view refused them:"
cat "$work/app/cmdList.ini"
