#!/usr/bin/env bash
# End to end in a real X server: a copy of the built program in a fresh folder is started under
# Xvfb and driven with xdotool like a person would: a command typed and run with Enter, the view
# saved with Ctrl+S through the save dialog, the window closed with "exit". Then the saved file,
# the settings file and the command list are compared byte for byte.
exe="$1"            # the built quellun
shots="$2"          # folder that keeps the screenshot
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
mkdir -p "$shots" "$work/out"

require_japanese_font

start_x_server
enter_start_folder
start_program "$exe"

# A failing line first: its error box is closed with Enter, and the focus is back in the command
# box, so that the next line typed goes there (not to the Run button, which would run the
# failing line again).
activate '^Quellun$'
xdotool type --delay 20 'cd /nonexistent-folder'
xdotool key Return
# The error box's caption is the program's title, "quellun" (names are matched in any case).
wait_for 20 bash -c "(( \$(xdotool search --onlyvisible --name '^quellun\$' 2>/dev/null | wc -l) == 2 ))" ||
  fail "no error box for the failing line"
xdotool key Return
wait_for 20 bash -c "(( \$(xdotool search --onlyvisible --name '^quellun\$' 2>/dev/null | wc -l) == 1 ))" ||
  fail "the error box did not close"
xdotool type --delay 20 'echo hello'
xdotool key Return
wait_for 20 command_done || fail "the command did not run (caption unchanged)"
wait_for 10 screen_still || fail "the screen does not settle"
import -window root "$shots/e2e-window.png" || fail "no screenshot"

xdotool key ctrl+s
wait_for 20 found 'Save|保存' || fail "no save dialog"
# Qt's own dialog speaks the window's language.
found '^名前を付けて保存$' || fail "the save dialog is not in Japanese: $(xdotool getwindowname "$(window_by_name 'Save|保存')")"
activate 'Save|保存'
wait_for 10 screen_still || fail "the screen does not settle"
import -window root "$shots/e2e-save-dialog.png" || fail "no screenshot"
xdotool key ctrl+a
xdotool type --delay 10 "$work/out/result"
xdotool key Return
wait_for 20 test -f "$work/out/result.txt" || fail "the view was not saved as result.txt"
wait_for 10 bash -c "! xdotool search --onlyvisible --name 'Save|保存' >/dev/null 2>&1" || true

exit_program

printf '%s>\necho hello\nhello\n\n\n%s>\n' "$start_dir" "$start_dir" > "$work/expected_view"
cmp "$work/expected_view" "$work/out/result.txt" || { od -c "$work/out/result.txt" | head -20 >&2; fail "saved view differs"; }

printf 'echo hello\n' > "$work/expected_list"
cmp "$work/expected_list" "$work/app/cmdList.ini" || fail "cmdList.ini differs"

# The window keeps the default outer bounds it was given, frame included.
printf '[Form]\nTop=0\nLeft=0\nHeight=600\nWidth=800\n[menu]\nCmdSave=1\nDefaultLoad=1\nAddLoad=0\n[option]\nWardWrap=0\nAuto=0\n' > "$work/expected_ini"
cmp "$work/expected_ini" "$work/app/quellun.ini" || { cat "$work/app/quellun.ini" >&2; fail "quellun.ini differs"; }

echo "e2e: command, save, exit: all files as expected; screenshots in $shots"
