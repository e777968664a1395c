#!/usr/bin/env bash
# Runs a program (with any further arguments passed on to it) on a virtual display of its own
# under a window manager: Openbox, which maps, frames and focuses windows as a desktop does, and
# as the window managers of hosts do. Stops only the display and the window manager that it
# started, and exits with the program's status.
set -u
program=$1
shift

home=$(mktemp -d)
displayNumber="$home/display"   # written by the server once it is ready
serverPid="" windowManagerPid=""
cleanUp() {
  [ -n "$windowManagerPid" ] && kill "$windowManagerPid" 2>/dev/null && wait "$windowManagerPid" 2>/dev/null
  [ -n "$serverPid" ] && kill "$serverPid" 2>/dev/null && wait "$serverPid" 2>/dev/null
  rm -rf "$home"
}
trap cleanUp EXIT

# Runs a check every tenth of a second until it holds, for at most the given seconds.
within() {
  local tries=$(( $1 * 10 )); shift
  for _ in $(seq 1 "$tries"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# A display number of its own, far above those of desktops (:0, where the framework also looks
# when DISPLAY is not set) and of xvfb-run (:99 and up); a server that finds its number taken ends
# at once, and the next number is tried. The server writes its number once it takes connections.
serverReady() { [ -s "$displayNumber" ]; }
serverRunning() { kill -0 "$serverPid" 2>/dev/null; }
for number in $(seq 200 299); do
  : > "$displayNumber"
  Xvfb ":$number" -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp -noreset 3>"$displayNumber" >/dev/null 2>&1 &
  serverPid=$!
  for _ in $(seq 1 100); do
    if serverReady || ! serverRunning; then break; fi
    sleep 0.1
  done
  serverReady && break
  kill "$serverPid" 2>/dev/null; wait "$serverPid" 2>/dev/null
  serverPid=""
done
[ -n "$serverPid" ] || { echo "no virtual display could be started"; exit 1; }
export DISPLAY=":$number"

# The window manager is ready once it names itself on the root window. Its settings are its own
# defaults, whatever the user running the tests has.
HOME=$home openbox --sm-disable >/dev/null 2>&1 &
windowManagerPid=$!
windowManagerReady() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }
within 10 windowManagerReady || { echo "the window manager did not start"; exit 1; }

"$program" "$@"
status=$?
exit $status
