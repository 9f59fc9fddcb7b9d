#!/usr/bin/env bash
# The icon's renders kept in the repository are the drawing's: scripts/icon renders
# src/app/icon/quellun.svg again into a fresh folder, and every PNG of the icon theme and every
# image in the Windows .ico must look like the fresh render of its size (a newer renderer may
# smooth an edge differently, so a small difference is allowed, no other picture).
src="$1"            # the top of the repository
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$src/scripts/icon" "$work" >/dev/null

# The root mean square of the difference, from 0 (the same picture) to 1.
difference() { compare -metric RMSE "$1" "$2" null: 2>&1 | sed -n 's/.*(\(.*\))$/\1/p'; }
alike() { awk -v d="$(difference "$1" "$2")" 'BEGIN { exit !(d != "" && d < 0.01) }'; }

renders=("$src"/src/app/icon/*x*.png)
((${#renders[@]} >= 5)) || fail "only ${#renders[@]} renders in src/app/icon"
for kept in "${renders[@]}"; do
  name="$(basename "$kept")"
  [[ "$(identify -format '%wx%h' "$kept")" == "${name%.png}" ]] || fail "$name is not of its size"
  alike "$kept" "$work/src/app/icon/$name" ||
    fail "$name differs from the drawing by $(difference "$kept" "$work/src/app/icon/$name")"
done

# The .ico: the same sizes as a fresh one, each image like the fresh render of its size.
ico="$src/src/app/win32/quellun.ico"
sizes="$(identify -format '%wx%h ' "$ico")"
[[ "$sizes" == "$(identify -format '%wx%h ' "$work/src/app/win32/quellun.ico")" ]] ||
  fail "quellun.ico holds $sizes"
i=0
for size in $sizes; do
  convert "$ico[$i]" "png32:$work/frame.png"
  alike "$work/frame.png" "$work/src/app/icon/$size.png" ||
    fail "the $size image of quellun.ico differs from the drawing by $(difference "$work/frame.png" "$work/src/app/icon/$size.png")"
  i=$((i + 1))
done
echo "icon: ${#renders[@]} renders and the $i images of quellun.ico are the drawing's"
