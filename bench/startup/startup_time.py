#!/usr/bin/python3
"""Start-up time of the real program: from process start until every object of the creation table
exists (the program prints its monotonic clock on stderr then, see PV_STARTUP_TIMING). The minimum
splash time runs after that point and is not counted. Offscreen, in a private home, 10 runs; prints
each run and the median in milliseconds.

usage: startup_time.py [path/to/PvJotara] [runs]
"""
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

MARKER = "PVJOTARA_OBJECTS_CREATED "


def one_run(program, env):
    start = time.monotonic_ns()
    proc = subprocess.Popen([program], env=env, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL, text=True)
    created = None
    try:
        for line in proc.stderr:
            if line.startswith(MARKER):
                created = int(line[len(MARKER):].strip())
                break
    finally:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    if created is None:
        raise RuntimeError("the program ended without reaching the end of its creation table (exit %s)" % proc.returncode)
    return (created - start) / 1e6


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    default = os.path.join(here, "..", "..", "build", "bin", "PvJotara")
    program = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else default)
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    with tempfile.TemporaryDirectory(prefix="pvjotara-bench-") as home:
        env = dict(os.environ)
        for sub in ("config", "data", "runtime", "tmp", "fb/lock", "fb/tmp", "Documents"):
            os.makedirs(os.path.join(home, sub), exist_ok=True)
        os.chmod(os.path.join(home, "runtime"), 0o700)
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
            "TMPDIR": os.path.join(home, "tmp"),
            "FIREBIRD_LOCK": os.path.join(home, "fb/lock"),
            "FIREBIRD_TMP": os.path.join(home, "fb/tmp"),
            "QT_QPA_PLATFORM": "offscreen",
            "PV_STARTUP_TIMING": "1",
            "PV_MESSAGE_LOG": os.path.join(home, "messages.txt"),
        })
        env.pop("PV_STARTUP_TRACE", None)
        times = []
        for i in range(runs):
            ms = one_run(program, env)
            times.append(ms)
            print("run %2d: %7.1f ms" % (i + 1, ms))
        print("median: %.1f ms over %d runs (goal < 400 ms)" % (statistics.median(times), runs))


if __name__ == "__main__":
    main()
