# Sourced by the scripts that fetch Debian's source packages. private_source_lists FOLDER fills
# FOLDER with a private copy of the machine's apt sources, turned into deb-src entries, and sets the
# array apt_options, with which apt-get and apt-cache read that copy and keep their lists in FOLDER:
# the system's apt setup is left as it is.
private_source_lists() {
    local apt=$1 file
    mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
    : > "$apt/sources.list"
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [[ -f "$file" ]] && sed -n 's/^deb[[:space:]]/deb-src /p' "$file" >> "$apt/sources.list"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -f "$file" ]] && sed 's/^Types:.*/Types: deb-src/' "$file" > "$apt/sources.list.d/$(basename "$file")"
    done
    apt_options=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/sources.list.d"
                 -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o "APT::Sandbox::User=$(id -un)")
}
