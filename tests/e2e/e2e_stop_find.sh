#!/usr/bin/env bash
# End to end in a real X server: `sleep 100` run from the window and stopped with Esc (the sleep
# is gone, the caption says no run goes on, the prompt is back), again with Ctrl+Break (which X
# gives as its own keysym), then Japanese output searched
# in the find bar (Ctrl+F), with a screenshot of the bar over it. The view is saved at the end
# and compared.
exe="$1"            # the built quellun
shots="$2"          # folder that keeps the screenshot
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"
mkdir -p "$shots" "$work/out"

require_japanese_font
start_x_server
enter_start_folder
# Japanese output to search, with a word to find in it.
printf '日本語の出力を検索します\n二行目: Quellun で見つける\n三行目: 検索バーの下の表示\n' >ja.txt
start_program "$exe"

# The processes named "sleep 100" below the program.
sleeps_of_program() {
  local pid
  for pid in $(pgrep -x sleep || true); do
    local p="$pid"
    while [[ "$p" -gt 1 ]]; do
      if [[ "$p" == "$app_pid" ]]; then
        [[ "$(tr '\0' ' ' </proc/"$pid"/cmdline 2>/dev/null)" == "sleep 100 " ]] && echo "$pid"
        break
      fi
      p="$(awk '{print $4}' /proc/"$p"/stat 2>/dev/null || echo 1)"
    done
  done
}
has_sleep() { [[ -n "$(sleeps_of_program)" ]]; }
no_sleep() { [[ -z "$(sleeps_of_program)" ]]; }

activate '^Quellun$'
xdotool type --delay 20 'sleep 100'
xdotool key Return
wait_for 20 found "^実行中: $start_dir - Quellun\$" || fail "the caption does not say that a command runs"
wait_for 20 has_sleep || fail "sleep 100 did not start"
sleep_pid="$(sleeps_of_program | head -n1)"

xdotool key Escape
wait_for 10 no_sleep || fail "Esc did not end sleep 100 (pid $sleep_pid)"
wait_for 10 found "^$start_dir - Quellun\$" || fail "the caption still says that a command runs"

# Ctrl+Pause is Break.
xdotool type --delay 20 'sleep 100'
xdotool key Return
wait_for 20 has_sleep || fail "sleep 100 did not start again"
xdotool key ctrl+Pause
wait_for 10 no_sleep || fail "Ctrl+Break did not end sleep 100"
wait_for 10 found "^$start_dir - Quellun\$" || fail "the caption still says that a command runs"

xdotool type --delay 20 'cat ja.txt'
xdotool key Return
wait_for 10 found "^$start_dir - Quellun\$" || fail "cat did not run"
xdotool key ctrl+f
xdotool type --delay 20 'Quellun'
xdotool key Return
wait_for 10 screen_still || fail "the screen does not settle"
import -window root "$shots/e2e-find-bar.png" || fail "no screenshot"
xdotool key Escape

xdotool key ctrl+s
wait_for 20 found 'Save|保存' || fail "no save dialog"
activate 'Save|保存'
xdotool key ctrl+a
xdotool type --delay 10 "$work/out/view"
xdotool key Return
wait_for 20 test -f "$work/out/view.txt" || fail "the view was not saved"
exit_program

# The stopped line with its empty blocks and the prompt back, then the Japanese output.
{
  printf '%s>\nsleep 100\n\n\n%s>\nsleep 100\n\n\n%s>\ncat ja.txt\n' "$start_dir" "$start_dir" "$start_dir"
  cat ja.txt
  printf '\n\n%s>\n' "$start_dir"
} >"$work/expected_view"
cmp "$work/expected_view" "$work/out/view.txt" || { cat "$work/out/view.txt" >&2; fail "saved view differs"; }
[[ "$(grep -cx 'sleep 100' "$work/app/cmdList.ini")" == 2 ]] || fail "the stopped lines are not in the history"

echo "e2e: sleep 100 stopped with Esc and with Ctrl+Break, the prompt back; find bar over Japanese output in $shots"
