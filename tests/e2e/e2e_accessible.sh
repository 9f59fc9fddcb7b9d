#!/usr/bin/env bash
# The window as a screen reader meets it: the program runs in a real X server on a D-Bus session
# of its own with the accessibility bus, and the window is read through AT-SPI (atspi_read.py):
# every control has a name, the output view is read as text (its characters, caret, lines,
# words, extents and colours), text coming in and the caret moving are heard as they happen, and
# the view's text read this way is the file the program saves.
exe="$1"            # the built quellun
if [[ -z "${QUELLUN_A11Y_SESSION:-}" ]]; then
  # A session bus of its own, so that the accessibility bus it starts is this test's alone.
  exec env QUELLUN_A11Y_SESSION=1 dbus-run-session -- "$0" "$@"
fi
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
reader="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/atspi_read.py"
# The system's Python, which the AT-SPI bindings (python3-pyatspi) are installed for.
python=/usr/bin/python3
mkdir -p "$work/out"
failure_shot="${2:-$work}/e2e-accessible-failure.png"

require_japanese_font
# Qt's bridge speaks AT-SPI whenever the accessibility bus is there, as it does for a screen
# reader that has switched it on for the desktop.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export NO_AT_BRIDGE=0

start_x_server
enter_start_folder
start_program "$exe"

# Every control a user reaches has a name.
"$python" "$reader" names >"$work/names" || fail "the window could not be read through AT-SPI"
for expected in $'コマンド' $'実行' $'出力'; do
  awk -F'\t' -v n="$expected" '$2 == n {found = 1} END {exit !found}' "$work/names" ||
    { cat "$work/names" >&2; fail "no control named $expected"; }
done

# Output comes in while the reader listens: the view tells of the text inserted and of the
# caret moving to its end.
activate '^Quellun$'
# Typed in ASCII (the keyboard of the test types no Japanese); the output has Japanese.
line="printf '\\346\\227\\245\\346\\234\\254 first\\nsecond MARK word\\nthird\\n'"
"$python" "$reader" events 1.5 bash -c 'xdotool type --delay 20 "$1" && xdotool key Return' - "$line" \
  >"$work/events" || fail "the view's events could not be heard"
wait_for 20 command_done || { cat "$work/events" >&2; fail "the command did not run (caption unchanged)"; }
grep -qF '日本 first\nsecond MARK word' "$work/events" ||
  { cat "$work/events" >&2; fail "no text-inserted event with the output"; }
grep -q $'^caret\t' "$work/events" || { cat "$work/events" >&2; fail "no caret-moved event"; }

"$python" "$reader" view "$work/read" >"$work/facts" || fail "the view could not be read as text"
fact() { awk -F'\t' -v k="$1" '$1 == k {print $2; exit}' "$work/facts"; }
fields() { awk -F'\t' -v k="$1" '$1 == k {$1 = ""; print substr($0, 2); exit}' OFS=$'\t' "$work/facts"; }
[[ "$(fact role)" == text && "$(fact multiline)" == 1 && "$(fact editable)" == 1 ]] ||
  { cat "$work/facts" >&2; fail "the view is not read as multi-line editable text"; }
[[ "$(fact count)" == "$(fact length)" ]] || { cat "$work/facts" >&2; fail "character count and text differ"; }
# The caret is at the end of the output, where the run left it.
[[ "$(fact caret)" == "$(fact count)" ]] || { cat "$work/facts" >&2; fail "the caret is not at the end"; }
# Line, word and character at the marker.
IFS=$'\t' read -r _ _ line <<<"$(fields line)"
[[ "$line" == 'second MARK word' || "$line" == 'second MARK word\n' ]] ||
  { cat "$work/facts" >&2; fail "the line at the marker reads '$line'"; }
IFS=$'\t' read -r _ _ word <<<"$(fields word)"
[[ "${word% }" == MARK ]] || { cat "$work/facts" >&2; fail "the word at the marker reads '$word'"; }
IFS=$'\t' read -r _ _ char <<<"$(fields char)"
[[ "$char" == A ]] || { cat "$work/facts" >&2; fail "the character after the marker's first reads '$char'"; }
# The marker's first character lies inside the window on the screen, and the point in its middle
# is that character.
read -r x y w h <<<"$(fields extents)"
((w > 0 && h > 0 && x >= 0 && y >= 0)) || { cat "$work/facts" >&2; fail "no extents for a character"; }
at="$("$python" -c 'import sys; print(open(sys.argv[1], encoding="utf-8").read().rfind("MARK"))' "$work/read")"
[[ "$(fact offset-at-point)" == "$at" ]] || { cat "$work/facts" >&2; fail "the point in the character is not its offset"; }
# The colour and weight of the text there.
attrs="$(fields attributes)"
[[ "$attrs" == *fg-color:* || "$attrs" == *color:* ]] || { cat "$work/facts" >&2; fail "no colour among the attributes"; }
[[ "$attrs" == *weight:* ]] || { cat "$work/facts" >&2; fail "no weight among the attributes"; }

# The view saved with Ctrl+S holds what the reader read.
activate ' - Quellun$'
xdotool key ctrl+s
wait_for 20 found 'Save|保存' || fail "no save dialog"
activate 'Save|保存'
xdotool key ctrl+a
xdotool type --delay 10 "$work/out/result"
xdotool key Return
wait_for 20 test -f "$work/out/result.txt" || fail "the view was not saved as result.txt"
cmp "$work/read" "$work/out/result.txt" ||
  { od -c "$work/read" | tail -5 >&2; od -c "$work/out/result.txt" | tail -5 >&2; fail "the text read through AT-SPI is not the saved file"; }
grep -q $'^\xe6\x97\xa5\xe6\x9c\xac first$' "$work/read" || fail "the Japanese output is not in the text read"

exit_program
echo "e2e: accessible: names, view text, events and saved file as expected"
