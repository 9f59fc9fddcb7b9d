#!/usr/bin/env bash
# End to end under a window manager: the window keeps its outer bounds from one start to the
# next (the settings file holds the frame's rectangle, and the frame is what the next start gets),
# a window closed while maximized starts on the screen the next time, and bounds far beyond the
# screen in the settings file neither take the memory they would ask for nor put the window out
# of reach.
exe="$1"            # the built quellun
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

start_x_server
read -r _ _ screen_w screen_h < <(geometry_of "$(xwininfo -root | awk '/Window id:/ {print $4}')")

ini="$work/app/quellun.ini"
form_of() { awk '/^\[Form\]/ {f=1; next} /^\[/ {f=0} f' "$ini" | tr '\n' ' '; }

# The frame of the program's window as the X server has it, as "LEFT TOP WIDTH HEIGHT".
app_frame() { geometry_of "$(frame_of "$(window_by_name '^Quellun$')")"; }
frame_is() { [[ "$(app_frame)" == "$1" ]]; }
on_screen() {
  local x y w h
  read -r x y w h < <(app_frame)
  ((x >= 0 && y >= 0 && x + w <= screen_w && y + h <= screen_h))
}

# Closes with the close box's key (Alt+F4 in openbox), the way most users close a window.
close_program() {
  activate '^Quellun$'
  xdotool key alt+F4
  wait_for 10 bash -c "! kill -0 $app_pid 2>/dev/null" || fail "Alt+F4 did not close the window"
  wait "$app_pid" || true
}

# Three starts and closes, with no settings file at first: the same bounds every time, and the
# frame the window manager draws has exactly those bounds.
expected="Top=0 Left=0 Height=600 Width=800 "
for round in 1 2 3; do
  start_program "$exe"
  wait_for 10 frame_is "0 0 800 600" || fail "round $round: frame $(app_frame), not 0 0 800 600"
  if ((round == 2)); then close_program; else exit_program; fi
  [[ "$(form_of)" == "$expected" ]] || fail "round $round: saved $(form_of)"
done

# A place and size of the user's own, kept the same way.
printf '[Form]\nTop=50\nLeft=100\nHeight=500\nWidth=700\n' >"$ini"
for round in 1 2; do
  start_program "$exe"
  wait_for 10 frame_is "100 50 700 500" || fail "moved: frame $(app_frame)"
  exit_program
  [[ "$(form_of)" == "Top=50 Left=100 Height=500 Width=700 " ]] || fail "moved: saved $(form_of)"
done

# Maximized by a double click on the title bar, closed, started again: the saved bounds are the
# maximized ones, and the next start fits the screen.
start_program "$exe"
wait_for 10 frame_is "100 50 700 500" || fail "before maximizing: frame $(app_frame)"
xdotool mousemove 400 60 click --repeat 2 --delay 80 1
maximized() { xprop -id "$(window_by_name '^Quellun$')" _NET_WM_STATE | grep -q MAXIMIZED_VERT; }
wait_for 10 maximized || fail "the double click did not maximize the window"
exit_program
echo "closed maximized: $(form_of)"
start_program "$exe"
wait_for 10 on_screen || fail "after a maximized close the window runs off the screen: $(app_frame)"
exit_program

# Huge bounds: no gigabytes, and the window on the screen.
for form in "Top=0\nLeft=0\nHeight=2147483647\nWidth=2147483647" \
            "Top=10\nLeft=10\nHeight=20000\nWidth=20000" \
            "Top=30000\nLeft=-30000\nHeight=400\nWidth=500"; do
  printf "[Form]\n$form\n" >"$ini"
  start_program "$exe"
  wait_for 10 on_screen || fail "$form: the window is not on the screen: $(app_frame)"
  rss_kb="$(awk '/^VmRSS:/ {print $2}' /proc/"$app_pid"/status)"
  ((rss_kb < 300 * 1024)) || fail "$form: the program takes $rss_kb kB"
  echo "$(printf "$form" | tr '\n' ' '): frame $(app_frame), $((rss_kb / 1024)) MB"
  exit_program
  saved_key() { awk -F= -v k="$1" '$1 == k {print $2}' "$ini"; }
  (($(saved_key Width) <= screen_w && $(saved_key Height) <= screen_h)) || fail "$form: saved $(form_of)"
done

echo "e2e: bounds kept over three starts, after a maximized close and from huge values"
