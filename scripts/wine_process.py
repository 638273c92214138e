"""Whole-process measures of Windows programs under wine64, taken from the Linux side.

Under Wine a Windows program cannot read another process's CPU time or peak working set:
GetProcessTimes answers with the caller's own times, and GetProcessMemoryInfo answers zeros once
the process has ended. Wine runs each Windows process as one Linux process, so the benchmarks
start the programs here, as children of this process, and read what wait4 reports when each
ends: user + system CPU time of all its threads and its peak resident set. The wineserver is kept
running for the whole measure so that no program pays for starting it.

Used by the benchmark drivers (tests/app/startup_bench.py, tests/bridge/e2e/bench.py).
"""

import os
import shutil
import statistics
import subprocess
import sys
import time
from dataclasses import dataclass
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent


def ensure_display():
    """Re-runs the calling script under scripts/with-display when there is no X display."""
    if not os.environ.get("DISPLAY"):
        os.execv(str(ROOT / "scripts" / "with-display"), [str(ROOT / "scripts" / "with-display"),
                                                         sys.executable] + sys.argv)


def windows_path(path):
    """The path as a Windows program under Wine names it (Z: is the root of the Unix tree)."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


@dataclass
class Sample:
    wall_ms: float
    cpu_ms: float
    peak_mib: float
    exit_code: int


class Wine:
    """Runs programs in one Wine prefix, prepared the way scripts/wine-run prepares it."""

    def __init__(self, prefix):
        self.prefix = Path(prefix)
        wine = os.environ.get("VZ_WINE", "/usr/lib/wine/wine64")
        if not os.access(wine, os.X_OK):
            wine = shutil.which("wine64") or ""
        if not wine:
            raise SystemExit("wine64 not found (run ./test.sh to install it)")
        self.wine = wine
        server = Path(wine).with_name("wineserver")
        self.server = str(server) if os.access(server, os.X_OK) else (shutil.which("wineserver") or "")
        self.env = dict(os.environ, WINEPREFIX=str(self.prefix), WINEARCH="win64",
                        WINEDEBUG=os.environ.get("WINEDEBUG", "-all"), WINELOADER=wine,
                        WINEDLLOVERRIDES=os.environ.get("WINEDLLOVERRIDES", "mscoree,mshtml="))

    def run(self, program, *arguments, capture=False):
        """Runs a program through scripts/wine-run (which creates the prefix when needed)."""
        command = [str(ROOT / "scripts" / "wine-run"), "--prefix", str(self.prefix), "--unmanaged-windows",
                   str(program)] + [str(a) for a in arguments]
        return subprocess.run(command, env=self.env, check=False, text=True,
                              stdout=subprocess.PIPE if capture else None)

    def keep_server(self, seconds=10):
        """Keeps the prefix's wineserver running until `seconds` after its last client ends."""
        if self.server:
            subprocess.run([self.server, f"-p{seconds}"], env=self.env, check=False)

    def measure(self, program, *arguments, env=None, timeout=120):
        """Runs one program to its end and returns its whole-process sample."""
        started = time.monotonic()
        child = subprocess.Popen([self.wine, str(program)] + [str(a) for a in arguments],
                                 env=dict(self.env, **(env or {})), stdout=subprocess.DEVNULL)
        deadline = started + timeout
        while True:
            pid, status, usage = os.wait4(child.pid, os.WNOHANG)
            if pid == child.pid:
                break
            if time.monotonic() > deadline:
                child.kill()
                os.wait4(child.pid, 0)
                raise SystemExit(f"{program} did not end within {timeout} s")
            time.sleep(0.002)
        wall = (time.monotonic() - started) * 1000.0
        child.returncode = os.waitstatus_to_exitcode(status)
        return Sample(wall_ms=wall, cpu_ms=(usage.ru_utime + usage.ru_stime) * 1000.0,
                      peak_mib=usage.ru_maxrss / 1024.0, exit_code=child.returncode)


def median(values):
    return statistics.median(values) if values else float("nan")
