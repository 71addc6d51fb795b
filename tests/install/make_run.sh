#!/bin/sh
# `make run` builds the window and what it reads beside it, not the tests: each build its dry run
# shows names its targets, and what those targets need builds nothing of the tests or the
# benchmark. Usage: make_run.sh SOURCE_DIR BUILD_DIR
set -eu
source_dir=$1
build_dir=$2

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Nothing is installed, configured or built: make only shows the commands.
commands=$(make -n --no-print-directory -C "$source_dir" run BUILD="$build_dir")
builds=$(printf '%s\n' "$commands" | grep -E '^cmake --build ' || true)
[ -n "$builds" ] || fail "make run builds nothing:
$commands"
targets=""
while read -r line; do
    case $line in
    *" --target "*) targets="$targets ${line#* --target }" ;;
    *) fail "make run builds everything: $line" ;;
    esac
done <<END
$builds
END

needed=$(ninja -C "$build_dir" -t commands $targets)
printf '%s\n' "$needed" | grep -q -- '-o stage/quillory ' || fail "make run does not build the window"
offending=$(printf '%s\n' "$needed" | grep -E '(^|[ /])(tests|bench)/' | cut -c1-200 | head -3 || true)
[ -z "$offending" ] || fail "make run builds tests or the benchmark:
$offending"
echo "make run builds:$targets"
