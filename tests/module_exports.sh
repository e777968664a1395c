#!/usr/bin/env bash
# Lists the symbols that the built VST3 module exports and expects exactly its entry points.
set -u
nm=$1
module=$2

expected="GetPluginFactory
ModuleEntry
ModuleExit"

exported=$("$nm" -D --defined-only "$module" | awk '{ print $NF }' | sort)
if [ "$exported" = "$expected" ]; then
  echo "the module exports only its entry points"
  exit 0
fi
echo "the module exports:"
echo "$exported"
echo "expected only:"
echo "$expected"
exit 1
