#!/bin/sh
# `hazardrun prefs` against stores it cannot write: a change that was not saved exits non-zero,
# and a store under a file-size limit still shows its values and is never moved aside.
# Usage: prefs_unsaved_test.sh HAZARDRUN
set -u
game="$1"
dir=$(mktemp -d "${TMPDIR:-/tmp}/hr-prefs-XXXXXX")
trap 'chmod -R u+rwx "$dir"; rm -rf "$dir"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The data folder cannot be created: a file is where its parent should be.
echo "a file, not a folder" > "$dir/blocker"
if "$game" --data-dir "$dir/blocker/data" prefs set TotalCash int 500 2>"$dir/err"; then
    fail "prefs set reported success though the data folder cannot be created"
fi
grep -q "not saved" "$dir/err" || fail "no 'not saved' message: $(cat "$dir/err")"

# A healthy store under a file-size limit (as on a full disk).
"$game" --data-dir "$dir/data" prefs set TotalCash int 10000 || fail "prefs set on a fresh folder"
(
    ulimit -f 0  # the game ignores SIGXFSZ: the write fails (status 1) rather than the process dying (153)
    # A ThreadSanitizer build writes a scratch file to $TMPDIR before main, where the limit would
    # kill it before the game can ignore the signal; pointed at a folder that is not there, the
    # sanitizer goes without the file. The game itself never uses TMPDIR.
    TMPDIR="$dir/no-such-folder"
    export TMPDIR
    "$game" --data-dir "$dir/data" prefs set TotalCash int 1 2>/dev/null
    status=$?
    if [ "$status" != 1 ]; then
        echo "FAIL: prefs set under a file-size limit of 0 exited $status, not 1"
        exit 1
    fi
    out=$("$game" --data-dir "$dir/data" prefs get TotalCash)
    [ "$out" = "int 10000" ] || { echo "FAIL: under the limit prefs get shows '$out'"; exit 1; }
) || failed=1
out=$("$game" --data-dir "$dir/data" prefs get TotalCash)
[ "$out" = "int 10000" ] || fail "after the limit prefs get shows '$out'"
if ls "$dir/data" | grep -q corrupt; then fail "a healthy store was moved aside: $(ls "$dir/data")"; fi

[ "$failed" = 0 ] && echo "prefs tool: unsaved changes fail, unwritable stores stay"
exit "$failed"
