#!/bin/sh
# The first test of a Windows tree: its programs really run under Wine. A Wine that cannot run
# them (wine64 alone and a 32-bit program; a prefix made before wine32 was installed) starts the
# program, prints nothing and reports exit code 0, and every test of the tree would then pass
# without having run. Every other test of the tree waits for this one and is not run when it
# fails.
#   windows_programs_run_test.sh PROBE ARCH BITS RUNNER...
probe="$1"
arch="$2"
bits="$3"
shift 3
fail() {
    echo "FAIL: $*"
    echo "Programs of this tree do not run under Wine. For the i686 tree Wine needs Debian's"
    echo "wine32:i386 (scripts/deps.sh installs it); a prefix made before it was installed cannot"
    echo "run 32-bit programs and is made anew by scripts/wine-run."
    exit 1
}

out=$("$@" "$probe" "argument one" 2>&1)
code=$?
expected="windows probe: $arch, $bits-bit pointers, argument one"
[ "$code" -eq 0 ] || fail "the probe exited $code: $out"
case "$out" in
*"$expected"*) ;;
*) fail "expected '$expected', the probe printed '$out'" ;;
esac

# Catches a runner that reports 0 whatever the program's exit code.
"$@" "$probe" --exit 37 >/dev/null 2>&1
code=$?
[ "$code" -eq 37 ] || fail "the probe's exit code 37 arrived as $code"
echo "$expected: runs, and its exit code arrives"
