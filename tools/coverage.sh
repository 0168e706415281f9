#!/usr/bin/env bash
# Line and branch coverage of the program's own sources by the test suite, per folder.
#
#   tools/coverage.sh [ctest arguments...]     for example: tools/coverage.sh -L unit
#
# JOBS (default: every processor) limits the build's and the tests' parallel jobs.
# Builds the coverage preset (unoptimised, gcov counting), forgets the counts of an earlier
# run, runs the tests and prints a table; build/coverage/coverage.html has every line.
# Branches that only an exception takes and those the compiler proves dead are not counted.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
cmake --preset coverage
cmake --build --preset coverage -j "$jobs"
find build/coverage -name '*.gcda' -delete
# Tests run some programs as nobody (the Wayland ones): they write their counts too, instead
# of "Cannot open" lines on the standard error the tests read.
find build/coverage -type d -exec chmod a+w {} +
# Not the release builds of the reproducibility test: they are made without counting.
ctest --preset coverage -j "$jobs" -LE reproducible "$@" || echo "coverage: some tests failed; the figures count what ran" >&2

# The program's sources, wherever the compiler found them: a header read through a layer's
# include root (links into the tree) counts as the file itself, its lines merged with the
# ones read by its own path. Not the tests, benchmarks, fuzzers or generated code.
gcovr --root . --object-directory build/coverage -j "$jobs" \
  --filter '(app|dialog|framework|glyphs|platform|rain|res|run|settings|tools)/' \
  --exclude-throw-branches --exclude-unreachable-branches \
  --json build/coverage/coverage.json --html-details build/coverage/coverage.html
python3 - build/coverage/coverage.json <<'EOF'
import json, os, sys
roots = ("app", "dialog", "framework", "glyphs", "platform", "rain", "res", "run", "settings", "tools")
lines = {}  # real path -> line number -> [covered, [branch covered...]]
for f in json.load(open(sys.argv[1]))["files"]:
    path = os.path.relpath(os.path.realpath(f["file"]))
    if path.split("/")[0] not in roots:
        continue  # generated code in the build folder
    merged = lines.setdefault(path, {})
    for l in f["lines"]:
        if l.get("gcovr/noncode") or l.get("gcovr/excluded"):
            continue
        m = merged.setdefault(l["line_number"], [False, []])
        m[0] = m[0] or l["count"] > 0
        taken = [b["count"] > 0 for b in l["branches"]]
        m[1] = [x or y for x, y in zip(m[1], taken)] if len(m[1]) == len(taken) else (m[1] or taken)
rows = {}
for path, merged in lines.items():
    parts = path.split("/")
    folder = "/".join(parts[:2]) if parts[0] == "platform" and len(parts) > 2 else parts[0]
    r = rows.setdefault(folder, [0, 0, 0, 0])
    for covered, branches in merged.values():
        r[0] += covered
        r[1] += 1
        r[2] += sum(branches)
        r[3] += len(branches)
def pct(a, b):
    return f"{100.0 * a / b:5.1f} %" if b else "    -  "
print("| folder | lines | line coverage | branches | branch coverage |")
print("|---|---:|---:|---:|---:|")
total = [0, 0, 0, 0]
for folder in sorted(rows):
    r = rows[folder]
    total = [t + v for t, v in zip(total, r)]
    print(f"| {folder} | {r[0]}/{r[1]} | {pct(r[0], r[1])} | {r[2]}/{r[3]} | {pct(r[2], r[3])} |")
print(f"| all | {total[0]}/{total[1]} | {pct(total[0], total[1])} | {total[2]}/{total[3]} | {pct(total[2], total[3])} |")
EOF
