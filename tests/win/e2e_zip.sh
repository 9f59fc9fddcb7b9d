#!/usr/bin/env bash
# The zip a Windows user downloads (scripts/package makes it), under wine on a real X server with
# a window manager: it unpacks into one folder holding quellun.exe, a readme in Japanese and
# English, and the licence of the Scintilla component built into the program. Unpacked where the
# user cannot write (as under Program Files), the program keeps its
# settings, its history and the basic commands in %APPDATA%\Quellun\ from one start to the next,
# nothing beside itself; once the folder is writable it is a portable copy and keeps them beside
# itself, %APPDATA% untouched. The files are compared byte for byte: code page 932, CR LF.
zip="$1"            # the package
wine="$2"           # the build folder's wine.sh
version="$3"        # the project's version
exe="$4"            # the build's quellun.exe
objdump="$5"        # the cross build's objdump
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/e2e_lib.sh"
launcher=("$wine" gui)
program_class=quellun.exe

[[ -f "$zip" ]] || fail "no package $zip: scripts/package makes it"
name="$(basename "$zip" .zip)"
printf '%s\n' "$name/quellun.exe" "$name/readme.txt" "$name/Scintilla-License.txt" | sort >"$work/expected_entries"
unzip -Z1 "$zip" | sort >"$work/entries"
diff "$work/expected_entries" "$work/entries" || fail "the zip does not hold one folder with quellun.exe, readme.txt and Scintilla-License.txt"
unzip -q "$zip" -d "$work/unpacked"
folder="$work/unpacked/$name"
[[ "$zip" -nt "$exe" ]] || fail "the zip is older than the build's quellun.exe: make the package again"
"$objdump" -h "$folder/quellun.exe" >"$work/sections" || fail "quellun.exe is no program of this build's machine"
! grep -q '\.debug_' "$work/sections" || fail "quellun.exe keeps its debugging information"

# The readme: UTF-8 with a byte order mark and CR LF, as Notepad reads it, in both languages.
readme="$folder/readme.txt"
[[ "$(head -c 3 "$readme" | od -An -tx1 | tr -d ' ')" == efbbbf ]] || fail "the readme has no byte order mark"
[[ "$(grep -c $'\r$' "$readme")" == "$(wc -l <"$readme")" ]] || fail "the readme's lines do not end in CR LF"
iconv -f UTF-8 -t UTF-8 "$readme" >/dev/null || fail "the readme is not UTF-8"
for text in "Quellun $version" '[日本語]' '[English]' '%APPDATA%\Quellun\' 'quellun.ini' 'Scintilla-License.txt'; do
  grep -qF "$text" "$readme" || fail "the readme does not say $text"
done
# The licence of the editing component built into the program, as its authors wrote it.
grep -q 'Copyright 1998-.* by Neil Hodgson' "$folder/Scintilla-License.txt" || fail "Scintilla-License.txt is not Scintilla's licence"

# Where this prefix's %APPDATA% lies on the Linux side.
appdata="$("$wine" run cmd.exe /c echo %APPDATA%)"
appdata_unix="$("$wine" run winepath.exe -u "$appdata")"
[[ "$appdata" == *:\\* && -d "$appdata_unix" ]] || fail "no %APPDATA% folder: '$appdata' '$appdata_unix'"
settings="${appdata_unix%/}/Quellun"
rm -rf "$settings"
trap 'rm -rf "$settings"; cleanup' EXIT

crlf() { printf "$@" | sed 's/$/\r/'; }
run_line() {
  activate ' - Quellun$|^Quellun$'
  xdotool type --delay 20 "$1"
  xdotool key Return
  wait_for 20 command_done || fail "'$1' did not run"
}

start_x_server
make_unwritable "$folder"
run_program "$folder/quellun.exe"
# 設定 > 入力したコマンドを起動時に読み込む: the next start loads this start's history.
choose_menu_item s r
run_line 'echo first'
exit_program
grep -qx $'AddLoad=1\r' "$settings/quellun.ini" || fail "the setting was not saved in %APPDATA%\\Quellun"
crlf 'echo first\n' >"$work/expected_list"
cmp "$work/expected_list" "$settings/cmdList.ini" || fail "the history was not saved in %APPDATA%\\Quellun"

crlf 'echo basic\n' >"$settings/default.ini"
run_program "$folder/quellun.exe"
# A window just started under wine may let the first keys go by until it holds the focus; a
# menu that opens tells that it takes them (編集 > すべてを選択 changes nothing here).
choose_menu_item e a
run_line 'echo second'
exit_program
crlf 'echo basic\necho first\necho second\n' >"$work/expected_list"
cmp "$work/expected_list" "$settings/cmdList.ini" || { od -c "$settings/cmdList.ini" >&2; fail "the second start did not keep the history"; }
grep -qx $'AddLoad=1\r' "$settings/quellun.ini" || fail "the second start did not keep the settings"
[[ "$(ls -A "$folder" | LC_ALL=C sort | tr '\n' ' ')" == "Scintilla-License.txt quellun.exe readme.txt " ]] || fail "files beside the program: $(ls -A "$folder")"

# A folder the user can write: a portable copy, whatever %APPDATA% holds.
make_writable "$folder"
rm -rf "$settings"
run_program "$folder/quellun.exe"
choose_menu_item e a
run_line 'echo portable'
exit_program
crlf 'echo portable\n' >"$work/expected_list"
cmp "$work/expected_list" "$folder/cmdList.ini" || { od -c "$folder/cmdList.ini" >&2; fail "the portable copy did not keep its history beside itself"; }
[[ -f "$folder/quellun.ini" ]] || fail "the portable copy did not keep its settings beside itself"
[[ ! -e "$settings" ]] || fail "the portable copy wrote into %APPDATA%\\Quellun"

echo "zip $(basename "$zip"): $(stat -c %s "$zip") bytes; settings in %APPDATA%\\Quellun when unwritable, beside it when portable"
