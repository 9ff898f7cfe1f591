#!/bin/sh
# Runs every benchmark listed in the build's benchmarks.tsv (name, program, target,
# arguments; tab-separated), one after another so that they do not measure each other,
# shows each one's output as it runs and ends with one table: every benchmark's figures,
# its ratio, the ratio it is held to and whether it met it. Exits 1 when a benchmark
# failed to run or printed no ratio (a missed target is reported, not an error: the
# figures depend on the machine).
set -u
list=${1:?usage: run-benchmarks.sh <benchmarks.tsv>}

work=$(mktemp -d "${TMPDIR:-/tmp}/tessarin-bench.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT INT TERM
# Qt warns on every start without a runtime folder; give the benchmarks a private one.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    mkdir -m 700 "$work/runtime" && XDG_RUNTIME_DIR="$work/runtime" && export XDG_RUNTIME_DIR
fi

tab=$(printf '\t')
status=0
index=0
while IFS="$tab" read -r name program target args; do
    [ -n "$name" ] || continue
    index=$((index + 1))
    out="$work/$index.out"
    printf '\n== %s ==\n' "$name"
    # shellcheck disable=SC2086 # the arguments are words written by the build, never input
    ( "$program" $args 2>&1; echo "$?" >"$work/$index.rc" ) | tee "$out"
    printf '%s\t%s\t%s\n' "$name" "$target" "$(cat "$work/$index.rc")" >>"$work/rows"
done <"$list"

[ -f "$work/rows" ] || { echo "Keine Benchmarks gefunden: $list" >&2; exit 1; }

printf '\n%-14s %-9s %-8s %-5s %s\n' benchmark ratio target met figures
printf '%-14s %-9s %-8s %-5s %s\n' -------------- --------- -------- ----- \
    ------------------------------------------------------------
index=0
while IFS="$tab" read -r name target rc; do
    index=$((index + 1))
    out="$work/$index.out"
    ratio=$(sed -n 's/^ratio: *\([0-9.eE+-]*\).*/\1/p' "$out" | tail -n 1)
    if [ "$rc" != 0 ]; then
        met="exit $rc"
        status=1
    elif [ -z "$ratio" ]; then
        met="none"
        status=1
    else
        met=$(awk -v r="$ratio" -v t="$target" 'BEGIN {
            split(t, p, " ");
            ok = (p[1] == "<=") ? (r + 0 <= p[2] + 0) : (r + 0 >= p[2] + 0);
            print ok ? "yes" : "no" }')
    fi
    first=1
    # Figures: every line the benchmark printed but the ratio line and Qt's own warnings.
    grep -v -e '^ratio:' -e '^QStandardPaths:' -e '^qt\.' -e 'This plugin does not support' -e '^$' "$out" >"$work/figures"
    [ -s "$work/figures" ] || echo "-" >"$work/figures"
    while IFS= read -r figure; do
        if [ "$first" = 1 ]; then
            printf '%-14s %-9s %-8s %-5s %s\n' "$name" "${ratio:--}" "$target" "$met" "$figure"
            first=0
        else
            printf '%-14s %-9s %-8s %-5s %s\n' "" "" "" "" "$figure"
        fi
    done <"$work/figures"
done <"$work/rows"
exit $status
