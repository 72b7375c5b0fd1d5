#!/usr/bin/env bash
# Times orvelconv and sox on the same conversions of a generated 16-bit stereo WAVE and prints
# both times (best of three runs), wall-clock and processor, and their ratios (orvelconv / sox:
# below 1 means orvelconv is faster). Then the plain WAVE to raw conversion beside dd conv=fsync
# copying the same file, wall-clock, to a new file and over an existing one.
# Usage: bench/compare_sox.sh [BUILD_DIR] [SECONDS]
# COMPARE_ONLY=REGEX runs only the rows whose name matches (grep -E), e.g. COMPARE_ONLY=adpcm.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-${ORVEL_BUILD_DIR:-$root/build}}"
seconds="${2:-300}"
orvelconv="$build/bin/orvelconv"
[ -x "$orvelconv" ] || { echo "compare_sox: $orvelconv not built" >&2; exit 1; }
command -v sox >/dev/null || { echo "compare_sox: sox is not installed" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
src="$work/source.wav"
sox -D -n -r 44100 -c 2 -b 16 "$src" synth "$seconds" sine 200-4000 sine 330 gain -3
sox -D "$src" -t raw "$work/source.raw"
size=$(stat -c %s "$src")

# Best of three runs of a command: wall-clock seconds and processor seconds (user + system), each
# the best of its own. The processor time is the conversion's work; the wall-clock time also holds
# the wait for the disk, which orvelconv takes and sox does not: a converted file replaces its
# target only after it is safely on disk (fsync).
# When before_each names a command, it runs (untimed) before each run.
before_each=""
best_of_three() {
  local best_wall="" best_cpu=""
  for _ in 1 2 3; do
    [ -z "$before_each" ] || $before_each
    local out
    out=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1 || echo "failed"; } 2>&1 )
    # A failed run is reported and its row left out; the other figures still come.
    case $out in *failed*) echo "compare_sox: failed: $*" >&2; echo "failed"; return ;; esac
    read -r wall user sys <<<"$out"
    local cpu
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.6f", u + s }')
    if [ -z "$best_wall" ] || awk -v t="$wall" -v b="$best_wall" 'BEGIN { exit !(t < b) }'; then best_wall=$wall; fi
    if [ -z "$best_cpu" ] || awk -v t="$cpu" -v b="$best_cpu" 'BEGIN { exit !(t < b) }'; then best_cpu=$cpu; fi
  done
  echo "$best_wall $best_cpu"
}

raw_in=(-t raw -r 44100 -e signed -b 16 -c 2)
printf 'source: %s bytes, 44100 Hz 16-bit stereo\n' "$size"
printf '%-28s %12s %12s %8s %12s %12s %8s\n' conversion orvelconv_s sox_s ratio orvelconv_cpu sox_cpu cpu_ratio
only="${COMPARE_ONLY:-}"
wanted() { [ -z "$only" ] || grep -Eq -- "$only" <<<"$1"; }
compare() {
  local name=$1; shift
  wanted "$name" || return 0
  local -a ours=() theirs=()
  while [ "$1" != "--" ]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  local a b
  a=$(best_of_three "$orvelconv" convert "${ours[@]}")
  b=$(best_of_three sox -D "${theirs[@]}")
  case "$a $b" in *failed*) printf '%-28s failed\n' "$name"; return ;; esac
  awk -v n="$name" -v a="$a" -v b="$b" 'BEGIN {
    split(a, x, " "); split(b, y, " ")
    printf "%-28s %12.3f %12.3f %8.2f %12.3f %12.3f %8.2f\n", n, x[1], y[1], x[1] / y[1], x[2], y[2], (y[2] > 0 ? x[2] / y[2] : 0)
  }'
}

compare "wave -> working raw" --to 0 "$src" "$work/o1.raw" -- "$src" -t raw "$work/s1.raw"
compare "working raw -> wave" --from 0 --raw-bits 16 --raw-channels 2 --raw-signed --rate 44100 \
  "$work/source.raw" "$work/o2.wav" -- "${raw_in[@]}" "$work/source.raw" "$work/s2.wav"
compare "wave -> 8-bit mono wave" --bits 8 --channels 1 "$src" "$work/o3.wav" -- "$src" -b 8 -c 1 "$work/s3.wav"
compare "wave -> ms adpcm wave" --format 8 "$src" "$work/o4.wav" -- "$src" -e ms-adpcm "$work/s4.wav"
# Without the row above, sox's file is made here.
wanted "ms adpcm wave -> raw" && [ ! -f "$work/s4.wav" ] && sox -D "$src" -e ms-adpcm "$work/s4.wav"
compare "ms adpcm wave -> raw" --to 0 "$work/s4.wav" "$work/o5.raw" -- "$work/s4.wav" -t raw -e signed -b 16 "$work/s5.raw"
# Today's WAVE encodings, written by sox, to the working form.
wanted "ima adpcm wave -> raw" && sox -D "$src" -e ima-adpcm "$work/ima.wav"
compare "ima adpcm wave -> raw" --to 0 "$work/ima.wav" "$work/o12.raw" -- "$work/ima.wav" -t raw -e signed -b 16 "$work/s12.raw"
wanted "24-bit wave -> raw" && sox -D "$src" -b 24 "$work/pcm24.wav"
compare "24-bit wave -> raw" --to 0 "$work/pcm24.wav" "$work/o13.raw" -- "$work/pcm24.wav" -t raw -e signed -b 16 "$work/s13.raw"
wanted "float wave -> raw" && sox -D "$src" -e floating-point -b 32 "$work/float32.wav"
compare "float wave -> raw" --to 0 "$work/float32.wav" "$work/o15.raw" -- "$work/float32.wav" -t raw -e signed -b 16 "$work/s15.raw"
compare "wave -> aiff" --to 15 "$src" "$work/o6.aiff" -- "$src" "$work/s6.aiff"
compare "aiff -> working raw" --to 0 "$work/s6.aiff" "$work/o7.raw" -- "$work/s6.aiff" -t raw -e signed -b 16 "$work/s7.raw"
# The VOC and 8SVX runs are 8-bit mono, as the 8SVX writer takes only that.
compare "wave -> 8-bit mono voc" --to 6 --bits 8 --channels 1 "$src" "$work/o8.voc" -- \
  "$src" -b 8 -c 1 -e unsigned "$work/s8.voc"
compare "voc -> working raw" --to 0 "$work/s8.voc" "$work/o9.raw" -- "$work/s8.voc" -t raw -e signed -b 16 "$work/s9.raw"
compare "wave -> 8svx" --to 7 --bits 8 --channels 1 "$src" "$work/o10.8svx" -- "$src" -b 8 -c 1 "$work/s10.8svx"
compare "8svx -> working raw" --to 0 "$work/s10.8svx" "$work/o11.raw" -- "$work/s10.8svx" -t raw -e signed -b 16 "$work/s11.raw"
# 24-bit samples narrowed to the working form.
wanted "24-bit aiff -> working raw" && sox -D "$src" -b 24 "$work/s24.aiff"
compare "24-bit aiff -> working raw" --to 0 "$work/s24.aiff" "$work/o14.raw" -- \
  "$work/s24.aiff" -t raw -e signed -b 16 "$work/s14.raw"

# The plain conversion beside a copy of the same bytes that waits for the disk. A conversion that
# makes a new file need not wait for the disk (cp does not); one that replaces a file must, so the
# file it replaces is never lost. The destinations are removed (or made) before each run, untimed.
printf '\n%-28s %12s %12s %8s\n' "conversion (wall-clock)" orvelconv_s dd_s ratio
against_dd() {
  local name=$1
  wanted "$name" || return 0
  local a b
  a=$(best_of_three "$orvelconv" convert --to 0 "$src" "$work/d1.raw")
  b=$(best_of_three dd if="$src" of="$work/d2.raw" bs=1M conv=fsync status=none)
  case "$a $b" in *failed*) printf '%-28s failed\n' "$name"; return ;; esac
  awk -v n="$name" -v a="$a" -v b="$b" 'BEGIN {
    split(a, x, " "); split(b, y, " ")
    printf "%-28s %12.3f %12.3f %8.2f\n", n, x[1], y[1], x[1] / y[1]
  }'
}
remove_outputs() { rm -f "$work/d1.raw" "$work/d2.raw"; sync; }
make_outputs() { cp "$work/source.raw" "$work/d1.raw"; cp "$work/source.raw" "$work/d2.raw"; sync; }
before_each=remove_outputs against_dd "wave -> raw, new file"
before_each=make_outputs against_dd "wave -> raw, replacing"
