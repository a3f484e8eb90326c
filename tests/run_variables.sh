#!/usr/bin/env bash
# Every variable the program's libraries can write is either put back by
# reset_run() (named with RUN_VARIABLE beside its definition, which leaves a
# symbol NAME_reset in the same object) or listed in process_state.txt with
# the reason it belongs to the process rather than to a run. Lists every other
# one and fails if there is one. Arguments: that list, then the libraries.
set -euo pipefail
listed=$1
shift

# "object<TAB>name" for each writable variable, demangled; the compiler's own
# references for exceptions left out.
writable() {
  objdump -t -C "$@" | awk '
    /file format/ { object = $1; sub(/:$/, "", object); next }
    match($0, /[ \t]\.(t?bss|t?data|data\.rel|data\.rel\.local)(\.[^ \t]+)?[ \t]+[0-9a-f]+[ \t]+/) {
      section = substr($0, RSTART, RLENGTH)
      if (section ~ /DW\.ref|\.rel\.ro/) next
      print object "\t" substr($0, RSTART + RLENGTH)
    }' | sort -u
}

all=$(writable "$@")
process=$(sed -e 's/[[:space:]]*#.*//' -e '/^$/d' -e 's/[[:space:]]*$//' "$listed")

missing=0
while IFS=$'\t' read -r object name; do
  [ -n "$name" ] || continue
  # Sections, the resets' own, and what a sanitizer adds (names with "__").
  case $name in .* | __* | *_reset | *_first) continue ;; esac
  base=${name##*::}
  grep -qE -- "^$object"$'\t'"(.*::)?${base}_reset\$" <<<"$all" && continue
  known=0
  while IFS= read -r pattern; do
    # shellcheck disable=SC2053 # the listed pattern is a glob
    [[ $name == $pattern ]] && known=1 && break
  done <<<"$process"
  [ "$known" -eq 1 ] && continue
  echo "run_variables.sh: \"$name\" ($object) can be written, and reset_run() does not put it" \
    "back: name it with RUN_VARIABLE beside its definition, or list it in" \
    "tests/process_state.txt with the reason it belongs to the process" >&2
  missing=1
done <<<"$all"
exit $missing
