#!/usr/bin/env bash
# The window on a screen of 144 pixels per inch, under wine in a prefix of its own whose screen
# has that density (wine.sh dpi; the prefix the other tests share keeps 96), on an X server of
# its own:
# - the window tests of the density (app/win32/test_density.cpp) run there: the window starts
#   laid out at 1.5 times the design (measured on its windows: the command box, the Run button,
#   the fonts) and follows WM_DPICHANGED to other densities and to the suggested rectangle; they
#   hold the window still at each step while a screenshot is taken;
# - quellun.exe itself starts there at 144 and at 96 without settings, is photographed, and
#   closed with "exit": the size it saves is the designed 800 x 600 at each density.
exe="$1"            # the built quellun.exe
wine="$2"           # the build folder's wine.sh
tests="$3"          # the window tests (test_app.exe)
shots="$4"          # folder that keeps the screenshots
arch="$5"           # x86_64 or i686, for the screenshots' names
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_lib.sh"
program_class=quellun.exe

require_japanese_font
mkdir -p "$shots" "$work/signals" "$work/tests"
failure_shot="$shots/e2e-wine-$arch-dpi-failure.png"
# No window manager while the tests run: they compare the window's rectangle with the one the
# system suggested, which a window manager may change.
start_bare_x_server

# ---- The window tests at 144 ------------------------------------------------------------------

# A screenshot asked for by the tests: NAME.ready without NAME.go.
pending_shot() {
  local ready
  for ready in "$work/signals"/*.ready; do
    [[ -e "$ready" && ! -e "${ready%.ready}.go" ]] && return 0
  done
  return 1
}
shot_wanted_or_ended() { pending_shot || ! kill -0 "$1" 2>/dev/null; }

# A copy of the tests in a folder of their own: they keep their files beside themselves, as the
# program does, and the window tests of the shared prefix may be running beside the build's copy.
cp "$tests" "$work/tests/"
enter_start_folder
QUELLUN_TEST_DPI=144 QUELLUN_TEST_SHOTS="Z:${work//\//\\}\\signals" \
  "$wine" dpi 144 "$work/tests/$(basename "$tests")" --gtest_filter='AppTest.*Densit*' \
  >"$work/tests.log" 2>&1 &
tests_pid=$!
pids_to_kill+=($tests_pid)
while kill -0 "$tests_pid" 2>/dev/null; do
  wait_for 120 shot_wanted_or_ended "$tests_pid" || { cat "$work/tests.log" >&2; fail "the tests neither asked for a screenshot nor ended"; }
  for ready in "$work/signals"/*.ready; do
    [[ -e "$ready" && ! -e "${ready%.ready}.go" ]] || continue
    name="$(basename "$ready" .ready)"
    wait_for 10 screen_still || true
    import -window root "$shots/e2e-wine-$arch-dpi-$name.png" || fail "no screenshot"
    echo "screenshot: $shots/e2e-wine-$arch-dpi-$name.png"
    touch "${ready%.ready}.go"
  done
done
status=0
wait "$tests_pid" || status=$?
cat "$work/tests.log"
((status == 0)) || fail "the window tests of the density failed at 144 pixels per inch"
grep -q 'PASSED  \] 2 tests' "$work/tests.log" || fail "the window tests of the density did not run"
for name in start-144 changed-144-to-288 changed-144-to-120 changed-144-to-144; do
  [[ -e "$work/signals/$name.go" ]] || fail "no screenshot of $name was asked for"
done

# ---- The program itself, at 144 and at 96 --------------------------------------------------

# With a window manager now, as a user has one.
start_window_manager
for dpi in 144 96; do
  launcher=("$wine" dpi "$dpi")
  rm -rf "$work/app"
  start_program "$exe"
  wait_for 10 screen_still || true
  import -window root "$shots/e2e-wine-$arch-dpi-program-$dpi.png" || fail "no screenshot"
  echo "screenshot: $shots/e2e-wine-$arch-dpi-program-$dpi.png"
  exit_program
  # The outer size it saved, as it had it: the design's 800 x 600 at this density.
  ini="$(tr -d '\r' <"$work/app/quellun.ini")"
  for line in "Height=$((600 * dpi / 96))" "Width=$((800 * dpi / 96))"; do
    grep -qx "$line" <<<"$ini" || fail "at $dpi pixels per inch quellun.ini does not hold $line: $ini"
  done
done
echo "the window at 144 and 96 pixels per inch: see $shots/e2e-wine-$arch-dpi-*.png"
