#!/usr/bin/env bash
# Renders the README's demo: a generated dry phrase through the default preset and three factory
# presets of different character, each with a picture of dry against wet. Writes into demo/.
# Usage: scripts/render-demo.sh [build folder, default build/]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$root/build}
if [[ ! -d "$build_dir" ]]; then
    echo "render-demo.sh: no build folder $build_dir; build first (scripts/build.sh)" >&2
    exit 1
fi
bin="$build_dir/bin"
demo="$root/demo"

for tool in marovine-render marovine-demo-phrase marovine-demo-plot; do
    if [[ ! -x "$bin/$tool" ]]; then
        echo "render-demo.sh: $bin/$tool is missing; build first (scripts/build.sh)" >&2
        exit 1
    fi
done

mkdir -p "$demo"
"$bin/marovine-demo-phrase" "$demo/dry.wav" >/dev/null

# file name | preset: a plate-and-spring blend, a wide drum room, a spring, a long hall.
demos=(
    "default-preset|Default Preset"
    "wild-room|Tobren Vask - Wild room"
    "springs|Marovines on Springs"
    "concert-hall|Vocal Concert hall"
)

echo "$demo/dry.wav"
for entry in "${demos[@]}"; do
    name=${entry%%|*}
    preset=${entry#*|}
    "$bin/marovine-render" --force --preset "$preset" "$demo/dry.wav" "$demo/$name.wav" >/dev/null
    "$bin/marovine-demo-plot" "$demo/dry.wav" "$demo/$name.wav" "$demo/$name.png" >/dev/null
    echo "$demo/$name.wav  ($preset)"
    echo "$demo/$name.png"
done
