# Sourced by the scripts that build or run the plug-in. Building runs the plug-in once (the LV2
# manifest generator instantiates it), and the plug-in writes its impulse responses into the user's
# documents; so HOME moves to a new temporary folder, removed when the script exits, and the real
# one stays untouched. The compiler cache stays where it was.
if command -v ccache >/dev/null; then
    export CCACHE_DIR="${CCACHE_DIR:-$(ccache --get-config cache_dir)}"
fi
temporary_home=$(mktemp -d)
trap 'rm -rf "$temporary_home"' EXIT
export HOME="$temporary_home"
