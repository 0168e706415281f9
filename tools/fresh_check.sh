#!/usr/bin/env bash
# Runs the whole test suite as on a freshly installed machine: builds a fresh Debian 12 root
# with debootstrap in DIR (from the Debian mirror in this machine's own apt sources), clones
# the current commit of this checkout into it, and runs ./test.sh there as CI does: as root,
# CI=true, no standard input, an environment of nothing but PATH and HOME, on two processors.
# Prints the wall time and each stage's closing line; exits with test.sh's status.
# Needs root (debootstrap, chroot, mounts); installs debootstrap when it is missing.
# Usage: tools/fresh_check.sh DIR   (DIR: a folder that does not exist yet, or an empty one)
#   FRESH_CPUS: the two processors to run on (taskset's list; 0,1 by default)
set -euo pipefail
(($# == 1)) || { echo "usage: $0 DIR" >&2; exit 2; }
((EUID == 0)) || { echo "$0: run as root (debootstrap, chroot and mounts need it)" >&2; exit 2; }
repo=$(git -C "$(dirname "$0")/.." rev-parse --show-toplevel)
root=$(realpath -m "$1")
if [[ -e "$root" ]] && [[ -n "$(ls -A "$root")" ]]; then
  echo "$0: $root is not empty: a fresh root needs a folder of its own" >&2
  exit 2
fi
commit=$(git -C "$repo" rev-parse HEAD)
[[ -z "$(git -C "$repo" status --porcelain)" ]] || echo "note: uncommitted changes are not part of the check"
source "$repo/tools/packages.sh"
install_packages debootstrap

cpus=${FRESH_CPUS:-0,1}
suite=bookworm
# The Debian mirror of this machine's apt sources (one-line or deb822), for a suite's name.
mirror_for() {
  local want=$1 file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [[ -f "$file" ]] || continue
    awk -v want="$want" '
      /^[ \t]*deb[ \t]/ {  # deb [options] URI suite components
        i = 2
        if ($i ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
        if ($(i + 1) == want) { print $i; exit }
        next
      }
      /^[ \t]*$/ { if (uris != "" && found) { print uris; exit } uris = ""; found = 0; next }
      /^[ \t]*#/ { next }
      tolower($1) == "uris:" { uris = $2 }
      tolower($1) == "suites:" { for (j = 2; j <= NF; j++) if ($j == want) found = 1 }
      END { if (uris != "" && found) print uris }
    ' "$file"
  done | sed -n 1p
}
mirror=$(mirror_for "$suite")
security=$(mirror_for "$suite-security")
[[ -n "$mirror" ]] || { echo "$0: no Debian $suite mirror in this machine's apt sources" >&2; exit 1; }
echo "fresh root: $root, Debian $suite from $mirror; commit $commit"

started=$(date +%s)
mounted=()
cleanup() {
  # Whatever the run left running in the root (an X server, a Wine server) goes first, by pid.
  local link pid
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}
    pid=${pid%/root}
    if [[ "$(readlink "$link" 2>/dev/null)" == "$root" ]]; then kill -KILL "$pid" 2>/dev/null || true; fi
  done
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
  done
}
trap cleanup EXIT

mkdir -p "$root"
debootstrap --include=git,ca-certificates "$suite" "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -20 "$root.debootstrap.log" >&2; exit 1; }
{
  echo "deb $mirror $suite main"
  echo "deb $mirror $suite-updates main"
  [[ -z "$security" ]] || echo "deb $security $suite-security main"
} >"$root/etc/apt/sources.list"
cp /etc/resolv.conf "$root/etc/resolv.conf"
# No daemon that a package installs starts inside the root (it would outlive the run).
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
# The root a mount of its own, as / is on a machine: a private mount namespace (unshare -m)
# cannot be made in a chroot whose root is a plain folder.
mount --bind "$root" "$root"
mounted+=("$root")
for m in proc sys dev dev/pts dev/shm; do
  mkdir -p "$root/$m"
  mount --bind "/$m" "$root/$m"
  mounted+=("$root/$m")
done

git clone -q --no-checkout "$repo" "$root/root/veltrane"
git -C "$root/root/veltrane" checkout -q --detach "$commit"

tests_started=$(date +%s)
status=0
taskset -c "$cpus" chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
  HOME=/root CI=true /bin/bash -c 'cd /root/veltrane && ./test.sh' </dev/null 2>&1 | tee "$root.test.log" || status=$?
ended=$(date +%s)

echo "=== fresh check: $commit on $(taskset -c "$cpus" nproc) processors ==="
# Each stage's closing line: CTest's count for the presets, the fuzzers' lines for fuzz.
awk '/^=== [a-z]+ ===$/ { stage = $2 }
     stage != "" && / tests passed, .* tests failed out of / { closing[stage] = $0 }
     stage == "fuzz" && /^fuzz / { closing["fuzz"] = closing["fuzz"] (closing["fuzz"] == "" ? "" : "\n       ") $0 }
     /^=== summary/ { stage = "" }
     END { n = split("default asan fuzz", s, " ")
           for (i = 1; i <= n; i++) printf "%-7s %s\n", s[i] ":", (s[i] in closing ? closing[s[i]] : "(no closing line)") }' \
  "$root.test.log"
sed -n '/^=== summary/,$p' "$root.test.log"
echo "wall time: test.sh $((ended - tests_started)) s, in all (with debootstrap) $((ended - started)) s; exit status $status"
exit "$status"
