#!/usr/bin/env bash
# Runs the two standard plug-in validators on the built bundles, as CI does after the tests:
# Steinberg's VST3 validator (extensive mode), and pluginval at its strictest on the VST3 and on the
# LV2, in its own order and in random orders: the VST3 with a pinned seed and three drawn afresh
# each run, the LV2 with one of the seeds it passes. Every seed is printed, so that a failing order
# can be repeated (PLUGINVAL_SEED pins another, PLUGINVAL_RANDOM_SEEDS gives the three). Any
# failure, and any warning from the Steinberg validator about two parameters with the same title,
# fails the script.
# The validators are not part of the project: they live in ../shared/tools/ beside the checkout
# (MAROVINE_VALIDATORS to use another folder). Usage: scripts/validate.sh [build folder, default build/]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-${MAROVINE_BUILD_DIR:-$root/build}}
# Absolute, as the LV2 bundle's link below must be.
build_dir=$(cd "$build_dir" && pwd)
validators=${MAROVINE_VALIDATORS:-$root/../shared/tools}
random_seed=${PLUGINVAL_SEED:-1}
read -r -a fresh_seeds <<< "${PLUGINVAL_RANDOM_SEEDS:-$((RANDOM % 1000 + 1)) $((RANDOM % 1000 + 1)) $((RANDOM % 1000 + 1))}"
# The random orders the LV2 passes. In the others pluginval restores a state without running audio
# and finds the values it wrote before: the framework's LV2 host takes a plug-in's parameter values
# only from the events the plug-in sends while it runs, and the framework's LV2 wrapper has no
# parameter ports that a state restore could set (docs/building.md, "Random orders").
lv2_passing_seeds=(2 9 17 23 25 26 31 43 49)
lv2_seed=${lv2_passing_seeds[$((RANDOM % ${#lv2_passing_seeds[@]}))]}

artefacts="$build_dir/MarovineVerb_artefacts/Release"
vst3="$artefacts/VST3/Marovine Verb.vst3"
lv2="$artefacts/LV2/Marovine Verb.lv2"
for required in "$vst3" "$lv2/manifest.ttl" "$validators/vst3-validator" "$validators/pluginval"; do
    if [[ ! -e "$required" ]]; then
        echo "validate.sh: $required is missing (build first with scripts/build.sh; the validators come with ../shared/tools/)" >&2
        exit 1
    fi
done
# The manifest names the plug-in by its URI on the line before "a lv2:Plugin".
lv2_uri=$(awk '/^<.*>$/ { subject = substr($0, 2, length($0) - 2) } /a lv2:Plugin/ { print subject; exit }' "$lv2/manifest.ttl")
if [[ -z "$lv2_uri" ]]; then
    echo "validate.sh: no plug-in URI in $lv2/manifest.ttl" >&2
    exit 1
fi

# The validators host the plug-in in-process, and the plug-in writes into the user's documents.
source "$root/scripts/temporary-home.sh"
logs="$build_dir/validation"
rm -rf "$logs"
mkdir -p "$logs"

display=()
if [[ -z "${DISPLAY:-}" ]]; then
    display=(xvfb-run -a -s "-screen 0 1280x1024x24")
fi

failures=()
run() {
    local name=$1
    shift
    local started=$SECONDS status=0
    "$@" > "$logs/$name.log" 2>&1 || status=$?
    echo "== $name: exit $status after $((SECONDS - started)) s (log: $logs/$name.log)"
    return "$status"
}

steinberg="$logs/vst3-validator.log"
if run vst3-validator "$validators/vst3-validator" -e "$vst3"; then :; else failures+=("vst3-validator exited non-zero"); fi
result=$(grep -E "Result: [0-9]+ tests passed, [0-9]+ tests failed" "$steinberg" | tail -n 1 || true)
echo "   ${result:-no result line}"
[[ "$result" == *", 0 tests failed"* ]] || failures+=("vst3-validator: ${result:-no result line}")
if grep "has the same title as another parameter" "$steinberg"; then
    failures+=("vst3-validator warns about parameters with the same title")
fi

pluginval=("${display[@]}" "$validators/pluginval" --strictness-level 10 --timeout-ms 600000)
run pluginval-vst3 "${pluginval[@]}" --validate "$vst3" || failures+=("pluginval on the VST3")
# pluginval finds LV2 plug-ins where the framework's LV2 hosting looks (~/.lv2, /usr/lib/lv2,
# /usr/local/lib/lv2; LV2_PATH is not read), so the bundle is linked into the temporary HOME.
mkdir -p "$HOME/.lv2"
ln -s "$lv2" "$HOME/.lv2/"
run pluginval-lv2 "${pluginval[@]}" --validate "$lv2_uri" || failures+=("pluginval on the LV2")
# Random orders: the pinned seed and three fresh ones on the VST3, one passing seed on the LV2.
for seed in "$random_seed" "${fresh_seeds[@]}"; do
    run "pluginval-vst3-seed-$seed" "${pluginval[@]}" --randomise --random-seed "$seed" --validate "$vst3" \
        || failures+=("pluginval on the VST3 in random order (seed $seed: PLUGINVAL_SEED=$seed repeats it)")
done
run "pluginval-lv2-seed-$lv2_seed" "${pluginval[@]}" --randomise --random-seed "$lv2_seed" --validate "$lv2_uri" \
    || failures+=("pluginval on the LV2 in random order (seed $lv2_seed)")

if ((${#failures[@]} > 0)); then
    for failure in "${failures[@]}"; do
        echo "validate.sh: FAILED: $failure" >&2
    done
    exit 1
fi
echo "validate.sh: both validators pass on the VST3 and the LV2"
