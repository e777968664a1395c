#!/usr/bin/env bash
# Sets up, builds and starts the standalone program.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1   # debug builds of another clone of the tree may share the cache
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime   # precompiled headers
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target ROSTVERK_Standalone ROSTVERK_VST3

exec build/ROSTVERK_artefacts/RelWithDebInfo/Standalone/ROSTVERK "$@"
