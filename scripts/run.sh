#!/usr/bin/env bash
# Starts the emulator from a build folder: the desktop app when it was built
# and a display is there, otherwise the headless runner writing a PNG.
set -euo pipefail
build=$1
rom=${2:-}
if [ -z "$rom" ] && [ -f "$build/demo/demo.ngc" ]; then
  rom="$build/demo/demo.ngc"
fi
if [ -x "$build/quillfrog" ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec "$build/quillfrog" ${rom:+"$rom"}
fi
if [ -z "$rom" ]; then
  echo "run: no cartridge given and no demo cartridge built" >&2
  exit 2
fi
picture="$(cd "$build" && pwd)/run.png"
if [ ! -x "$build/quillfrog" ]; then
  echo "the desktop app was not built (Qt 6 missing): running $rom headless"
else
  echo "no display found: running $rom headless"
fi
"$build/quillfrog-run" "$rom" --frames 120 --png "$picture" --report
echo "picture of the last frame written to $picture"
