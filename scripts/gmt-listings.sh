#!/usr/bin/env bash
# Lists horizon files as GMT multisegment text and draws each with gmt plot.
#
#   scripts/gmt-listings.sh [-o DIR] [-s SWITCHES] [FILE...]
#
# For each FILE (by default examples/line12.hor, examples/exported.hor and
# examples/line12_named.hor) writes DIR/STEM.gmt, the listing of
# hzplot --listing-format=gmt with SWITCHES (default -m), and, where GMT is
# installed, DIR/STEM.png drawn from it with gmt plot, depth downward, each
# horizon in a colour of its own (-Z). DIR defaults to the current directory;
# HZPLOT names the program (default build/hzplot, then hzplot on the PATH).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
out=.
switches=-m
while getopts o:s: option; do
  case $option in
    o) out=$OPTARG ;;
    s) switches=$OPTARG ;;
    *) echo "usage: $0 [-o DIR] [-s SWITCHES] [FILE...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
[ $# -gt 0 ] || set -- "$top/examples/line12.hor" "$top/examples/exported.hor" \
  "$top/examples/line12_named.hor"
hzplot=${HZPLOT:-$top/build/hzplot}
[ -x "$hzplot" ] || hzplot=$(command -v hzplot)
mkdir -p "$out"

have_gmt=1
command -v gmt > /dev/null || { have_gmt=0; echo "gmt-listings.sh: gmt is not installed; listings only" >&2; }
# GMT keeps its session files under HOME and the session's name.
export GMT_SESSION_NAME=$$

for file in "$@"; do
  stem=$(basename "${file%.*}")
  # shellcheck disable=SC2086 # the switches are words of their own
  "$hzplot" --no-wait --device=memory --listing-format=gmt --listing="$out/$stem.gmt" \
    "$file" $switches < /dev/null
  echo "$out/$stem.gmt"
  [ "$have_gmt" -eq 1 ] || continue
  region=$(gmt info -I0.5 "$out/$stem.gmt")
  (
    cd "$out"
    gmt begin "$stem" png
    gmt makecpt -Cturbo -T0.5/8.5/1 -Ww
    gmt plot "$stem.gmt" "$region" -JX15c/-8c -W0.75p+z -C -Baf -BWSne
    gmt end
  )
  [ -s "$out/$stem.png" ] || { echo "gmt-listings.sh: gmt drew no $out/$stem.png" >&2; exit 1; }
  echo "$out/$stem.png"
done
