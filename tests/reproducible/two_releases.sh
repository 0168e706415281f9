#!/usr/bin/env bash
# Makes the release of the checked-out commit twice, from two clones in different folders,
# one after the other, and compares the two dist/ folders byte for byte. Where a file
# differs, diffoscope (when installed) says how.
#   two_releases.sh SOURCE_DIR WORK_DIR JOBS
# Exit status 77: no git checkout to clone.
set -euo pipefail
source_dir="$1" work="$2" jobs="$3"
commit="$(git -C "$source_dir" rev-parse --verify -q HEAD)" || { echo "not a git checkout: nothing to compare"; exit 77; }
if [[ -n "$(git -C "$source_dir" status --porcelain --untracked-files=no)" ]]; then
  echo "note: the commit $commit is built, not the changes beside it"
fi
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

release() {  # folder in which to clone and build [, date for every file of the checkout]
  local at="$1"
  mkdir -p "$at/home" "$at/tmp"
  git clone -q --shared "$source_dir" "$at/src"
  git -C "$at/src" checkout -q --detach "$commit"
  # A checkout's files may be older than the commit (checked out long ago): the second one's are.
  if [[ -n "${2:-}" ]]; then find "$at/src" -path "$at/src/.git" -prune -o -exec touch -h -d "$2" {} +; fi
  # A home, runtime folder and temporary folder of its own, and no display or session bus.
  (cd "$at/src" && env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u SOURCE_DATE_EPOCH \
     HOME="$at/home" XDG_CONFIG_HOME="$at/home/.config" XDG_CACHE_HOME="$at/home/.cache" \
     XDG_DATA_HOME="$at/home/.local/share" XDG_RUNTIME_DIR="$at/tmp" TMPDIR="$at/tmp" \
     tools/release.sh --build "$at/build" --dist "$at/dist" --jobs "$jobs" >"$at/release.log" 2>&1) ||
    { tail -50 "$at/release.log"; echo "the release in $at failed"; exit 1; }
}
first="$work/first"
second="$work/a/folder/of/another/length/second"
release "$first"
release "$second" "2001-02-03 04:05:06"

# What a release holds, named from the project version as CMakeLists.txt states it.
version="$(sed -n 's/^project(veltrane VERSION \([0-9][0-9.]*\).*/\1/p' "$first/src/CMakeLists.txt")"
arch="$(dpkg --print-architecture)"
expected="SHA256SUMS
veltrane-$version-1.$(uname -m).rpm
veltrane-$version-setup.exe
veltrane-$version-win32.scr
veltrane-$version-win64.scr
veltrane-$version.tar.gz
veltrane_${version}_$arch.deb"
status=0
for dist in "$first/dist" "$second/dist"; do
  listed="$(cd "$dist" && LC_ALL=C ls -1)"
  if [[ "$listed" != "$(LC_ALL=C sort <<<"$expected")" ]]; then
    printf 'FAIL: %s holds\n%s\ninstead of\n%s\n' "$dist" "$listed" "$expected"
    status=1
  fi
  (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || { echo "FAIL: $dist/SHA256SUMS does not match"; status=1; }
done
for file in $expected; do
  [[ -f "$first/dist/$file" && -f "$second/dist/$file" ]] || continue
  if cmp -s "$first/dist/$file" "$second/dist/$file"; then
    echo "same: $file ($(stat -c %s "$first/dist/$file") bytes)"
  else
    echo "FAIL: $file differs between the two builds"
    status=1
    if command -v diffoscope >/dev/null; then
      timeout 600 diffoscope --max-report-size 200000 "$first/dist/$file" "$second/dist/$file" | head -200 || true
    else
      echo "(install diffoscope to see how)"
    fi
  fi
done
exit "$status"
