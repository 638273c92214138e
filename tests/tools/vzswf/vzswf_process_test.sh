#!/bin/sh
# Runs the real vzswf executable: exit codes, one-line errors, valid JSON from info, and UTF-8
# file names and labels passing through the command line (the Windows entry point converts them).
#   vzswf_process_test.sh [RUNNER...] VZSWF
# RUNNER is the emulator for Windows builds (wine-run), nothing for native ones.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail() {
    echo "FAIL: $*"
    exit 1
}

printf 'call "pelk.hasEI"\n' > script.txt

# Catches a failing write or info, or a Windows entry point that mangles non-ASCII arguments.
"$@" -o "é.swf" --label "0:été" --compress --script script.txt --binary-id 3 || fail "write exited $?"
[ -f "é.swf" ] || fail "output with a UTF-8 name is missing"
"$@" info "é.swf" > info.json || fail "info exited $?"
grep -q '"name": "été"' info.json || fail "label not printed as UTF-8: $(cat info.json)"
grep -q '"id": 3, "length": 18' info.json || fail "script not embedded: $(cat info.json)"
if command -v python3 > /dev/null; then
    python3 -m json.tool info.json > /dev/null || fail "info printed invalid JSON"
fi

# Catches bad arguments not giving exit code 2 with a single line, or leaving a file behind.
"$@" -o bad.swf --fps 0 2> err.txt
code=$?
[ "$code" -eq 2 ] || fail "bad argument exited $code"
# Under an emulator the program's standard error passes through an asynchronous filter and can
# arrive late or carry the emulator's own lines; the in-process tests check the message there.
if [ "$#" -eq 1 ]; then
    [ "$(wc -l < err.txt)" -eq 1 ] || fail "error is not one line: $(cat err.txt)"
    grep -q '^vzswf: ' err.txt || fail "error does not start with 'vzswf: ': $(cat err.txt)"
fi
[ ! -e bad.swf ] || fail "bad arguments left an output file"

# Catches info on something that is not a movie succeeding.
"$@" info script.txt > /dev/null 2>&1
code=$?
[ "$code" -eq 1 ] || fail "info on a text file exited $code"

leftovers=$(ls | grep -c '\.tmp')
[ "$leftovers" -eq 0 ] || fail "temporary files left: $(ls)"
echo "vzswf process test passed"
