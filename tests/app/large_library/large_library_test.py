#!/usr/bin/python3
"""A project whose library file is 1.5 GB, packed onto the shipped runtime and run under Wine: the
movie extracts the file with pelk.Application.Library.extractToFile, and the copy on disk must be
the file, byte for byte.

The runtime holds the file in memory, so a 32-bit runtime that is not large-address-aware (2 GB of
address space, less what the runtime itself and its libraries take) cannot: it fails at start-up
or leaves no copy. Large-address-aware, it may use 4 GB on 64-bit Windows. The test writes about
three times the file's size to disk and removes it all at the end; label "large", outside the
default run (scripts/large-tests.sh).

usage: large_library_test.py --vzpack P --vzswf P --runtime EXE --wine-run SCRIPT --prefix DIR
                             --work DIR [--mib N]
"""
import argparse
import json
import os
import pathlib
import random
import shutil
import struct
import subprocess
import sys
import time

BLOCK = 1 << 20


def block(base, index):
    """Block `index` of the file: a fixed random MiB whose first 16 bytes are its index, so a
    block that is lost, repeated or moved is seen."""
    return struct.pack("<QQ", index, index ^ 0xFFFFFFFFFFFFFFFF) + base[16:]


def windows_path(path):
    return "Z:" + str(path).replace("/", "\\")


def main():
    parser = argparse.ArgumentParser()
    for option in ("vzpack", "vzswf", "runtime", "wine-run", "prefix", "work"):
        parser.add_argument("--" + option, required=True)
    parser.add_argument("--mib", type=int, default=1536)
    args = parser.parse_args()
    work = pathlib.Path(args.work)
    shutil.rmtree(work, ignore_errors=True)
    project = work / "project"
    project.mkdir(parents=True)
    size = args.mib * BLOCK
    free = shutil.disk_usage(work).free
    if free < 3 * size + (256 << 20):
        print(f"FAIL: {free >> 20} MiB free in {work}; the test needs {(3 * size >> 20) + 256}")
        return 1
    failures = []
    try:
        started = time.monotonic()
        base = random.Random(1536).randbytes(BLOCK)
        with open(project / "big.bin", "wb") as out:
            for i in range(args.mib):
                out.write(block(base, i))
        extracted = work / "extracted.bin"
        (project / "script.txt").write_text(
            "function PELKAS3EVENTCALLBACK <string></string>\n"
            "pelk >ready pelk.flash9ready 000000\n"
            f"pelk >r pelk.Application.Library.extractToFile 000000 big.bin {windows_path(extracted)}\n"
            "trace extracted\n"
            "quit 7\n")
        subprocess.run([args.vzswf, "-o", str(project / "main.swf"), "--version", "9", "--size", "200x150",
                        "--script", str(project / "script.txt")], check=True, capture_output=True)
        (project / "project.toml").write_text(
            'title = "Large library file"\n'
            "[library]\n"
            '"big.bin" = "big.bin"\n'
            "[[form]]\n"
            'movie = "main.swf"\n'
            "width = 200\n"
            "height = 150\n", encoding="utf-8")
        packed = work / "large.exe"
        result = subprocess.run([args.vzpack, "build", str(project / "project.toml"), "-o", str(packed),
                                 "--runtime", args.runtime], capture_output=True, text=True)
        if result.returncode != 0:
            print(f"FAIL: vzpack: {result.stderr.strip()}")
            return 1
        (project / "big.bin").unlink()  # the disk holds the packed file and the copy only
        print(f"packed {args.mib} MiB in {time.monotonic() - started:.1f} s", flush=True)

        started = time.monotonic()
        transcript = work / "transcript.jsonl"
        env = dict(os.environ, VZ_PLAYER_TRANSCRIPT=windows_path(transcript))
        try:
            run = subprocess.run([args.wine_run, "--prefix", args.prefix, str(packed)], cwd=work, env=env,
                                 capture_output=True, text=True, errors="replace", timeout=600)
            code = run.returncode
        except subprocess.TimeoutExpired:
            code = None
        print(f"the application ran {time.monotonic() - started:.1f} s, exit code {code}", flush=True)
        if code != 7:
            failures.append(f"the application's exit code is {code}, not the movie's 7 (it did not start, or "
                            f"the extraction ended it)")
        events = []
        if transcript.exists():
            for line in transcript.read_text(encoding="utf-8", errors="replace").splitlines():
                try:
                    events.append(json.loads(line))
                except json.JSONDecodeError:
                    pass
        if not any(e.get("ev") == "trace" and e.get("text") == "extracted" for e in events):
            failures.append("the movie did not get past the extraction")

        if not extracted.exists():
            failures.append("no extracted file")
        elif extracted.stat().st_size != size:
            failures.append(f"the extracted file has {extracted.stat().st_size} bytes, not {size}")
        else:
            with open(extracted, "rb") as copy:
                for i in range(args.mib):
                    if copy.read(BLOCK) != block(base, i):
                        failures.append(f"the extracted file differs in MiB {i}")
                        break
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print(f"FAIL: {failure}")
    if not failures:
        print(f"a {args.mib} MiB library file was extracted intact")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
