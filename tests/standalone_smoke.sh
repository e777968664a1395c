#!/usr/bin/env bash
# Starts the standalone program on a virtual display in an empty home folder and expects it still
# running after a few seconds (no crash at start, with or without audio devices), its window
# holding the instrument's own 1200 x 780 editor. Around the editor the window may add the
# framework's notice that the input is muted (30 pixels) and, without a window manager, its own
# title bar (26 pixels) and a one-pixel frame.
set -u
program=$1
seconds=${2:-6}

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

HOME=$home xvfb-run -a bash -c '
  program=$1 seconds=$2
  "$program" >/dev/null 2>&1 &
  pid=$!
  sleep "$seconds"
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid"
    echo "standalone program exited early with status $?"
    exit 1
  fi
  size=$(xwininfo -root -tree | sed -n "s/.*\"ROSTVERK\": (.*) *\([0-9]\+x[0-9]\+\)+.*/\1/p" | head -n 1)
  kill "$pid"
  wait "$pid" 2>/dev/null
  echo "standalone program ran for ${seconds} s; window ROSTVERK: ${size:-not found}"
  width=${size%x*} height=${size#*x}
  if [ -n "$size" ] && [ "$width" -ge 1200 ] && [ "$width" -le 1202 ] && [ "$height" -ge 780 ] && [ "$height" -le 838 ]; then
    exit 0
  fi
  echo "expected a window around the instrument editor of 1200 x 780"
  exit 1
' smoke "$program" "$seconds"
