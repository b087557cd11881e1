#!/usr/bin/env bash
# Runs a program that needs a display: on the one set in DISPLAY, or else on
# a fresh Xvfb server started for it by xvfb-run (picks a free server number).
# usage: scripts/with-display.sh PROGRAM [ARGS...]
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then exec "$@"; fi
if ! command -v xvfb-run >/dev/null; then
  echo "with-display: no DISPLAY and no xvfb-run (Debian: xvfb, xauth)" >&2
  exit 1
fi
exec xvfb-run -a -s "-screen 0 1600x1200x24 -nolisten tcp" "$@"
