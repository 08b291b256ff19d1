#!/usr/bin/env bash
# The main job: ONBNAME.COM run for real in DOSBox, showing its title and usage.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${ONBNAME_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja >/dev/null
ninja -C "$build" onbname_com errcap_com >/dev/null
enter=$(mktemp)
trap 'rm -f "$enter"' EXIT
printf '\r\n' > "$enter"   # the operator presses Enter at "Press Enter to exit"
ONBNAME_BUILD="$build" python3 tests/dos/dosbox.py --file "$build/ONBNAME.COM" --stdin "$enter" \
    --set 'WINDIR=C:\WINDOWS' --set 'TEMP=C:\TEMP' -- 'C:\ONBNAME.COM /?'
