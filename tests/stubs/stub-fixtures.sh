# Fixture lookup shared by the stand-in Xcode tools (sourced, not run).
# TSN_XCRUN_FIXTURES holds fixture folders separated by ":"; for each file the first
# folder that holds it wins.

fixture() {
    old_ifs=$IFS
    IFS=:
    for dir in $TSN_XCRUN_FIXTURES; do
        if [ -e "$dir/$1" ]; then
            IFS=$old_ifs
            printf '%s\n' "$dir/$1"
            return 0
        fi
    done
    IFS=$old_ifs
    return 1
}

# Standard error and exit status of a call that the fixtures override; returns when not.
# With a fixture "<call>.hang" the call never answers (tests/stubs/stubborn).
overridden() {
    if fixture "$1.hang" >/dev/null; then exec "${0%/*}/stubborn"; fi
    if file=$(fixture "$1.err"); then cat "$file" >&2; fi
    if file=$(fixture "$1.exit"); then exit "$(cat "$file")"; fi
}
