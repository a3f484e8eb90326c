#!/usr/bin/env bash
# The folders of the program form a stack: a file includes only headers of its
# own folder and of the folders below it. Inside gfx/ the rooms keep an order
# of their own, and the rest of the program sees gfx/ only through its two
# faces. Lists every include that breaks a rule and fails if there is one.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

# Each folder and the folders it may include from, bottom to top.
declare -A allowed=(
  [core]="core"
  [gfx]="gfx core"
  [listing]="listing core"
  [display]="display core gfx"
  [report]="report core gfx"
  [convert]="convert core"
  [app]="app convert display listing report core gfx"
  [python]="python app convert display listing report core gfx"
)

# The rooms of gfx/ and the rooms they may include from; "top" is gfx/ itself
# (the faces graphics.h and device.h). A header at the
# top includes no room; a source there implements graphics.h and may use all.
declare -A room_allowed=(
  [raster]="raster top"
  [x11]="x11 top"
  [devices]="devices raster x11 top"
)
# Besides the two faces, cairo's functions as loaded, which report/ draws with.
faces=" gfx/graphics.h gfx/device.h gfx/cairo.h "

# The rooms of app/ and the rooms they may include from, bottom to top. Of
# the folders above, python/ reads horizon files through app/ and may reach
# only the rooms that read.
declare -A app_room_allowed=(
  [records]="records"
  [figure]="figure"
  [reading]="reading records figure"
  [command_line]="command_line reading records figure"
  [run]="run command_line reading records figure"
)
python_app_rooms=" records reading "

# The rooms of report/ and the rooms they may include from; "top" is report/
# itself, whose header report.h is the folder's face and includes no room.
declare -A report_room_allowed=(
  [canvas]="canvas top"
  [layout]="layout canvas top"
  [paths]="paths top"
  [drawing]="drawing canvas layout paths top"
)

# The room of a path under gfx/ or app/: its first folder, or "top".
room_of() {
  local rest=${1#*/}
  if [[ $rest == */* ]]; then echo "${rest%%/*}"; else echo top; fi
}

# Checks an include into app/ from file in folder: a room may include only
# from the rooms below it, python/ only from the rooms that read.
check_app_include() {
  local folder=$1 file=$2 line=$3 path=$4
  local to
  to=$(room_of "$path")
  if [ "$folder" = python ]; then
    if [[ $python_app_rooms != *" $to "* ]]; then
      echo "$file:$line: python/ may include from app/ only the rooms$python_app_rooms(not $path)"
      bad=1
    fi
    return
  fi
  [ "$folder" = app ] || return
  local from
  from=$(room_of "$file")
  if [ -z "${app_room_allowed[$from]+set}" ]; then
    echo "$file:$line: app/$from is not a room the layer check knows"
    bad=1
  elif [[ " ${app_room_allowed[$from]} " != *" $to "* ]]; then
    echo "$file:$line: app/$from/ may not include from app/$to/ (allowed: ${app_room_allowed[$from]})"
    bad=1
  fi
}

# Checks an include into report/ from file in folder: from outside, only the
# face; inside, a room from the rooms before it, and a header at the top from
# no room.
check_report_include() {
  local folder=$1 file=$2 line=$3 path=$4
  local to
  to=$(room_of "$path")
  if [ "$folder" != report ]; then
    if [ "$path" != report/report.h ]; then
      echo "$file:$line: $folder/ may include from report/ only report/report.h, not $path"
      bad=1
    fi
    return
  fi
  local from
  from=$(room_of "$file")
  if [ "$from" = top ]; then
    if [[ $file == *.h && $to != top ]]; then
      echo "$file:$line: a header at the top of report/ may not include from a room ($path)"
      bad=1
    fi
  elif [ -z "${report_room_allowed[$from]+set}" ]; then
    echo "$file:$line: report/$from/ is not a room the layer check knows"
    bad=1
  elif [[ " ${report_room_allowed[$from]} " != *" $to "* ]]; then
    echo "$file:$line: report/$from/ may not include from report/$to/ (allowed: ${report_room_allowed[$from]})"
    bad=1
  fi
}

bad=0
for folder in "${!allowed[@]}"; do
  while IFS=: read -r file line text; do
    path=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' <<<"$text")
    included=${path%%/*}
    [[ $path == */* ]] || continue
    if [[ " ${allowed[$folder]} " != *" $included "* ]]; then
      echo "$file:$line: $folder/ may not include from $included/ (allowed: ${allowed[$folder]})"
      bad=1
      continue
    fi
    if [ "$included" = app ]; then
      check_app_include "$folder" "$file" "$line" "$path"
      continue
    fi
    if [ "$included" = report ]; then
      check_report_include "$folder" "$file" "$line" "$path"
      continue
    fi
    [ "$included" = gfx ] || continue
    if [ "$folder" != gfx ]; then
      if [[ $faces != *" $path "* ]]; then
        echo "$file:$line: $folder/ may include only gfx/graphics.h, gfx/device.h and gfx/cairo.h, not $path"
        bad=1
      fi
      continue
    fi
    from=$(room_of "$file")
    to=$(room_of "$path")
    if [ "$from" = top ]; then
      if [[ $file == *.h && $to != top ]]; then
        echo "$file:$line: a header at the top of gfx/ may not include from a room ($path)"
        bad=1
      fi
    elif [ -z "${room_allowed[$from]+set}" ]; then
      echo "$file:$line: gfx/$from/ is not a room the layer check knows"
      bad=1
    elif [[ " ${room_allowed[$from]} " != *" $to "* ]]; then
      echo "$file:$line: gfx/$from/ may not include from gfx/$to/ (allowed: ${room_allowed[$from]})"
      bad=1
    fi
  done < <(grep -Hn '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' -r "$folder" --include='*.h' --include='*.cpp' || true)
done
exit $bad
