#!/usr/bin/env bash
# Compiler launcher of the targets built in unity batches (cmake/UnityBuild.cmake). Any
# other source is compiled as it is. A batch (CMake's Unity/unity_<n>_cxx.cxx, which
# includes several of the target's sources) that does not compile as one unit, most often
# because two of its files give a file-local helper the same name, is split in halves, and
# those again, down to single files; the objects are joined into the batch's object. So a
# clash costs some build time, never the build. A note names the batch and the first
# error, so that the clash can be mended. A real error shows as the compiler reports it
# for the one file.
#
# Usage: unity-compile.sh <compiler or further launcher> <arguments…>
set -u

args=("$@")
src="" out="" dep=""
for ((i = 0; i < ${#args[@]} - 1; i++)); do
  case "${args[i]}" in
    -c) src=${args[i + 1]} ;;
    -o) out=${args[i + 1]} ;;
    -MF) dep=${args[i + 1]} ;;
  esac
done
case "$src" in
  */Unity/unity_*) ;;
  *) exec "$@" ;;
esac

work=$(mktemp -d "${TMPDIR:-/tmp}/tsn-unity-XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

if "$@" -fmax-errors=1 2>"$work/batch.err"; then
  cat "$work/batch.err" >&2
  exit 0
fi

# The batch's files, in their order: lines of the form #include "<absolute path>".
mapfile -t files < <(sed -n 's/^#include "\(.*\)"$/\1/p' "$src")
if [ ${#files[@]} -le 1 ]; then
  "$@"
  exit
fi

objects=() depfiles=() units=0

# compile <source> <object> <depfile> [quiet]: the batch's command for another source.
compile() {
  local one=("${args[@]}")
  for ((i = 0; i < ${#one[@]} - 1; i++)); do
    case "${one[i]}" in
      -c) one[i + 1]=$1 ;;
      -o) one[i + 1]=$2 ;;
      -MF) one[i + 1]=$3 ;;
    esac
  done
  if [ $# -gt 3 ]; then
    "${one[@]}" -fmax-errors=1 2>"$work/part.err" || return 1
    cat "$work/part.err" >&2
  else
    "${one[@]}"
  fi
}

# unit <first> <count>: files[first … first+count-1] as one unit, or in halves when they
# do not compile together. The part files lie beside the batch, named after their place,
# so that a compiler cache finds them again.
unit() {
  local first=$1 count=$2 n=$units
  units=$((units + 1))
  if [ "$count" -eq 1 ]; then
    compile "${files[first]}" "$work/$n.o" "$work/$n.d" || return 1
  else
    local part="${src%.cxx}.part-$first-$count.cxx"
    printf '/* part of %s */\n' "$(basename "$src")" >"$part.new"
    for ((k = first; k < first + count; k++)); do
      printf '#include "%s"\n' "${files[k]}" >>"$part.new"
    done
    cmp -s "$part.new" "$part" && rm -f "$part.new" || mv -f "$part.new" "$part"
    if ! compile "$part" "$work/$n.o" "$work/$n.d" quiet; then
      local half=$((count / 2))
      unit "$first" "$half" || return 1
      unit $((first + half)) $((count - half)) || return 1
      return 0
    fi
  fi
  objects+=("$work/$n.o")
  depfiles+=("$work/$n.d")
}

half=$((${#files[@]} / 2))
unit 0 "$half" || exit 1
unit "$half" $((${#files[@]} - half)) || exit 1

ld -r -o "$out" "${objects[@]}" || exit 1
# One rule for the build tool: the batch's object depends on what every part read.
if [ -n "$dep" ]; then
  {
    printf '%s: ' "$out"
    for d in "${depfiles[@]}"; do
      # Drop the rule's target and join the continued lines.
      sed -e ':a' -e '/\\$/{N; s/\\\n//; ba' -e '}' "$d" | sed -e '1s/^[^:]*: *//' | tr '\n' ' '
    done
    printf '\n'
  } >"$dep"
fi
first=$(grep -m1 'error' "$work/batch.err")
echo "note: $(basename "$src") of $(basename "$(dirname "$(dirname "$src")")" .dir) built in ${#objects[@]} parts: ${first}" >&2
exit 0
