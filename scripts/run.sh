#!/usr/bin/env bash
# Installs what is missing, builds a release build and starts zefkon on the bundled plan.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEFKON_TESTS=OFF -DZEFKON_BENCH=OFF
# Everything a release build makes: the programs, the bundled libraries and sample plan, the help.
cmake --build build/release
exec build/release/bin/zefkon "$@"
