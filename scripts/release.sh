#!/usr/bin/env bash
# The release: builds the DOS programs and texts in the build folder
# (ONBNAME_BUILD_DIR, default build) and packs onbname-VERSION-dos.zip there,
# with SHA256SUMS beside it (the archive and each file in it). The version is
# the project version in CMakeLists.txt.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
build=${ONBNAME_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
ninja -C "$build" release
