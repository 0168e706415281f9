#!/usr/bin/env bash
# Makes a release in dist/: the Debian package, the RPM, the Windows installer, both Windows
# screen savers, the source archive of the commit and SHA256SUMS, named by the one project
# version (CMakeLists.txt).
#   tools/release.sh [--build DIR] [--dist DIR] [--jobs N]
# Two runs on the same commit give the same bytes, wherever and whenever they run: every
# time stamp is SOURCE_DATE_EPOCH, the commit's time unless it is set already.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/release"
dist="$root/dist"
jobs="$(nproc)"
while (($#)); do
  case "$1" in
    --build) build="$2"; shift 2 ;;
    --dist) dist="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    *) echo "usage: tools/release.sh [--build DIR] [--dist DIR] [--jobs N]" >&2; exit 2 ;;
  esac
done
cd "$root"
if ! git rev-parse --verify -q HEAD >/dev/null; then
  echo "release.sh: a release is made from a git checkout (its source archive is the commit)" >&2
  exit 1
fi
if [[ -n "$(git status --porcelain --untracked-files=no)" ]]; then
  echo "release.sh: warning: changes not committed are built, but the source archive is the commit" >&2
fi
export SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}"
# The build's own locale and time zone, so that no tool writes a local form of a date.
export LC_ALL=C.UTF-8 TZ=UTC
umask 022

# Fresh build folders: what an earlier build made carries that build's SOURCE_DATE_EPOCH, and
# nothing tells make so.
rm -rf "$build/linux" "$build/windows"

# The Linux program and its two packages.
cmake --preset package -B "$build/linux" >/dev/null
cmake --build "$build/linux" -j "$jobs"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/linux/CMakeCache.txt")"
(cd "$build/linux" && cpack -G "DEB;RPM" -B "$build/linux/packages" >/dev/null)

# Both screen savers and the installer: the 32-bit build makes the 64-bit one beside it.
cmake --preset windows -B "$build/windows" >/dev/null
cmake --build "$build/windows" --target installer -j "$jobs"

rm -rf "$dist"
mkdir -p "$dist"
cp "$build/linux/packages/veltrane_${version}_"*.deb "$build/linux/packages/veltrane-${version}-1."*.rpm "$dist/"
cp "$build/windows/veltrane-setup.exe" "$dist/veltrane-${version}-setup.exe"
cp "$build/windows/veltrane.scr" "$dist/veltrane-${version}-win32.scr"
cp "$build/windows/windows64/veltrane.scr" "$dist/veltrane-${version}-win64.scr"
git archive --format=tar.gz --prefix="veltrane-${version}/" -o "$dist/veltrane-${version}.tar.gz" HEAD
(cd "$dist" && sha256sum -- * > SHA256SUMS)
ls -l "$dist"
