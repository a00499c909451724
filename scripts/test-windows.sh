#!/usr/bin/env bash
# Builds the Windows VST3, Standalone, render tool and installer (scripts/build-windows.sh) and checks
# them under Wine, as CI does after the Linux checks:
#   - the binaries import only DLLs that Windows itself provides;
#   - Steinberg's VST3 validator for Windows (extensive) passes on the bundle, and pluginval for
#     Windows at strictness 10 when ../shared/tools/ has it;
#   - marovine-render.exe renders the demo phrase through three factory presets, each render
#     within -100 dBFS of the Linux marovine-render's (the native build in build/ must exist:
#     scripts/test.sh builds it);
#   - the installer, run silently, puts every file where Windows hosts and users look and registers
#     its uninstaller, which, run silently too, takes them all away again.
# Wine runs in a new prefix under a temporary HOME. Usage: scripts/test-windows.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
native_build=${MAROVINE_BUILD_DIR:-$root/build}
windows_build=${MAROVINE_WINDOWS_BUILD_DIR:-$root/build-windows}
validators=${MAROVINE_VALIDATORS:-$root/../shared/tools}
started=$SECONDS

for tool in marovine-render marovine-demo-phrase; do
    if [[ ! -x "$native_build/bin/$tool" ]]; then
        echo "test-windows.sh: $native_build/bin/$tool is missing; build first (scripts/build.sh)" >&2
        exit 1
    fi
done
if [[ ! -f "$validators/vst3-validator.exe" ]]; then
    echo "test-windows.sh: $validators/vst3-validator.exe is missing (it comes with ../shared/tools/)" >&2
    exit 1
fi

# The factory presets' files are the same on every system: the installer takes the native build's.
native_presets=$(find "$native_build/MarovineVerb_artefacts/Release/VST3 Presets" -name '*.vstpreset' -print -quit)
if [[ -z "$native_presets" ]]; then
    echo "test-windows.sh: the native build has no VST3 preset files; build first (scripts/build.sh)" >&2
    exit 1
fi
"$root/scripts/build-windows.sh" "-DMAROVINE_VST3_PRESET_DIR=$(dirname "$native_presets")"
echo "== Windows build: $((SECONDS - started)) s"

source "$root/scripts/temporary-home.sh"
export WINEPREFIX="$HOME/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
logs="$windows_build/checks"
rm -rf "$logs"
mkdir -p "$logs"
wineboot --init > "$logs/wineboot.log" 2>&1
wineserver --wait

artefacts="$windows_build/MarovineVerb_artefacts/Release"
bundles=("$artefacts"/VST3/*.vst3)
standalones=("$artefacts"/Standalone/*.exe)
bundle=${bundles[0]}
standalone=${standalones[0]}
render="$windows_build/bin/marovine-render.exe"
plugin_library=("$bundle"/Contents/x86_64-win/*.vst3)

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
for binary in "${plugin_library[0]}" "$standalone" "$render"; do
    check "$(basename "$binary") imports only Windows system DLLs" imports_only_system_dlls "$binary"
done
echo "   bundle: $(du -sh "$bundle" | cut -f1)"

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
# A drum room driven hard at 4X oversampling, a spring without oversampling, a long hall at 2X.
for preset in "Tobren Vask - SNARE WAP" "Marovines on Springs" "Vocal Concert hall"; do
    name=${preset// /-}
    "$native_build/bin/marovine-render" --force --preset "$preset" "$renders/dry.wav" "$renders/linux-$name.wav" > /dev/null
    wine "$render" --force --preset "$preset" "$(windows_path "$renders/dry.wav")" \
        "$(windows_path "$renders/windows-$name.wav")" > "$logs/render-$name.log" 2>&1
    check "\"$preset\": the Windows render matches the Linux render within -100 dBFS" \
        renders_match "$renders/linux-$name.wav" "$renders/windows-$name.wav"
done

# ---- Installer ----------------------------------------------------------------------------------------
# The installer's own script names the company and the product; the folders are Windows' standard ones.
installer_script="$windows_build/packaging/windows/installer.nsi"
company=$(sed -n 's/^!define COMPANY "\(.*\)"$/\1/p' "$installer_script")
product=$(sed -n 's/^!define PRODUCT "\(.*\)"$/\1/p' "$installer_script")
installers=("$windows_build"/package/*Setup.exe)
zips=("$windows_build"/package/*.zip)
drive_c="$WINEPREFIX/drive_c"
installed_bundle="$drive_c/Program Files/Common Files/VST3/$product.vst3"
program_folder="$drive_c/Program Files/$company/$product"
shortcut="$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/$company/$product.lnk"
preset_folder="$drive_c/ProgramData/VST3 Presets/$company/$product"
uninstall_key="HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\$company $product"
preset_dir=$(sed -n 's/^MAROVINE_VST3_PRESET_DIR:PATH=//p' "$windows_build/CMakeCache.txt")
echo "== ${installers[0]##*/} ($(du -h "${installers[0]}" | cut -f1)), ${zips[0]##*/} ($(du -h "${zips[0]}" | cut -f1))"

zip_holds_the_bundle() {
    local unpacked="$logs/zip"
    rm -rf "$unpacked"
    mkdir -p "$unpacked"
    (cd "$unpacked" && cmake -E tar xf "${zips[0]}") && diff -r "$bundle" "$unpacked/$(basename "$bundle")"
}
check "the zip holds the bundle" zip_holds_the_bundle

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
check "the installer puts the Standalone into Program Files" cmp -s "$standalone" "$program_folder/$product.exe"
check "the installer makes a Start menu entry" test -f "$shortcut"
check "the installer registers its uninstaller" registered
check "the installer puts the factory presets into the VST3 preset folder" presets_installed

# The uninstaller copies itself away and returns at once; its copy ends with Wine's last process.
run uninstaller wine "$(windows_path "$program_folder/Uninstall.exe")" /S || true
timeout 120 wineserver --wait || true
check "the uninstaller removes the bundle" test ! -e "$installed_bundle"
check "the uninstaller removes the program folder" test ! -e "$program_folder"
check "the uninstaller removes the Start menu entry" test ! -e "$shortcut"
check "the uninstaller removes the preset folder" test ! -e "$preset_folder"
check "the uninstaller removes its registration" unregistered

wineserver --wait
echo "== Windows checks: $((SECONDS - started)) s in all"
end_checks test-windows.sh
echo "test-windows.sh: the Windows build passes its checks"
