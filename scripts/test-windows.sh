#!/usr/bin/env bash
# Builds the Windows VST3, Standalone, render tool and installer (scripts/build-windows.sh), and the
# project's test suite for Windows, and checks them under Wine, as CI does after the Linux checks:
#   - the binaries import only DLLs that Windows itself provides, and hold no aligned 256-bit
#     vector move (the 64-bit Windows stack is only 16-byte aligned);
#   - the factory preset files the Windows build writes equal the Linux build's;
#   - the test suite passes under Wine (those tests that need Linux's own programs or mechanisms
#     are left out by the build, see docs/building.md);
#   - Steinberg's VST3 validator for Windows (extensive) passes on the bundle, and pluginval for
#     Windows at strictness 10 when ../shared/tools/ has it;
#   - marovine-render.exe takes the AVX2 path where the processor has it, renders the demo phrase
#     through three factory presets and five minutes through all four spaces at 2X and 4X, each
#     render within -100 dBFS of the Linux marovine-render's (the native build in build/ must
#     exist: scripts/test.sh builds it), also from folders and files named outside ASCII;
#   - the installer, run silently, puts every file where Windows hosts and users look (the manual
#     with its Start menu entry too) and registers its uninstaller, which, run silently too, takes
#     them all away again.
# Wine runs in a new prefix under a temporary HOME. Usage: scripts/test-windows.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native_build=${MAROVINE_BUILD_DIR:-$root/build}
windows_build=${MAROVINE_WINDOWS_BUILD_DIR:-$root/build-windows}
# The tests' build hosts plug-ins (the framework's VST3 hosting), which the shipped build leaves out.
windows_tests_build=${MAROVINE_WINDOWS_TESTS_BUILD_DIR:-$root/build-windows-tests}
validators=${MAROVINE_VALIDATORS:-$root/../shared/tools}
started=$SECONDS

for tool in marovine-render marovine-demo-phrase; do
    if [[ ! -x "$native_build/bin/$tool" ]]; then
        echo "test-windows.sh: $native_build/bin/$tool is missing; build first (scripts/build.sh)" >&2
        exit 1
    fi
done
if [[ ! -f "$native_build/manual/index.html" ]]; then
    echo "test-windows.sh: $native_build/manual/index.html is missing; build first (scripts/build.sh)" >&2
    exit 1
fi
if [[ ! -f "$validators/vst3-validator.exe" ]]; then
    echo "test-windows.sh: $validators/vst3-validator.exe is missing (it comes with ../shared/tools/)" >&2
    exit 1
fi

"$root/scripts/build-windows.sh" "-DMAROVINE_MANUAL_FROM=$native_build/manual"
echo "== Windows build: $((SECONDS - started)) s"
step=$SECONDS
MAROVINE_WINDOWS_BUILD_DIR=$windows_tests_build MAROVINE_WINDOWS_TARGETS=all \
    "$root/scripts/build-windows.sh" -DMAROVINE_BUILD_TESTS=ON -DMAROVINE_PACKAGE=OFF
echo "== Windows test suite build: $((SECONDS - step)) s"

source "$root/scripts/temporary-home.sh"
export WINEPREFIX="$HOME/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
logs="$windows_build/checks"
rm -rf "$logs"
mkdir -p "$logs"
wineboot --init > "$logs/wineboot.log" 2>&1 || {
    status=$?
    echo "test-windows.sh: Wine could not make its prefix (exit $status):" >&2
    cat "$logs/wineboot.log" >&2
    df -h "$HOME" >&2
    exit "$status"
}
wineserver --wait

artefacts="$windows_build/MarovineVerb_artefacts/Release"
bundles=("$artefacts"/VST3/*.vst3)
standalones=("$artefacts"/Standalone/*.exe)
bundle=${bundles[0]}
standalone=${standalones[0]}
render="$windows_build/bin/marovine-render.exe"
plugin_library=("$bundle"/Contents/x86_64-win/*.vst3)
clap_files=("$artefacts"/CLAP/*.clap)
clap_file=${clap_files[0]}

source "$root/scripts/checks.sh"
windows_path() { winepath --windows "$1"; }

# ---- Imports ------------------------------------------------------------------------------------------
# Windows' own DLLs that the framework's modules and MinGW's static runtime call; MinGW's runtime
# DLLs, zlib or FFTW must not be among the imports (Wine itself carries a zlib1.dll, Windows does not).
windows_dlls=" advapi32 comdlg32 dxgi gdi32 imm32 kernel32 msvcrt ole32 oleaut32 rpcrt4 shell32 shlwapi user32
    version wininet winmm ws2_32 wsock32 "
imports_only_system_dlls() {
    local binary=$1 dll name others=()
    mapfile -t dlls < <(x86_64-w64-mingw32-objdump -p "$binary" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u)
    for dll in "${dlls[@]}"; do
        name=${dll,,}
        [[ "$windows_dlls" == *[[:space:]]${name%.dll}[[:space:]]* ]] || others+=("$dll")
    done
    echo "   $(basename "$binary"): ${dlls[*]}"
    ((${#dlls[@]} > 0 && ${#others[@]} == 0)) || { echo "   not among Windows' own DLLs: ${others[*]}"; return 1; }
}
for binary in "${plugin_library[0]}" "$clap_file" "$standalone" "$render"; do
    check "$(basename "$binary") imports only Windows system DLLs" imports_only_system_dlls "$binary"
done
echo "   bundle: $(du -sh "$bundle" | cut -f1)"

# The assembler writes aligned vector moves as unaligned ones (cmake/MinGW-w64.cmake, and FFTW's
# recipe in build-windows.sh): an aligned move of a 256-bit register would fault on a spill to a
# stack slot that is only 16-byte aligned. The AVX code itself must be there.
no_aligned_wide_moves() {
    local binary=$1 disassembly aligned wide
    disassembly=$(x86_64-w64-mingw32-objdump -d --no-show-raw-insn "$binary")
    aligned=$(grep -cE 'vmov(aps|apd|dqa|dqa32|dqa64|ntdqa)[[:space:]].*%[yz]mm' <<< "$disassembly" || true)
    wide=$(grep -cE '%ymm' <<< "$disassembly" || true)
    echo "   $(basename "$binary"): $wide instructions on 256-bit registers, $aligned aligned moves of them"
    ((aligned == 0 && wide > 0))
}
for binary in "${plugin_library[0]}" "$clap_file" "$render"; do
    check "$(basename "$binary") holds AVX code and no aligned 256-bit move" no_aligned_wide_moves "$binary"
done

# The factory presets' files are the same on every system: the Windows build writes them with its
# own tool under Wine, the Linux build natively.
windows_presets="$artefacts/VST3 Presets"
linux_presets="$native_build/MarovineVerb_artefacts/Release/VST3 Presets"
presets_match_linux() {
    local count
    count=$(find "$windows_presets" -name '*.vstpreset' | wc -l)
    echo "   $count preset files"
    ((count > 0)) && diff -r "$linux_presets" "$windows_presets"
}
check "the Windows build's factory preset files equal the Linux build's" presets_match_linux

# ---- Validators ---------------------------------------------------------------------------------------
run() {
    local name=$1 step=$SECONDS status=0
    shift
    "$@" > "$logs/$name.log" 2>&1 || status=$?
    echo "== $name: exit $status after $((SECONDS - step)) s (log: $logs/$name.log)"
    return "$status"
}
vst3_validator_passes() {
    run vst3-validator wine "$validators/vst3-validator.exe" -e "$(windows_path "$bundle")" || return 1
    local result
    result=$(grep -E "Result: [0-9]+ tests passed, [0-9]+ tests failed" "$logs/vst3-validator.log" | tail -n 1 || true)
    echo "   ${result:-no result line}"
    [[ "$result" == *" tests passed, 0 tests failed"* ]]
}
check "Steinberg's validator passes on the Windows bundle" vst3_validator_passes

if [[ -f "$validators/pluginval.exe" ]]; then
    # pluginval needs Wine's desktop on the virtual display: a Wine server still running from an
    # earlier command (winepath included) keeps a desktop without one, where pluginval's scan hangs.
    # It prints no summary: exit status 0 is a pass.
    bundle_path=$(windows_path "$bundle")
    wineserver --wait
    check "pluginval.exe passes at strictness 10" run pluginval xvfb-run -a -s "-screen 0 1280x1024x24" \
        wine "$validators/pluginval.exe" --strictness-level 10 --timeout-ms 600000 --validate "$bundle_path"
    wineserver --wait
else
    echo "   pluginval.exe is not in $validators: skipped"
fi

# ---- The test suite ----------------------------------------------------------------------------------
# Each test program runs under Wine (the toolchain's emulator, which ctest puts before it), on a
# virtual display for the window's tests; like pluginval, it needs a Wine server that starts there.
# Each moves the profile's documents folder to a fresh folder of its own, in the registry, which all
# processes of the prefix share: so within a prefix they run one at a time, in prefixes made to be
# thrown away (tests/support/TemporaryHome.h). The suite is dealt out over copies of the prefix, one
# per core up to four, each with its own Wine server and display: starting a Wine process costs
# seconds of processor time, and a serial run took half an hour. The preset strip's whole save and delete flows (PresetFlowTest)
# stay on Linux: under Wine 8 every closed dialog's window lingers for seconds without a window
# manager and repaints never reach the screen, so those flows take minutes and can hang (the
# dialogs themselves are tested here, by PresetDialogTest).
# xvfb-run -a looks for a free display from the number given: shares started together look from
# numbers of their own, or two of them could take the same one.
in_suite_display() {
    (cd "$windows_tests_build" && MAROVINE_DISPOSABLE_PROFILE=1 \
        xvfb-run -a -n "${display_from:-99}" -s "-screen 0 1280x1024x24" "$@")
}
# ctest first lists each program's tests by running it under Wine; a listing that fails stops ctest
# before any test runs. Listed apart, and again where a Wine still starting up spoiled it, so that
# the run itself only runs tests, and a program that truly cannot list shows what it said.
suite_listed() {
    local attempt
    for attempt in 1 2 3; do
        wineserver --wait
        in_suite_display ctest -N > "$logs/ctest-list.log" 2>&1 || true
        if grep -qE "^Total Tests: [1-9]" "$logs/ctest-list.log" && ! grep -q "Errors while running CTest" "$logs/ctest-list.log"; then
            echo "   $(grep -E "^Total Tests:" "$logs/ctest-list.log") listed (try $attempt)"
            return 0
        fi
        echo "   listing the tests failed (try $attempt); its log ends:"
        tail -n 20 "$logs/ctest-list.log" | cut -c 1-300 | sed 's/^/   | /'
    done
    return 1
}
suite_shards=${MAROVINE_WINE_SHARDS:-$(($(nproc) < 4 ? $(nproc) : 4))}
# One share of the suite, every suite_shards-th test from the given one on, in its own prefix.
suite_share() {
    local share=$1 status=0
    WINEPREFIX="$HOME/wine-share-$share" display_from=$((100 + 10 * share)) in_suite_display ctest --timeout 600 --output-on-failure \
        --exclude-regex '^PresetFlowTest\.' -I "$share,,$suite_shards" > "$logs/ctest-$share.log" 2>&1 || status=$?
    WINEPREFIX="$HOME/wine-share-$share" wineserver --wait
    return "$status"
}
suite_passes() {
    local status=0 share pids=() log
    rm -rf "$windows_tests_build/snapshots"
    suite_listed || return 1
    wineserver --wait
    for ((share = 1; share <= suite_shards; ++share)); do
        rm -rf "$HOME/wine-share-$share"
        cp -a "$WINEPREFIX" "$HOME/wine-share-$share"
        suite_share "$share" &
        pids+=($!)
    done
    for share in "${!pids[@]}"; do
        wait "${pids[$share]}" || status=1
    done
    echo "   $suite_shards shares, each in its own Wine prefix"
    for ((share = 1; share <= suite_shards; ++share)); do
        log="$logs/ctest-$share.log"
        grep -E "tests passed|tests failed|\(Failed\)|\(Timeout\)|\(Skipped\)|Not Run|Total Test time" "$log" | sed "s/^/   [$share] /"
        echo "   log: $log"
        # A share that ended before its summary (a test program that could not be listed, say): its end.
        if ! grep -q "Total Test time" "$log"; then
            echo "   share $share ended before its summary; its log ends:"
            tail -n 30 "$log" | cut -c 1-300 | sed 's/^/   | /'
            status=1
        fi
    done
    return "$status"
}
step=$SECONDS
check "the test suite passes under Wine" suite_passes
echo "== Windows test suite: $((SECONDS - step)) s"

# The suite keeps each preset dialog as Windows draws it, for a person to look at.
dialogs_pictured() {
    local pictures=("$windows_tests_build"/snapshots/dialog-*.png)
    [[ -f "${pictures[0]}" ]] || return 1
    printf '   %s\n' "${pictures[@]}"
}
check "the suite pictured each preset dialog as Windows draws it" dialogs_pictured

# ---- Renders against Linux ----------------------------------------------------------------------------
renders="$logs/renders"
mkdir -p "$renders"
"$native_build/bin/marovine-demo-phrase" "$renders/dry.wav" > /dev/null
# sox's figures for a file, or for the difference of two (the second inverted and mixed in).
peak_dbfs() { sox "$@" -n stats 2>&1 | awk '/^Pk lev dB/ { print $4 }'; }
samples() { sox --info -s "$1"; }
renders_match() {
    local linux=$1 windows=$2 wet difference
    wet=$(peak_dbfs "$linux")
    difference=$(peak_dbfs -m -v 1 "$linux" -v -1 "$windows")
    echo "   $(basename "$linux" .wav): $(samples "$linux") / $(samples "$windows") samples, peak $wet dBFS, difference peak $difference dBFS"
    [[ "$(samples "$linux")" == "$(samples "$windows")" ]] \
        && awk -v wet="$wet" -v difference="$difference" 'BEGIN { exit !(wet > -40 && (difference == "-inf" || difference < -100)) }'
}
# The reverb's instructions: the AVX2 multiply-add where the processor has AVX2, FFTW's AVX codelets.
version=$(wine "$render" --version 2>&1 | tr -d '\r')
echo "$version" | sed 's/^/   /'
takes_the_widest_path() {
    local expected=portable
    grep -qw avx2 /proc/cpuinfo && expected=AVX2
    echo "   this processor: $expected"
    grep -q "^multiply-add: $expected\$" <<< "$version" && grep -qE '^FFT: FFTW \((avx2|avx)\)$' <<< "$version"
}
check "marovine-render.exe runs the AVX2 multiply-add and FFTW's AVX codelets" takes_the_widest_path

# A drum room driven hard at 4X oversampling, a spring without oversampling, a long hall at 2X.
for preset in "Tobren Vask - SNARE WAP" "Marovines on Springs" "Vocal Concert hall"; do
    name=${preset// /-}
    "$native_build/bin/marovine-render" --force --preset "$preset" "$renders/dry.wav" "$renders/linux-$name.wav" > /dev/null
    wine "$render" --force --preset "$preset" "$(windows_path "$renders/dry.wav")" \
        "$(windows_path "$renders/windows-$name.wav")" > "$logs/render-$name.log" 2>&1
    check "\"$preset\": the Windows render matches the Linux render within -100 dBFS" \
        renders_match "$renders/linux-$name.wav" "$renders/windows-$name.wav"
done

# Five minutes through all four spaces (Time sweeps across them), driven, at 2X and at 4X: long
# enough for every level of the convolver and FFTW's AVX code to run many times over.
sox -R -n -r 48000 -b 24 -c 2 "$renders/long.wav" synth 300 pinknoise tremolo 0.7 80 gain -10
long_render_options=(--force --set Drive=0.6 --automate Time=0:0,60:0.33,120:0.66,180:1,240:0.2)
for oversampling in 2X 4X; do
    "$native_build/bin/marovine-render" "${long_render_options[@]}" --oversampling "$oversampling" \
        "$renders/long.wav" "$renders/linux-long-$oversampling.wav" > /dev/null
    wine "$render" "${long_render_options[@]}" --oversampling "$oversampling" "$(windows_path "$renders/long.wav")" \
        "$(windows_path "$renders/windows-long-$oversampling.wav")" > "$logs/render-long-$oversampling.log" 2>&1
    check "five minutes through all four spaces at $oversampling: the Windows render matches Linux within -100 dBFS" \
        renders_match "$renders/linux-long-$oversampling.wav" "$renders/windows-long-$oversampling.wav"
done

# A user's folder and files named outside ASCII: the tool reads its arguments as Unicode.
unicode_folder="$renders/dïr ünïcödé"
mkdir -p "$unicode_folder"
cp "$renders/dry.wav" "$unicode_folder/phrase é.wav"
unicode_renders_match() {
    "$native_build/bin/marovine-impulses" "$renders/impulses" > /dev/null
    cp "$renders/impulses/4 - 480 hall st.wav" "$unicode_folder/my hall é.wav"
    "$native_build/bin/marovine-render" --force --impulse "hall=$unicode_folder/my hall é.wav" --set Time=1 \
        "$unicode_folder/phrase é.wav" "$renders/linux-unicode.wav" > /dev/null
    wine "$render" --force --impulse "hall=$(windows_path "$unicode_folder/my hall é.wav")" --set Time=1 \
        "$(windows_path "$unicode_folder/phrase é.wav")" "$(windows_path "$unicode_folder/wet ö.wav")" \
        > "$logs/render-unicode.log" 2>&1 || { sed 's/^/   /' "$logs/render-unicode.log"; return 1; }
    renders_match "$renders/linux-unicode.wav" "$unicode_folder/wet ö.wav"
}
check "marovine-render.exe reads and writes files in folders named outside ASCII" unicode_renders_match

# ---- Installer ----------------------------------------------------------------------------------------
# The installer's own script names the company and the product; the folders are Windows' standard ones.
installer_script="$windows_build/packaging/windows/installer.nsi"
company=$(sed -n 's/^!define COMPANY "\(.*\)"$/\1/p' "$installer_script")
product=$(sed -n 's/^!define PRODUCT "\(.*\)"$/\1/p' "$installer_script")
installers=("$windows_build"/package/*Setup.exe)
zips=("$windows_build"/package/*.zip)
drive_c="$WINEPREFIX/drive_c"
installed_bundle="$drive_c/Program Files/Common Files/VST3/$product.vst3"
installed_clap="$drive_c/Program Files/Common Files/CLAP/$product.clap"
program_folder="$drive_c/Program Files/$company/$product"
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$company/$product.lnk"
manual_shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$company/$product Manual.lnk"
preset_folder="$drive_c/ProgramData/VST3 Presets/$company/$product"
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$company $product"
preset_dir="$windows_presets/$company/$product"
echo "== ${installers[0]##*/} ($(du -h "${installers[0]}" | cut -f1)), ${zips[0]##*/} ($(du -h "${zips[0]}" | cut -f1))"

zip_holds_the_bundle() {
    local unpacked="$logs/zip"
    rm -rf "$unpacked"
    mkdir -p "$unpacked"
    (cd "$unpacked" && cmake -E tar xf "${zips[0]}") && diff -r "$bundle" "$unpacked/$(basename "$bundle")"
}
check "the zip holds the bundle" zip_holds_the_bundle
check "the zip holds the CLAP" cmp -s "$clap_file" "$logs/zip/$(basename "$clap_file")"

registered() { wine reg query "$uninstall_key" /v UninstallString > /dev/null 2>&1; }
unregistered() { ! registered; }
presets_installed() {
    local preset
    for preset in "$preset_dir"/*.vstpreset; do
        cmp -s "$preset" "$preset_folder/$(basename "$preset")" || return 1
    done
}
run installer wine "$(windows_path "${installers[0]}")" /S || true
check "the installer puts the bundle into Common Files\\VST3" diff -r "$bundle" "$installed_bundle"
check "the installer puts the CLAP into Common Files\\CLAP" cmp -s "$clap_file" "$installed_clap"
check "the installer puts the Standalone into Program Files" cmp -s "$standalone" "$program_folder/$product.exe"
check "the installer makes a Start menu entry" test -f "$shortcut"
check "the installer registers its uninstaller" registered
check "the installer puts the factory presets into the VST3 preset folder" presets_installed
check "the installer puts the manual beside the Standalone" diff -r "$native_build/manual" "$program_folder/Manual"
check "the installer makes a Start menu entry for the manual" test -f "$manual_shortcut"

# The uninstaller copies itself away and returns at once; its copy ends with Wine's last process.
run uninstaller wine "$(windows_path "$program_folder/Uninstall.exe")" /S || true
timeout 120 wineserver --wait || true
check "the uninstaller removes the bundle" test ! -e "$installed_bundle"
check "the uninstaller removes the CLAP" test ! -e "$installed_clap"
check "the uninstaller removes the program folder" test ! -e "$program_folder"
check "the uninstaller removes the Start menu entry" test ! -e "$shortcut"
check "the uninstaller removes the manual's Start menu entry" test ! -e "$manual_shortcut"
check "the uninstaller removes the preset folder" test ! -e "$preset_folder"
check "the uninstaller removes its registration" unregistered

wineserver --wait
echo "== Windows checks: $((SECONDS - started)) s in all"
end_checks test-windows.sh
echo "test-windows.sh: the Windows build passes its checks"
