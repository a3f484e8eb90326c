#!/usr/bin/env bash
# The folders of the program form a stack: a file includes only headers of its
# own folder and of the folders below it. Lists every include that reaches up
# and fails if there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Each folder and the folders it may include from, bottom to top.
declare -A allowed=(
  [core]="core"
  [gfx]="gfx core"
  [listing]="listing core"
  [display]="display core gfx"
  [report]="report core gfx"
  [convert]="convert display listing core gfx"
  [app]="app convert display listing core gfx"
)

bad=0
for folder in "${!allowed[@]}"; do
  while IFS=: read -r file line text; do
    included=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)\/.*/\1/p' <<<"$text")
    [ -n "$included" ] || continue
    if [[ " ${allowed[$folder]} " != *" $included "* ]]; then
      echo "$file:$line: $folder/ may not include from $included/ (allowed: ${allowed[$folder]})"
      bad=1
    fi
  done < <(grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -r "$folder" --include='*.h' --include='*.cpp' || true)
done
exit $bad
