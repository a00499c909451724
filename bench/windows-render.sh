#!/usr/bin/env bash
# The Windows render tool under Wine against the Linux one, on the same long input, back to back:
# marovine-render.exe built with FFTW (build-windows/, scripts/build-windows.sh) and with the
# framework's FFT (build-windows-framework-fft/, built here), each timed against the Linux
# marovine-render of the native build (build/). Prints one markdown table of median wall times.
#
#   bench/windows-render.sh
#
# REPETITIONS (default 5) runs of each, interleaved; SECONDS_OF_AUDIO (default 300) the input's
# length; PRESET (default "Vocal Concert hall") the preset rendered.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/bench/common.sh"
native_build=${MAROVINE_BUILD_DIR:-$root/build}
repetitions=${REPETITIONS:-5}
seconds_of_audio=${SECONDS_OF_AUDIO:-300}
preset=${PRESET:-Vocal Concert hall}

for tool in marovine-render marovine-demo-phrase; do
    [[ -x "$native_build/bin/$tool" ]] || { echo "windows-render.sh: $native_build/bin/$tool is missing (scripts/build.sh)" >&2; exit 1; }
done

# The two Windows builds: the product's (FFTW), and one with the framework's FFT, render tool only.
fftw_build=$root/build-windows
framework_build=$root/build-windows-framework-fft
mkdir -p "$fftw_build" "$framework_build"
MAROVINE_WINDOWS_TARGETS=marovine-render "$root/scripts/build-windows.sh" > "$fftw_build/bench-build.log" 2>&1 \
    || { tail -n 30 "$fftw_build/bench-build.log" >&2; exit 1; }
MAROVINE_WINDOWS_BUILD_DIR=$framework_build MAROVINE_WINDOWS_TARGETS=marovine-render \
    "$root/scripts/build-windows.sh" -DMAROVINE_WITH_FFTW=OFF -DMAROVINE_PACKAGE=OFF > "$framework_build/bench-build.log" 2>&1 \
    || { tail -n 30 "$framework_build/bench-build.log" >&2; exit 1; }
grep -q "Reverb FFT: FFTW" "$fftw_build/bench-build.log" \
    && grep -q "Reverb FFT: the framework's FFT" "$framework_build/bench-build.log" \
    || { echo "windows-render.sh: the two builds do not use the FFTs they should" >&2; exit 1; }

start_wine

# The demo phrase, repeated to the asked length.
work=$HOME/bench
mkdir -p "$work"
"$native_build/bin/marovine-demo-phrase" "$work/phrase.wav" > /dev/null
phrase_seconds=$(sox --info -D "$work/phrase.wav")
repeats=$(awk -v total="$seconds_of_audio" -v one="$phrase_seconds" 'BEGIN { n = int(total / one + 0.5); print (n > 1 ? n - 1 : 0) }')
sox "$work/phrase.wav" "$work/long.wav" repeat "$repeats"
input_seconds=$(sox --info -D "$work/long.wav")
input_windows=$(winepath --windows "$work/long.wav")
output_windows=$(winepath --windows "$work/out.wav")

# The last row is the Windows tool's start under Wine alone (it prints its version and ends), a
# cost each Windows row carries and a host's plug-in does not.
names=("Linux, FFTW" "Windows under Wine, FFTW" "Windows under Wine, the framework's FFT" "Windows under Wine, start alone")
programs=("$native_build/bin/marovine-render" "$fftw_build/bin/marovine-render.exe" "$framework_build/bin/marovine-render.exe"
          "$fftw_build/bin/marovine-render.exe")
render_once() {
    local i=$1
    if ((i == 0)); then
        "${programs[0]}" --force --preset "$preset" "$work/long.wav" "$work/out.wav"
    elif ((i == 3)); then
        wine "${programs[i]}" --version
    else
        wine "${programs[i]}" --force --preset "$preset" "$input_windows" "$output_windows"
    fi
}
elapsed() {
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
times=()
for ((run = 0; run < repetitions; ++run)); do
    for i in "${!names[@]}"; do
        times[i]+="$(elapsed render_once "$i") "
    done
done
wineserver --kill

median() { tr ' ' '\n' <<< "$1" | sed '/^$/d' | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
linux=$(median "${times[0]}")
echo "| marovine-render, \"$preset\", ${input_seconds%.*} s of audio, median of $repetitions | wall time | x real time | ÷ Linux |"
echo "| --- | --- | --- | --- |"
for i in "${!names[@]}"; do
    value=$(median "${times[i]}")
    awk -v name="${names[i]}" -v t="$value" -v audio="$input_seconds" -v linux="$linux" \
        'BEGIN { printf "| %s | %.2f s | %.0fx | %.2f |\n", name, t, audio / t, t / linux }'
done
