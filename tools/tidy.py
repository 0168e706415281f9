#!/usr/bin/env python3
"""Runs clang-tidy (the tree's .clang-tidy) over every tracked C++ source a build compiles.

  tools/tidy.py [--build DIR] [--jobs N] [--no-cache] [FILE...]

DIR is a configured build with compile_commands.json (default build/default). Each result is
kept under DIR/tidy-cache, keyed by the clang-tidy version, the configuration, the compile
command and the preprocessed source, so a run after a small change checks only the sources
that change reaches. Generated sources (under the build) are not checked. Exits non-zero
when any source has a finding.
"""
import argparse
import hashlib
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def tracked_sources():
    out = subprocess.run(["git", "ls-files", "*.cpp"], cwd=ROOT, check=True, capture_output=True, text=True).stdout
    return {os.path.join(ROOT, f) for f in out.split()}


def arguments_of(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def preprocess_command(args, source):
    """The compile command turned into one that writes the preprocessed source to stdout."""
    out, skip = [], False
    for a in args:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD") or a == source:
            continue
        out.append(a)
    return out + ["-E", "-P", source]


def cache_key(entry, config, version):
    args = arguments_of(entry)
    pre = subprocess.run(preprocess_command(args, entry["file"]), cwd=entry["directory"], capture_output=True)
    if pre.returncode != 0:
        return None  # let clang-tidy report what is wrong
    h = hashlib.sha256()
    for part in (version, config, "\0".join(args).encode(), pre.stdout):
        h.update(part)
        h.update(b"\0")
    return h.hexdigest()


def tidy(entry, build, cache, config, version):
    key = cache_key(entry, config, version) if cache else None
    stamp = os.path.join(cache, key) if key else None
    if stamp and os.path.exists(stamp):
        return entry["file"], True, ""
    run = subprocess.run(["clang-tidy", "--quiet", "-p", build, entry["file"]], cwd=ROOT, capture_output=True, text=True)
    # clang-tidy prints "N warnings generated" on stderr even when quiet; the findings are on stdout.
    ok = run.returncode == 0 and "warning:" not in run.stdout and "error:" not in run.stdout
    if ok and stamp:
        open(stamp, "w").close()
    return entry["file"], ok, run.stdout + ("" if ok else run.stderr)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count())
    parser.add_argument("--no-cache", action="store_true")
    parser.add_argument("files", nargs="*")
    opts = parser.parse_args()

    build = os.path.abspath(opts.build)
    db_path = os.path.join(build, "compile_commands.json")
    if not os.path.exists(db_path):
        sys.exit(f"tidy: no {db_path}: configure that build first (cmake --preset default)")
    with open(db_path) as f:
        db = json.load(f)
    wanted = tracked_sources()
    if opts.files:
        wanted &= {os.path.abspath(f) for f in opts.files}
    entries, seen = [], set()
    for e in db:
        path = os.path.normpath(os.path.join(e["directory"], e["file"]))
        if path in wanted and path not in seen:  # a source built into two targets is checked once
            seen.add(path)
            entries.append(dict(e, file=path))
    if not entries:
        sys.exit("tidy: no tracked source in the compile database")

    with open(os.path.join(ROOT, ".clang-tidy"), "rb") as f:
        config = f.read()
    version = subprocess.run(["clang-tidy", "--version"], capture_output=True, check=True).stdout
    cache = None
    if not opts.no_cache:
        cache = os.path.join(build, "tidy-cache")
        os.makedirs(cache, exist_ok=True)

    failed = []
    with ThreadPoolExecutor(max_workers=max(1, opts.jobs)) as pool:
        for path, ok, output in pool.map(lambda e: tidy(e, build, cache, config, version), entries):
            if not ok:
                sys.stdout.write(output)
            if not ok:
                failed.append(os.path.relpath(path, ROOT))
    print(f"tidy: {len(entries)} sources, {len(failed)} with findings")
    if failed:
        print("tidy: findings in " + " ".join(sorted(failed)), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
