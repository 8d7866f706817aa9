#!/bin/bash
# Runs every benchmark program of a Release bench build once and regenerates
# the tables of docs/performance.md from that one run. Builds nothing.
#
#   bench/run-all.sh [BUILD_DIR]        (default: build-bench)
#
# Run it under the cores it may use, e.g. `taskset -c 3-5 bench/run-all.sh`.
# Each program's whole output is kept in BUILD_DIR/bench-run/; the
# document's generated parts (between the "generated" markers) are replaced,
# the hand-written text around them is kept. A program that is missing,
# fails or prints no table is reported in the document and in the exit
# status, never left out silently.
set -u

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build-bench}
case $build in /*) ;; *) build=$root/$build ;; esac
doc=$root/docs/performance.md
logs=$build/bench-run
bin=$build/bench

if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "run-all: $build is not a CMake build folder" >&2
  exit 2
fi
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ "$build_type" != Release ]; then
  echo "run-all: $build is a '$build_type' build; the figures need a Release build" >&2
  exit 2
fi
if ! grep -q '<!-- generated: run -->' "$doc"; then
  echo "run-all: $doc has no generated parts to replace" >&2
  exit 2
fi
rm -rf "$logs"
mkdir -p "$logs"

# name | arguments | kind: "table" (a RatioReporter table), "console"
# (Google Benchmark's own table) or "text" (the program's own report).
# Each repetition of a case runs for at least 0.2 s (Google Benchmark's
# default is 0.5 s), which keeps the whole run within about 15 minutes.
short=--benchmark_min_time=0.2
# A program that hangs is stopped and reported; seconds, per program.
limit=${RUN_ALL_TIMEOUT:-900}
programs=(
  "linkshelf_bench|$short|table"
  "linkshelf_filecmds_bench|$short|table"
  "linkshelf_exchange_bench|$short|table"
  "linkshelf_findbench|$short|table"
  "linkshelf_shortcuts_bench|$short|table"
  "linkshelf_browser_bench|$short|table"
  "linkshelf_watch_bench|$short|table"
  "linkshelf_cli_bench|$short|table"
  "linkshelf_bench_session|$short --benchmark_repetitions=5 --benchmark_report_aggregates_only=true|console"
  "linkshelf_linkcheck_bench||text"
)

# A benchmark program the list does not know yet (one added since) runs
# too, with its own defaults, and gets a part of its own at the document's end.
# linkshelf_gendata and linkshelf_peak_memory are tools that take a file, not benchmarks.
known=" linkshelf_gendata linkshelf_peak_memory ${programs[*]} "
for exe in "$bin"/linkshelf_*; do
  name=$(basename "$exe")
  [ -f "$exe" ] && [ -x "$exe" ] || continue
  case $known in *" $name|"* | *" $name "*) continue ;; esac
  programs+=("$name||table")
done

started=$(date -u '+%Y-%m-%d %H:%M UTC')
start_seconds=$(date +%s)
summary=$logs/summary.tsv
: >"$summary"
failures=0
for entry in "${programs[@]}"; do
  IFS='|' read -r name args kind <<<"$entry"
  exe=$bin/$name
  load_before=$(cut -d' ' -f1-3 /proc/loadavg)
  if [ ! -x "$exe" ]; then
    printf '%s\tmissing\t0\t%s\t-\t%s\n' "$name" "$load_before" "$kind" >>"$summary"
    echo "run-all: $name is missing from $bin" >&2
    failures=$((failures + 1))
    continue
  fi
  echo "run-all: $name ..." >&2
  rm -f "$logs/$name.table"
  t0=$(date +%s)
  # shellcheck disable=SC2086 # the arguments are split on purpose
  LINKSHELF_TABLE_FILE=$logs/$name.table timeout --kill-after=30 "$limit" "$exe" $args \
    >"$logs/$name.out" 2>"$logs/$name.err"
  status=$?
  t1=$(date +%s)
  load_after=$(cut -d' ' -f1-3 /proc/loadavg)
  result=ok
  if [ $status -eq 124 ] || [ $status -eq 137 ]; then
    result="stopped after $limit s"
  elif [ $status -ne 0 ]; then
    result="exit status $status"
  elif [ "$kind" = table ] && [ ! -s "$logs/$name.table" ]; then
    result="no table printed"
  elif [ "$kind" = table ] && grep -q '| error: ' "$logs/$name.table"; then
    result="some cases failed"
  fi
  [ "$result" = ok ] || failures=$((failures + 1))
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$result" $((t1 - t0)) "$load_before" "$load_after" "$kind" >>"$summary"
done
total_seconds=$(($(date +%s) - start_seconds))

cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
cores=$(nproc --all)
allowed=$(nproc)
memory=$(awk '/^MemTotal/ { printf "%.0f GiB", $2 / 1048576 }' /proc/meminfo)
kernel=$(uname -r)
os=$(. /etc/os-release 2>/dev/null && echo "${PRETTY_NAME:-Linux}")
tmp=${TMPDIR:-/tmp}
disk=$(df -T "$tmp" 2>/dev/null | awk 'NR == 2 { print $2 " on " $1 }')
compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
compiler_version=$("$compiler" --version 2>/dev/null | head -n 1)
commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
dirty=$(git -C "$root" status --porcelain --untracked-files=no 2>/dev/null | grep -q . && echo ", with uncommitted changes")

export RUN_LOGS=$logs RUN_DOC=$doc RUN_STARTED=$started RUN_SECONDS=$total_seconds RUN_CPU=$cpu \
  RUN_CORES=$cores RUN_ALLOWED=$allowed RUN_MEMORY=$memory RUN_KERNEL=$kernel RUN_OS=$os RUN_DISK=$disk \
  RUN_COMPILER=$compiler_version RUN_COMMIT="$commit$dirty"
python3 - <<'PYTHON'
import os, re

logs = os.environ["RUN_LOGS"]
doc_path = os.environ["RUN_DOC"]
rows = [line.rstrip("\n").split("\t") for line in open(os.path.join(logs, "summary.tsv"))]

def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except OSError:
        return ""

def section(name, result, kind):
    """What replaces a program's generated part of the document."""
    out = []
    if result != "ok":
        out.append(f"**{name}: {'not run, the program is missing' if result == 'missing' else result}.**")
        err = read(os.path.join(logs, name + ".err")).strip().splitlines()[-5:]
        if err:
            out.append("")
            out.append("```")
            out.extend(err)
            out.append("```")
        out.append("")
    if kind == "table":
        table = read(os.path.join(logs, name + ".table")).strip()
        if table:
            out.append(table)
    elif kind == "console":
        lines = read(os.path.join(logs, name + ".out")).splitlines()
        keep = [l for l in lines if l.startswith("Benchmark") or l.startswith("---") or "_median" in l]
        if keep:
            out.append("```")
            out.extend(keep)
            out.append("```")
    else:
        text = read(os.path.join(logs, name + ".out")).strip()
        if text:
            out.append("```")
            out.append(text)
            out.append("```")
    return "\n".join(out).strip() or f"**{name}: printed nothing.**"

parts = {}
spreads = []
for name, result, seconds, before, after, kind in rows:
    parts[name] = section(name, result, kind)
    table = read(os.path.join(logs, name + ".table"))
    found = re.findall(r"median (\d+) %, largest (\d+) %", table)
    spread = ", ".join(f"{m} % / {l} %" for m, l in found) if found else "-"
    over = sum(int(n) for n in re.findall(r"(\d+) case\(s\) over", table))
    verdict = f"{over} over" if over else "all within" if "Every case within" in table else "-"
    spreads.append((name, result, seconds, before, after, spread, verdict))

minutes, seconds = divmod(int(os.environ["RUN_SECONDS"]), 60)
run = [
    f"Generated by `bench/run-all.sh` from one run that started {os.environ['RUN_STARTED']} and took "
    f"{minutes} min {seconds} s, on commit {os.environ['RUN_COMMIT']}.",
    "",
    f"- Machine: {os.environ['RUN_CPU']}, {os.environ['RUN_CORES']} cores ({os.environ['RUN_ALLOWED']} "
    f"allowed to the run), {os.environ['RUN_MEMORY']} of memory; {os.environ['RUN_OS']}, Linux "
    f"{os.environ['RUN_KERNEL']}; the temporary files on {os.environ['RUN_DISK']}.",
    f"- Compiler: {os.environ['RUN_COMPILER']}, Release build.",
    "- Load: the load average (1, 5, 15 minutes) before and after each program below; other work on the "
    "machine shares its disk and memory bandwidth.",
    "- Noise: every ratio program runs each case 5 times in random interleaving with the other cases and "
    "reports the median; a row's spread is (slowest - fastest) / median of its repetitions, and the "
    "table gives the median and the largest spread of each program.",
    "",
    "| program | result | goals | time | load before | load after | spread: median / largest |",
    "|---|---|---|---:|---|---|---|",
]
for name, result, secs, before, after, spread, verdict in spreads:
    run.append(f"| {name} | {result} | {verdict} | {secs} s | {before} | {after} | {spread} |")
failed = [r for r in spreads if r[1] != "ok"]
run.append("")
run.append(f"{len(failed)} of {len(spreads)} programs failed or were missing: "
           + ", ".join(f"{r[0]} ({r[1]})" for r in failed) + "." if failed
           else f"Every one of the {len(spreads)} programs ran.")
parts["run"] = "\n".join(run)

doc = read(doc_path)
missing_markers = []
def replace(match):
    key = match.group(1)
    if key not in parts:
        missing_markers.append(key)
        return match.group(0)
    return f"<!-- generated: {key} -->\n{parts.pop(key)}\n<!-- end generated -->"
doc = re.sub(r"<!-- generated: ([\w-]+) -->.*?<!-- end generated -->", replace, doc, flags=re.S)
# A program run whose part the document does not have yet is added at the end.
for key, text in parts.items():
    doc += f"\n## {key}\n\n<!-- generated: {key} -->\n{text}\n<!-- end generated -->\n"
with open(doc_path, "w", encoding="utf-8") as f:
    f.write(doc)
for key in missing_markers:
    print(f"run-all: the document names {key}, which this script does not run")
PYTHON
echo "run-all: $failures program(s) failed or missing; took $((total_seconds / 60)) min $((total_seconds % 60)) s;" \
  "logs in $logs; $doc regenerated" >&2
[ $failures -eq 0 ]
