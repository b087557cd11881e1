#!/usr/bin/env bash
# Runs a program on a desktop of its own: a fresh Xvfb server of the given
# size and DPI with a real window manager (openbox or xfwm4) running, so that
# placement, stacking, transient windows and the frame's buttons are those a
# user meets. The server and the manager end with the program.
# usage: scripts/with-desktop.sh [--wm openbox|xfwm4] [--size WxH] [--dpi N] PROGRAM [ARGS...]
# The server takes the display named in QUARNEL_DESKTOP_DISPLAY (":N"), else
# the first free number from 90 on. Qt is told the DPI (QT_FONT_DPI) as a
# desktop's settings tell it.
set -euo pipefail
wm=openbox size=1366x768 dpi=96
while [ $# -gt 0 ]; do
  case "$1" in
    --wm) wm=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    --dpi) dpi=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: with-desktop.sh [--wm openbox|xfwm4] [--size WxH] [--dpi N] PROGRAM [ARGS...]" >&2; exit 2; }
for tool in Xvfb "$wm"; do
  command -v "$tool" >/dev/null || { echo "with-desktop: $tool is not installed (scripts/setup.sh installs it)" >&2; exit 1; }
done
if [ "$wm" = xfwm4 ]; then
  command -v dbus-run-session >/dev/null || { echo "with-desktop: xfwm4 needs dbus-run-session (Debian: dbus)" >&2; exit 1; }
fi

display=${QUARNEL_DESKTOP_DISPLAY:-}
if [ -z "$display" ]; then
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  display=":$n"
fi
number=${display#:}

pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

Xvfb "$display" -screen 0 "${size}x24" -dpi "$dpi" -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$number" ] && break; sleep 0.05; done
[ -e "/tmp/.X11-unix/X$number" ] || { echo "with-desktop: Xvfb did not start on $display" >&2; exit 1; }
export DISPLAY=$display

if [ "$wm" = xfwm4 ]; then
  # xfwm4 reads its settings through xfconf, which needs a session bus.
  dbus-run-session -- xfwm4 --compositor=off >/dev/null 2>&1 &
else
  openbox >/dev/null 2>&1 &
fi
pids+=($!)
# The manager is running once it names itself on the root window.
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' ||
  { echo "with-desktop: $wm did not start on $display" >&2; exit 1; }

export QT_FONT_DPI=$dpi QUARNEL_DESKTOP_WM=$wm
set +e
"$@"
status=$?
exit $status
