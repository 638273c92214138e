#!/usr/bin/env python3
"""Engine mode against the stand-in player, under wine64, in the same run.

- Script calls: each packed project's movie makes 1000 calls in a row of the benchmark clock's
  `mark` (engine_bench/bench_clock_plugin.cpp), which notes the performance counter at each, so
  an interval between two marks is one whole call from the movie through the runtime and back.
  The Haxe movie is played by the engine, the scripted one by the stand-in. The first 50
  intervals of each run are left out (warm-up); p50 and p99 are medians over the rounds.
- Start-up to the first frame: the whole process, from its start to its end, of a project whose
  movie makes the handshake at its first frame and ends (wall time, median of the runs;
  tests/app/startup_bench.py's method). Warm: the engine is already running (this script starts
  it). Cold: nothing listens at the address, so the control starts the engine itself; this
  script ends that engine after each run (the start command writes its process id).
Prints ratios against the stand-in; asserts nothing about speed.
  scripts/bench.sh, or: ctest --preset win64-bench -R app_engine_bench -V
"""

import argparse
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[3] / "scripts"))
import wine_process  # noqa: E402

WARM_UP = 50  # intervals left out at the start of each run
ENGINE_LISTEN_S = 60


def free_address():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return f"127.0.0.1:{s.getsockname()[1]}"


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))] if ordered else float("nan")


def ratio(a, b):
    return a / b if b > 0 else float("nan")


class Engine:
    """An engine process of this script's own, listening on a free loopback port."""

    def __init__(self, start, work):
        self.address = free_address()
        self.log = Path(work) / "engine.log"
        with open(self.log, "w") as out:
            self.process = subprocess.Popen([start, "--listen", self.address], stdout=out,
                                            stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        deadline = time.monotonic() + ENGINE_LISTEN_S
        while "listening on" not in self.log.read_text(errors="replace"):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise SystemExit("the engine did not listen:\n" + self.log.read_text(errors="replace"))
            time.sleep(0.1)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def end_engine(pid_file):
    """Ends the engine a control started (its start command wrote the id), waiting 10 s at most."""
    try:
        pid = int(Path(pid_file).read_text().strip())
    except (OSError, ValueError):
        return False
    Path(pid_file).unlink()
    for sig, wait_s in ((signal.SIGTERM, 10), (signal.SIGKILL, 5)):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            return True
        deadline = time.monotonic() + wait_s
        while time.monotonic() < deadline:
            try:
                os.kill(pid, 0)
            except ProcessLookupError:
                return True
            time.sleep(0.05)
    return False


def main():
    wine_process.ensure_display()
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True, help="the Wine prefix")
    parser.add_argument("--template", required=True, help="the template the prefix is copied from")
    parser.add_argument("--engine-start", required=True, help="tools/ruffle-engine/start")
    for name in ("calls-standin", "calls-engine", "start-standin", "start-engine"):
        parser.add_argument(f"--{name}", required=True, help="a packed project")
    parser.add_argument("--rounds", type=int, default=3, help="runs of each call project")
    parser.add_argument("--runs", type=int, default=7, help="start-ups of each kind")
    args = parser.parse_args()

    # The prefix is made as the tests make it (a copy of the template) when it is missing.
    subprocess.run([str(wine_process.ROOT / "scripts" / "wine-run"), "--prefix", args.prefix, "--template",
                    args.template, "--unmanaged-windows", "--setup-only"], check=True)
    wine = wine_process.Wine(args.prefix)
    wine.keep_server()
    work = Path(tempfile.mkdtemp(prefix="vzenginebench"))
    failures = []
    engine = Engine(args.engine_start, work)
    try:
        off = {"VZ_PLAYER_TRANSCRIPT": ""}
        warm = dict(off, VZ_PLAYER_ENGINE="ruffle", VZ_PLAYER_ENGINE_ADDRESS=engine.address)
        clock = work / "intervals.txt"

        # Script calls, the two routes alternating.
        calls = {"stand-in": [], "engine": []}
        for _ in range(args.rounds):
            for route, exe, env in (("stand-in", args.calls_standin, off), ("engine", args.calls_engine, warm)):
                clock.unlink(missing_ok=True)
                sample = wine.measure(exe, env=dict(env, VZ_BENCH_CLOCK_FILE=wine_process.windows_path(clock)))
                intervals = [float(v) for v in clock.read_text().split()] if clock.exists() else []
                if sample.exit_code != 0 or len(intervals) <= WARM_UP:
                    failures.append(f"{route} call run (exit code {sample.exit_code}, {len(intervals)} intervals)")
                    continue
                calls[route].append(intervals[WARM_UP:])

        # Start-up: one unmeasured run of each, then the two alternating; warm first.
        starts = {"stand-in": [], "engine, warm": [], "engine, cold": []}

        def record(kind, sample):
            if sample.exit_code == 0:
                starts[kind].append(sample.wall_ms)
            else:
                failures.append(f"{kind} start-up (exit code {sample.exit_code})")

        for exe, env in ((args.start_standin, off), (args.start_engine, warm)):
            wine.measure(exe, env=env)
        for _ in range(args.runs):
            for kind, exe, env in (("stand-in", args.start_standin, off), ("engine, warm", args.start_engine, warm)):
                record(kind, wine.measure(exe, env=env))
        engine.stop()

        # Cold: a fresh address each run, the control starts the engine through a command that
        # notes the engine's process id, and the engine is ended after the run.
        pid_file = work / "engine.pid"
        command = work / "start-engine"
        command.write_text(f'#!/bin/sh\necho $$ > "{pid_file}"\nexec "{args.engine_start}" "$@"\n')
        command.chmod(0o755)
        for _ in range(args.runs):
            cold = dict(off, VZ_PLAYER_ENGINE="ruffle", VZ_PLAYER_ENGINE_ADDRESS=free_address(),
                        VZ_PLAYER_ENGINE_COMMAND=str(command))
            sample = wine.measure(args.start_engine, env=cold)
            if not end_engine(pid_file):
                failures.append("cold start-up: the engine the control started could not be ended")
            record("engine, cold", sample)
    finally:
        engine.stop()
        for leftover in work.iterdir():
            leftover.unlink()
        work.rmdir()

    def figure(route, fraction):
        return wine_process.median([percentile(run, fraction) for run in calls[route]])

    print(f"script call, movie -> runtime -> movie, medians of {args.rounds} runs of 1000 calls "
          f"(first {WARM_UP} left out), transcript off:")
    for route in calls:
        runs = calls[route]
        mean = wine_process.median([sum(r) / len(r) for r in runs]) if runs else float("nan")
        print(f"  {route:9} p50 {figure(route, 0.5):9.1f} us  p99 {figure(route, 0.99):9.1f} us  "
              f"mean {mean:9.1f} us  ({len(runs)} runs)")
    for name, fraction in (("p50", 0.5), ("p99", 0.99)):
        print(f"script call {name}: ratio (engine / stand-in) "
              f"{ratio(figure('engine', fraction), figure('stand-in', fraction)):.1f}")
    print(f"start-up to the first frame, whole process, wall time, median of {args.runs} runs:")
    for kind, values in starts.items():
        print(f"  {kind:13} {wine_process.median(values):8.0f} ms  ({len(values)} runs)")
    base = wine_process.median(starts["stand-in"])
    for kind in ("engine, warm", "engine, cold"):
        median = wine_process.median(starts[kind])
        print(f"start-up, {kind}: ratio (engine / stand-in) {ratio(median, base):.2f} ({median - base:+.0f} ms)")
    if failures:
        print("failed: " + "; ".join(str(f) for f in failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
