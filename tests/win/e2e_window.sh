#!/usr/bin/env bash
# End to end on Windows, under wine in a real X server with a window manager: a copy of
# quellun.exe in a fresh folder is started in a folder with a Japanese name (a blank, and letters
# whose second byte in code page 932 is "\") and driven with xdotool like a person would: a
# failing line and its error box, a command with Japanese output, the view saved with Ctrl+S
# through the system's save dialog, and "exit". The saved text, quellun.ini and cmdList.ini are
# compared byte for byte: code page 932, CR LF.
exe="$1"            # the built quellun.exe
wine="$2"           # the build folder's wine.sh
shots="$3"          # folder that keeps the screenshots
arch="$4"           # x86_64 or i686, for the screenshots' names
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_lib.sh"
launcher=("$wine" gui)

fc-list ':lang=ja' family | grep 'IPA' >/dev/null || fail "no Japanese font (fonts-ipafont-gothic) installed"
# A path as the Windows program sees it (wine's drive Z: is the root), in code page 932.
dos() { printf 'Z:%s' "${1//\//\\}" | iconv -f UTF-8 -t CP932; }
# Text written with \n, as the Windows program writes it: code page 932 and CR LF.
cp932_lines() { printf '%s' "$1" | iconv -f UTF-8 -t CP932 | sed 's/$/\r/'; }

mkdir -p "$shots" "$work/表 ソフト" "$work/out"
start_dir="$work/表 ソフト"
# A batch file whose output is Japanese: typing Japanese through xdotool depends on the
# keyboard map, the output does not.
printf '@echo 日本語の出力\r\n' | iconv -f UTF-8 -t CP932 >"$start_dir/jp.bat"

start_x_server
cd "$start_dir"
start_program "$exe"

failure_shot="$shots/e2e-wine-$arch-failure.png"
activate '^Quellun$'
click_command_box '^Quellun$'
main_window="$(window_by_name '^Quellun$')"
# The error box: the other window whose name is the program's title, "quellun" (xdotool matches
# names without regard to case, so the main window's "Quellun" matches too).
error_box() {
  { xdotool search --onlyvisible --name '^quellun$' 2>/dev/null || true; } | grep -vx "$main_window" | head -n1
}
has_error_box() { [[ -n "$(error_box)" ]]; }
xdotool type --delay 20 'cd \nonexistent-folder'
xdotool key Return
wait_for 20 has_error_box || fail "no error box for the failing line"
wait_for 10 screen_still || true
import -window root "$shots/e2e-wine-$arch-error.png" || fail "no screenshot"
xdotool windowactivate --sync "$(error_box)" 2>/dev/null || xdotool windowfocus --sync "$(error_box)"
xdotool key Return
wait_for 20 bash -c "! { xdotool search --onlyvisible --name '^quellun\$' | grep -vx '$main_window'; }" ||
  fail "the error box did not close"
# The window has the keyboard again, with the command box focused: the next line goes there.
# (Under wine the X focus comes back after the box has gone, a moment later than on Windows.)
wait_for 10 bash -c "[[ \$(xdotool getactivewindow 2>/dev/null) == $main_window ]]" ||
  fail "the main window did not get the keyboard back"
wait_for 10 screen_still || true
xdotool type --delay 20 'jp'
xdotool key Return
wait_for 20 command_done || fail "the command did not run (caption unchanged)"
wait_for 10 screen_still || fail "the screen does not settle"
import -window root "$shots/e2e-wine-$arch-window.png" || fail "no screenshot"

xdotool key ctrl+s
wait_for 20 found '^名前を付けて保存$' || fail "no save dialog in Japanese"
activate '^名前を付けて保存$'
wait_for 10 screen_still || true
import -window root "$shots/e2e-wine-$arch-save-dialog.png" || fail "no screenshot"
xdotool type --delay 10 "Z:${work//\//\\}\\out\\result"
xdotool key Return
wait_for 20 test -f "$work/out/result.txt" || fail "the view was not saved as result.txt"
wait_for 10 bash -c "! xdotool search --onlyvisible --name '^名前を付けて保存\$' >/dev/null 2>&1" || true

exit_program

prompt="$(dos "$start_dir")>"
{ printf '%s\r\n' "$prompt"; cp932_lines $'jp\n日本語の出力\n\n\n'; printf '%s\r\n' "$prompt"; } >"$work/expected_view"
cmp "$work/expected_view" "$work/out/result.txt" || { od -c "$work/out/result.txt" | head -20 >&2; fail "saved view differs"; }

printf 'jp\r\n' >"$work/expected_list"
cmp "$work/expected_list" "$work/app/cmdList.ini" || { od -c "$work/app/cmdList.ini" >&2; fail "cmdList.ini differs"; }

cp932_lines $'[Form]\nTop=0\nLeft=0\nHeight=600\nWidth=800\n[menu]\nCmdSave=1\nDefaultLoad=1\nAddLoad=0\n[option]\nWardWrap=0\nAuto=0\n' >"$work/expected_ini"
cmp "$work/expected_ini" "$work/app/quellun.ini" || { od -c "$work/app/quellun.ini" >&2; fail "quellun.ini differs"; }

echo "e2e under wine: failing line, Japanese output, save, exit: all files as expected; screenshots in $shots"
