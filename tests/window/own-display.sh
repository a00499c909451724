#!/usr/bin/env bash
# Runs a test program on a virtual X display of its own: its window takes the keyboard focus and
# the pointer, which the windows of tests running beside it on a shared display would take away.
# The server picks a free display itself (-displayfd), so programs started together never meet.
set -euo pipefail

fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
server=$!
trap 'kill "$server" 2>/dev/null || true; rm -f "$fifo"' EXIT
read -r display < "$fifo" || true
if [[ -z "${display:-}" ]]; then
    echo "$0: the virtual display did not start" >&2
    exit 1
fi
DISPLAY=":$display" "$@"
