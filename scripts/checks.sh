# Sourced by the scripts that run a list of named checks. `check WHAT COMMAND...` runs the command,
# prints "ok: WHAT" or "FAILED: WHAT" and counts a failure without stopping; `end_checks SCRIPT`
# then reports the count and exits 1 if anything failed.
failures=0

check() {
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAILED: $what" >&2
        failures=$((failures + 1))
    fi
}

end_checks() {
    if ((failures > 0)); then
        echo "$1: $failures check(s) failed" >&2
        exit 1
    fi
}
