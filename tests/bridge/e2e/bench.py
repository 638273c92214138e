#!/usr/bin/env python3
"""End-to-end script call benchmark under wine64.

Runs bridge_e2e_bench.exe (the bare SendMessage baseline and the transcript-on measure), then
takes the transcript-off measure: the CPU time of a runtime process making 30,000 calls less that
of one making none, per call, median of five pairs. The CPU times are those of the whole
processes, read when they end (scripts/wine_process.py). Prints ratios; asserts nothing about
speed.
  scripts/bench.sh, or: ctest --preset win64-bench -R bridge_e2e_bench -V
"""

import argparse
import os
import re
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "scripts"))
import wine_process  # noqa: E402

CALLS_WITHOUT_TRANSCRIPT = 30000  # the calls of bridge_bench_calls (tests/bridge/CMakeLists.txt)


def packed_app(name):
    """The Unix path of a packed test project, from the Windows path CTest hands the tests."""
    value = os.environ.get(f"VZ_PACKED_APP_{name}", "")
    return value[2:] if value[:2].upper() == "Z:" else value


def main():
    wine_process.ensure_display()
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True, help="the Wine prefix")
    parser.add_argument("--bench", required=True, help="bridge_e2e_bench.exe")
    args = parser.parse_args()
    wine = wine_process.Wine(args.prefix)
    wine.keep_server()

    result = wine.run(args.bench, capture=True)
    print(result.stdout, end="")
    match = re.search(r"bare SendMessage round trip: +([0-9.]+) per second", result.stdout)
    send_rate = float(match.group(1)) if match else 0.0

    calls, idle = packed_app("bridge_bench_calls"), packed_app("bridge_bench_idle")
    if not calls or not idle:
        print("VZ_PACKED_APP_bridge_bench_calls and _idle name the packed projects")
        return 2
    env = {"VZ_PLAYER_TRANSCRIPT": ""}  # the stand-in writes no transcript
    wine.measure(idle, env=env)  # unmeasured: the file cache is warm for both
    per_call_us = []
    for _ in range(5):
        busy, quiet = wine.measure(calls, env=env), wine.measure(idle, env=env)
        if busy.exit_code == 0 and quiet.exit_code == 0:
            per_call_us.append((busy.cpu_ms - quiet.cpu_ms) * 1000.0 / CALLS_WITHOUT_TRANSCRIPT)
    cost = wine_process.median(per_call_us)
    if per_call_us and send_rate > 0:
        print(f"transcript off: {cost:.2f} us CPU per call, ratio (call time / SendMessage time): "
              f"{cost * send_rate / 1e6:.1f} (target <= 20)")
    else:
        print("transcript off: no measure (a run did not end with exit code 0)")
    return 0 if result.returncode == 0 and per_call_us and send_rate > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
