#!/usr/bin/env bash
# The Debian package as scripts/package makes it: of this build's program (stripped), holding
# what `cmake --install` installs and nothing else, owned by root with the usual permissions, its
# control fields right, a dependency on the package of every library the program loads (as
# dpkg-shlibdeps found them) and on Qt's window-system plugins, and nothing lintian objects to.
deb="$1"            # the package file
build="$2"          # the Linux build folder it was made from
version="$3"        # the project's version
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

[[ -f "$deb" ]] || fail "no package $deb: scripts/package makes it"

field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == quellun ]] || fail "Package: $(field Package)"
[[ "$(field Version)" == "$version" ]] || fail "Version: $(field Version), not $version"
[[ "$(field Architecture)" == "$(dpkg --print-architecture)" ]] || fail "Architecture: $(field Architecture)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[[ "$(field Section)" == utils && "$(field Priority)" == optional ]] || fail "Section or Priority"
[[ "$(field Description | wc -l)" -gt 2 ]] || fail "no long description"
[[ "$(field Description | head -n1)" == "window for the command interpreter, with a history" ]] ||
  fail "Description: $(field Description | head -n1)"

# The contents: exactly what an installation into /usr holds, as root's, readable by all.
dpkg-deb -x "$deb" "$work/unpacked"
cmake --install "$build" --prefix "$work/installed/usr" >/dev/null
(cd "$work/unpacked" && find . ! -type d | sort) >"$work/in_package"
(cd "$work/installed" && find . ! -type d | sort) >"$work/installed_files"
diff "$work/installed_files" "$work/in_package" || fail "the package does not hold what an installation holds"
dpkg-deb -c "$deb" | awk '$2 != "root/root" {print} $6 ~ /\/$/ {next}
  $6 == "./usr/bin/quellun" && $1 != "-rwxr-xr-x" {print}
  $6 != "./usr/bin/quellun" && $6 !~ /\/$/ && $1 != "-rw-r--r--" {print}' >"$work/odd"
[[ ! -s "$work/odd" ]] || { cat "$work/odd" >&2; fail "entries not owned by root or with unusual permissions"; }

# This build's program, without its debugging information.
program="$work/unpacked/usr/bin/quellun"
build_id() { readelf -n "$1" | awk '/Build ID:/ {print $3}'; }
[[ -n "$(build_id "$program")" && "$(build_id "$program")" == "$(build_id "$build/quellun")" ]] ||
  fail "the package's program is not the build's: make the package again"
! readelf -S "$program" | grep -q '\.debug_' || fail "the program keeps its debugging information"

# Every library the program loads comes from a package it depends on.
depends="$(field Depends)"
for package in qt6-qpa-plugins libc6 libstdc++6; do
  [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] || fail "Depends lacks $package: $depends"
done
ldd "$program" >"$work/loaded"
for library in $(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
  # The dynamic loader itself (named where the program uses its thread-local storage) is listed
  # by its path alone.
  path="$(awk -v l="$library" '($1 == l && $2 == "=>") {print $3; exit}
    ($1 ~ ("/" l "$") && $2 ~ /^\(/) {print $1; exit}' "$work/loaded")"
  [[ -n "$path" ]] || fail "the loader finds no $library"
  # The package lists the name it installed, which a merged /usr may show under another folder.
  real="$(readlink -f "$path")"
  owner=""
  for name in "$path" "$real" "${real#/usr}" "/usr$path"; do
    owner="$(dpkg -S "$name" 2>/dev/null | head -n1 | cut -d: -f1)" || true
    [[ -z "$owner" ]] || break
  done
  [[ -n "$owner" ]] || fail "no package owns $library"
  [[ ", $depends," == *", $owner ("* ]] || fail "$library comes from $owner, which Depends lacks: $depends"
done
recommends="$(field Recommends)"
for package in qt6-translations-l10n fonts-ipafont-gothic; do
  [[ ", $recommends," == *", $package,"* ]] || fail "Recommends lacks $package: $recommends"
done

lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || { cat "$work/lintian" >&2; fail "lintian objects"; }
echo "package $(basename "$deb"): $(stat -c %s "$deb") bytes; Depends: $depends"
