#!/usr/bin/env python3
"""Whole-process start-up benchmark under wine64.

Each run starts, one after the other, and waits for the end of:
- a bare window program (creates one window and exits when it is shown);
- the same program initialising OLE and loading the system libraries the runtime imports (the
  baseline the runtime is compared with);
- the shipped runtime with a small project whose movie quits at its first frame;
- the shipped runtime with the same project whose movie is 64 MiB larger (the player reads it);
- the shipped runtime with the small project carrying a library file of 64 MiB (read with the
  settings at start-up, never extracted): the runtime's own cost of a large container.
The projects are packed by app_startup_bench.exe. CPU time (user + system) and peak memory are
those of the whole process, read when it ends (scripts/wine_process.py). Prints medians, the
ratios against the OLE baseline and the 64 MiB project's extra cost as MB/s; asserts nothing
about speed.
  scripts/bench.sh, or: ctest --preset win64-bench -R app_startup_bench -V
"""

import argparse
import shutil
import sys
import tempfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "scripts"))
import wine_process  # noqa: E402


def ratio(a, b):
    return a / b if b > 0 else float("nan")


def main():
    wine_process.ensure_display()
    parser = argparse.ArgumentParser()
    parser.add_argument("--prefix", required=True, help="the Wine prefix")
    parser.add_argument("--bench", required=True, help="app_startup_bench.exe (packs the projects)")
    parser.add_argument("--bare", required=True, help="app_bare_window.exe")
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    wine = wine_process.Wine(args.prefix)
    work = Path(tempfile.mkdtemp(prefix="vzstartup"))
    try:
        packed = wine.run(args.bench, wine_process.windows_path(work), capture=True)
        if packed.returncode != 0:
            print(packed.stdout, end="")
            print("app_startup_bench.exe could not pack the projects")
            return 2
        sizes = dict(line.split() for line in packed.stdout.split("\n") if line.strip())
        runtime_size, small_size = int(sizes["runtime"]), int(sizes["small"])

        programs = [
            ("bare window program", [args.bare]),
            ("bare window program with OLE and the runtime's libraries", [args.bare, "ole"]),
            ("runtime, small project", [work / "small.exe"]),
            ("runtime, movie of 64 MiB more", [work / "large.exe"]),
            ("runtime, library file of 64 MiB", [work / "library.exe"]),
        ]
        # The player's transcript is off: the stand-in writes none when the variable is empty.
        env = {"VZ_PLAYER_TRANSCRIPT": ""}
        wine.keep_server()
        for command in programs:  # one unmeasured start each: the file cache is warm for all
            wine.measure(*command[1], env=env)
        samples = {name: [] for name, _ in programs}
        for _ in range(args.runs):
            for name, command in programs:
                samples[name].append(wine.measure(*command, env=env))
    finally:
        shutil.rmtree(work, ignore_errors=True)

    def pick(name, field):
        return wine_process.median([getattr(s, field) for s in samples[name]])

    failed = [name for name, runs in samples.items() if any(s.exit_code != 0 for s in runs)]
    print(f"start-up, whole process, median of {args.runs} runs (shipped runtime, transcript off)")
    print(f"  {'':58} {'wall ms':>9} {'CPU ms':>9} {'peak MiB':>10}")
    for name, _ in programs:
        print(f"  {name:58} {pick(name, 'wall_ms'):9.1f} {pick(name, 'cpu_ms'):9.1f} "
              f"{pick(name, 'peak_mib'):10.1f}")
    base, small = programs[1][0], programs[2][0]
    project_mib = (small_size - runtime_size) / (1024 * 1024)
    print(f"small project: CPU time ratio {ratio(pick(small, 'cpu_ms'), pick(base, 'cpu_ms')):.2f} "
          f"(target <= 1.3), wall time ratio {ratio(pick(small, 'wall_ms'), pick(base, 'wall_ms')):.2f} "
          "against the OLE baseline")
    print(f"small project: peak memory ratio {ratio(pick(small, 'peak_mib'), pick(base, 'peak_mib')):.2f} "
          "against the OLE baseline; (peak - project size) / baseline ratio "
          f"{ratio(pick(small, 'peak_mib') - project_mib, pick(base, 'peak_mib')):.2f} (target <= 1.5)")
    for name, key in ((programs[3][0], "large"), (programs[4][0], "library")):
        extra_mib = (int(sizes[key]) - small_size) / (1024 * 1024)
        extra_cpu = pick(name, "cpu_ms") - pick(small, "cpu_ms")
        extra_wall = pick(name, "wall_ms") - pick(small, "wall_ms")
        extra_peak = pick(name, "peak_mib") - pick(small, "peak_mib")
        print(f"{name[len('runtime, '):]}: {extra_mib:.1f} MiB more, CPU {extra_cpu:+.1f} ms "
              f"({extra_mib * 1048.576 / extra_cpu if extra_cpu > 0 else 0:.0f} MB/s), wall {extra_wall:+.1f} ms "
              f"({extra_mib * 1048.576 / extra_wall if extra_wall > 0 else 0:.0f} MB/s), peak {extra_peak:+.1f} MiB "
              f"({ratio(extra_peak, extra_mib):.2f} x the extra size); (peak - project size) / baseline "
              f"ratio {ratio(pick(name, 'peak_mib') - project_mib - extra_mib, pick(base, 'peak_mib')):.2f}")
    if failed:
        print("did not end with exit code 0: " + ", ".join(failed))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
