#!/bin/sh
# Runs the real vzpack executable: packs the demo project, inspects it (valid JSON, exit 0), and
# checks the exit codes and one-line messages of a file without a container and a bad project;
# the starter project's movie is the one its source compiles to.
#   cli_smoke.sh VZPACK SOURCE_DIR WORK_DIR AS2C DEMO_PROJECT_DIR
set -eu
vzpack="$1"
src="$2"
work="$3"
as2c="$4"
demo="$5"
rm -rf "$work"
mkdir -p "$work"
printf 'MZ stand-in runtime\n' >"$work/runtime.exe"

"$vzpack" build "$demo/project.toml" -o "$work/demo.exe" --runtime "$work/runtime.exe" >"$work/build.out"
"$vzpack" inspect "$work/demo.exe" >"$work/inspect.json"
python3 - "$work/inspect.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
assert d["title"] == "VerudevIZ demo", d["title"]
assert [f["movie"]["swfVersion"] for f in d["forms"]] == [10, 8], d["forms"]
assert d["globalVariables"]["greeting"] == "Hello from the demo project"
assert d["secureVariables"]["apiKey"] == "<hidden>", d["secureVariables"]
assert d["splashImage"]["unpacks"] and d["trayIconImage"]["unpacks"]
PY
"$vzpack" inspect --show-secrets "$work/demo.exe" >"$work/inspect-secrets.json"
python3 - "$work/inspect-secrets.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
assert d["secureVariables"]["apiKey"] == "demo-key-0001", d["secureVariables"]
PY

set +e
"$vzpack" inspect "$work/runtime.exe" >"$work/none.out" 2>"$work/none.err"
code=$?
set -e
[ "$code" -eq 1 ] || { echo "inspect of a plain file: exit $code, expected 1"; exit 1; }
[ "$(wc -l <"$work/none.err")" -eq 1 ] || { echo "expected one line on stderr"; cat "$work/none.err"; exit 1; }
grep -q "byte offset" "$work/none.err"

printf '[[form]]\nmovie = "missing.swf"\n' >"$work/bad.toml"
set +e
"$vzpack" build "$work/bad.toml" -o "$work/bad.exe" --runtime "$work/runtime.exe" 2>"$work/bad.err"
code=$?
set -e
[ "$code" -eq 2 ] || { echo "bad project: exit $code, expected 2"; exit 1; }
grep -q "bad.toml:2: form\[1\].movie: file 'missing.swf' not found" "$work/bad.err"
[ ! -e "$work/bad.exe" ] || { echo "bad project left an output file"; exit 1; }
"$vzpack" new "$work/starter" >"$work/new.out"
"$as2c" "$work/starter/main.as" --swf "$work/starter-compiled.swf"
cmp "$work/starter/main.swf" "$work/starter-compiled.swf" || { echo "the starter movie is not its main.as compiled"; exit 1; }
grep -q '^title = "starter"$' "$work/starter/project.toml" || { echo "the starter project is not named after its folder"; exit 1; }
echo "vzpack cli smoke: ok"
