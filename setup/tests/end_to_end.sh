#!/usr/bin/env bash
# Installs from the build's distribution folder into a fresh target through the installer's own
# dialogs (typed into with xdotool on the X server this runs under), then checks the files, the
# log, the settings and the program group, and starts the installed editor from its entry.
# Usage: end_to_end.sh DISTRIBUTION_FOLDER BUILD_BIN_FOLDER
set -u
dist=$1 bin=$2
tmp=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$tmp"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
export ORVEL_WINDIR=$tmp/win XDG_DATA_HOME=$tmp/data XDG_CONFIG_HOME=$tmp/config QT_QPA_PLATFORM=xcb
export ORVEL_AUDIO=virtual
target="$tmp/Orvel Sound"

window() { timeout 60 xdotool search --sync --onlyvisible --name "$1" | tail -1; }
press() { xdotool windowfocus --sync "$1" && xdotool key --clearmodifiers "${@:2}"; }

"$dist/setup" & setup=$!
pids+=("$setup")
# The main window: the closing message later has its title too.
main=$(window '^Orvel 2.0 Setup$') && [ -n "$main" ] || fail "no main window"
w=$(window '^Welcome$') && [ -n "$w" ] || fail "no Welcome dialog"
press "$w" Return
w=$(window '^Select Directory$') && [ -n "$w" ] || fail "no Select Directory dialog"
press "$w" ctrl+a
xdotool type --delay 5 "$target"
press "$w" Return

# The group is the last thing made before the closing message.
for _ in $(seq 600); do
  [ -f "$XDG_DATA_HOME/applications/orvel/release-notes.desktop" ] && break
  kill -0 "$setup" 2>/dev/null || break
  sleep 0.1
done
# The closing message is the window of the main window's title that is not the main window.
w=
for _ in $(seq 600); do
  w=$(xdotool search --onlyvisible --name '^Orvel 2.0 Setup$' | grep -vx "$main" | tail -1)
  [ -n "$w" ] && break
  sleep 0.1
done
[ -n "$w" ] || fail "no closing message"
press "$w" Return
for _ in $(seq 300); do kill -0 "$setup" 2>/dev/null || break; sleep 0.1; done
kill -0 "$setup" 2>/dev/null && fail "setup did not end"

inf="$dist/SETUP.INF"
[ -d "$target" ] || fail "no target folder"
log=$(tr -d '\r' < "$target/SETUP.LOG")
section() { tr -d '\r' < "$inf" | awk -v s="$1" 'tolower($0)==tolower(s){on=1;next} /^\[/{on=0} on'; }
help=$(section '[Dirs]' | sed -n 's/^1=//p')
count=0
while IFS=, read -r desc name dir disk compressed optional _; do
  [ -n "$name" ] || continue
  sub=""; [ "$dir" = 1 ] && sub="$help/"
  dest="$target/$sub$name"
  [ -f "$dest" ] || fail "$dest missing"
  grep -qxF "File=$dest" <<<"$log" || fail "$dest not in the log"
  # Compressed files arrive expanded, byte for byte what the build made.
  if [ "$compressed" = Y ]; then
    orig=""
    for c in "$bin/$name" "$(dirname "$0")/../distribution/$sub$name" "$(dirname "$0")/../distribution/$name"; do
      [ -f "$c" ] && orig=$c && break
    done
    [ -n "$orig" ] || fail "no original for $name"
    cmp -s "$orig" "$dest" || fail "$dest is not $orig expanded"
  fi
  count=$((count + 1))
done < <(section '[Files]')
[ "$count" -ge 5 ] || fail "only $count files listed"
[ -x "$target/orveled" ] || fail "the editor is not runnable"

ini=$(tr -d '\r' < "$ORVEL_WINDIR/QSSOUND.INI")
n=1
while read -r module; do
  [ -n "$module" ] || continue
  grep -qxF "$(printf 'Extender%02d=%s/%s' "$n" "$target" "$module")" <<<"$ini" || fail "no Extender for $module"
  n=$((n + 1))
done < <(section '[Modules]')
grep -qxF "LastDir=$target/" <<<"$ini" || fail "no LastDir"
grep -qxF "DrawType=Lines" <<<"$ini" || fail "no DrawType"

entries=("$XDG_DATA_HOME"/applications/orvel/*.desktop)
[ "${#entries[@]}" -ge 3 ] || fail "only ${#entries[@]} desktop entries"
desktop-file-validate "${entries[@]}" "$XDG_DATA_HOME"/desktop-directories/*.directory || fail "entries do not validate"
grep -q "X-ProgramGroup-orvel" "$XDG_CONFIG_HOME/menus/applications-merged/orvel.menu" || fail "no menu folder"
helpexec=$(sed -n 's/^Exec=xdg-open //p' "$XDG_DATA_HOME/applications/orvel/orvel-2-0-help.desktop")
[ "$helpexec" = "\"$target/help/orvel.html\"" ] || fail "help item opens $helpexec"
[ -f "$target/help/orvel.html" ] || fail "no help page"

# The editor starts from its entry: the Exec line, its string escapes undone, without the file code.
exec_line=$(sed -n 's/^Exec=//p' "$XDG_DATA_HOME/applications/orvel/orvel-2-0.desktop" | sed 's/\\\\/\\/g; s/ %f$//')
eval "$exec_line" & editor=$!
pids+=("$editor")
w=$(window '^Orvel 2.0$') && [ -n "$w" ] || fail "the installed editor did not open its window"
kill -0 "$editor" 2>/dev/null || fail "the editor ended"
echo "PASS: $count files installed into $target"
