#!/usr/bin/env bash
# Builds Quindle and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh build test
jobs=$(nproc)

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 600
