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

# The program's sources, wherever the compiler found them (the layers' include roots are
# links into the tree); not the tests, benchmarks, fuzzers or generated code.
gcovr --root . --object-directory build/coverage -j "$jobs" \
  --filter '(app|dialog|framework|glyphs|platform|rain|res|run|settings|tools)/' \
  --exclude-throw-branches --exclude-unreachable-branches \
  --json-summary build/coverage/summary.json --html-details build/coverage/coverage.html
python3 - build/coverage/summary.json <<'EOF'
import json, os, sys
files = json.load(open(sys.argv[1]))["files"]
rows = {}
for f in files:
    parts = f["filename"].split("/")
    folder = "/".join(parts[:2]) if parts[0] == "platform" and len(parts) > 2 else parts[0]
    r = rows.setdefault(folder, [0, 0, 0, 0])
    r[0] += f["line_covered"]; r[1] += f["line_total"]
    r[2] += f["branch_covered"]; r[3] += f["branch_total"]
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
