#!/usr/bin/env bash
# Starts the standalone program on a virtual display and expects it still running after a few
# seconds (no crash at start, with or without audio devices).
set -u
program=$1
seconds=${2:-6}
timeout --signal=TERM "$seconds" xvfb-run -a "$program" >/dev/null 2>&1
status=$?
if [ "$status" -eq 124 ]; then
  echo "standalone program ran for ${seconds} s"
  exit 0
fi
echo "standalone program exited early with status $status"
exit 1
