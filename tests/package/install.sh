#!/usr/bin/env bash
# The Linux program as `cmake --install` lays it out in a fresh prefix, and as a desktop finds
# it: the program, its desktop entry and AppStream metadata (held to the freedesktop tools), its
# icon in the icon theme at every size, its manual page and documents. Then the installed
# program itself under Xvfb and openbox, started through its desktop entry's command line by a
# user who cannot write into its folder: the window's class is the one the desktop entry names,
# a folder handed to it starts it in the folder that holds it, and its settings, its history and
# the basic commands live in ~/.config/quellun/ from one start to the next, nothing beside it.
build="$1"          # the Linux build folder
version="$2"        # the project's version
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_lib.sh"

# A root of its own, so that the AppStream tools see usr/share as on a system.
root="$work/root"
prefix="$root/usr"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }

sizes=(16 24 32 48 64 128 256)
{
  echo bin/quellun
  echo share/applications/quellun.desktop
  echo share/doc/quellun/changelog.gz
  echo share/doc/quellun/copyright
  for s in "${sizes[@]}"; do echo "share/icons/hicolor/${s}x${s}/apps/quellun.png"; done
  echo share/icons/hicolor/scalable/apps/quellun.svg
  echo share/man/man1/quellun.1.gz
  echo share/metainfo/io.github.quellun.quellun.metainfo.xml
} | sort >"$work/expected_files"
(cd "$prefix" && find . ! -type d | sed 's|^\./||' | sort) >"$work/files"
diff "$work/expected_files" "$work/files" || fail "the installed files are not the expected ones"

desktop="$prefix/share/applications/quellun.desktop"
metainfo="$prefix/share/metainfo/io.github.quellun.quellun.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
appstreamcli validate-tree --no-net --strict "$root" || fail "appstreamcli refuses the metadata"

desktop_value() { awk -v k="$1" 'index($0, k "=") == 1 {print substr($0, length(k) + 2); exit}' "$desktop"; }
[[ "$(desktop_value Icon)" == quellun ]] || fail "the desktop entry names the icon $(desktop_value Icon)"
grep -q '<launchable type="desktop-id">quellun.desktop</launchable>' "$metainfo" ||
  fail "the metadata does not name the desktop entry"
grep -q '<binary>quellun</binary>' "$metainfo" || fail "the metadata does not name the program"
# The newest release, change log entry and manual page are this version's.
newest="$(grep -o '<release version="[^"]*"' "$metainfo" | head -n1 | cut -d'"' -f2)"
[[ "$newest" == "$version" ]] || fail "the metadata's newest release is $newest, not $version"
zcat "$prefix/share/doc/quellun/changelog.gz" | head -n1 | grep -qF "quellun ($version)" ||
  fail "the change log's newest entry is not $version"
zcat "$prefix/share/man/man1/quellun.1.gz" | grep -qF "\"Quellun $version\"" ||
  fail "the manual page is not of $version"
for s in "${sizes[@]}"; do
  got="$(identify -format '%wx%h' "$prefix/share/icons/hicolor/${s}x${s}/apps/quellun.png")"
  [[ "$got" == "${s}x${s}" ]] || fail "the ${s}x${s} icon is $got"
done

# ---- The installed program, for a user who cannot write into its folder ----------------------
export HOME="$work/home"
unset XDG_CONFIG_HOME
settings="$HOME/.config/quellun"
mkdir -p "$HOME" "$work/projects/dropped"
make_unwritable "$prefix/bin"
export PATH="$prefix/bin:$PATH"
start_x_server

# A folder dropped on the launcher: the desktop runs the command line of the entry with %f
# replaced by the folder's path.
exec_line="$(desktop_value Exec)"
[[ "$exec_line" == "quellun %f" ]] || fail "the desktop entry runs $exec_line"
read -r -a command <<<"${exec_line/\%f/$work/projects/dropped}"
run_program "${command[@]}"

wm_class="$(xprop -id "$(window_by_name '^Quellun$')" WM_CLASS | sed -n 's/.* = "[^"]*", "\([^"]*\)"$/\1/p')"
[[ -n "$wm_class" && "$wm_class" == "$(desktop_value StartupWMClass)" ]] ||
  fail "the window's class is '$wm_class', the desktop entry names '$(desktop_value StartupWMClass)'"

# 設定 > 入力したコマンドを起動時に読み込む: the next start loads this start's history.
choose_menu_item s r
activate '^Quellun$'
xdotool type --delay 10 "pwd > $work/start_folder"
xdotool key Return
wait_for 20 test -s "$work/start_folder" || fail "the command did not run"
wait_for 20 found " - Quellun\$" || fail "the run did not end"
[[ "$(cat "$work/start_folder")" == "$work/projects" ]] ||
  fail "started in $(cat "$work/start_folder"), not in the folder holding the dropped one"
exit_program

grep -qx 'AddLoad=1' "$settings/quellun.ini" || { cat "$settings/quellun.ini" >&2; fail "the setting was not saved in $settings"; }
printf 'pwd > %s\n' "$work/start_folder" >"$work/expected_list"
cmp "$work/expected_list" "$settings/cmdList.ini" || fail "the history was not saved in $settings"

# The second start, from the command line: the basic commands and the history come from the
# user's folder, and the history goes back there with the new line.
printf 'echo basic\n' >"$settings/default.ini"
run_program quellun
activate '^Quellun$'
xdotool type --delay 10 'echo second'
xdotool key Return
wait_for 20 found " - Quellun\$" || fail "the command did not run"
exit_program

printf 'echo basic\npwd > %s\necho second\n' "$work/start_folder" >"$work/expected_list"
cmp "$work/expected_list" "$settings/cmdList.ini" || { cat "$settings/cmdList.ini" >&2; fail "the second start did not keep the history"; }
grep -qx 'AddLoad=1' "$settings/quellun.ini" || fail "the second start did not keep the settings"
[[ "$(ls -A "$prefix/bin")" == quellun ]] || fail "files beside the installed program: $(ls -A "$prefix/bin")"

echo "installed under $prefix: files, desktop entry and metadata valid; window class $wm_class;"
echo "settings and history in ~/.config/quellun across two starts"
