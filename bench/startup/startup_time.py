#!/usr/bin/python3
"""Start-up figures of the real program on an X display of its own (Xvfb), warm starts:

  splash      ms from starting the process until the splash window is mapped
  main window ms from starting the process until the main window is mapped
  RSS         resident memory of the process (MB) when the main window is mapped

for an empty database and one of 10,000 entries, each the median of five runs after one warm-up run.
The program signs in to the database named on its command line without asking. Windows are seen
from outside, as the X server maps them, so any build of the program can be measured.

usage: startup_time.py [--runs N] [--entries N] [--program path/to/PvJotara] [--fill path/to/bench_startup_fill]
"""
import argparse
import ctypes
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

SPLASH_GOAL_MS = 200
MAIN_GOAL_MS = 2000 + 150  # the splash's minimum time and 150 ms
RSS_GOAL_MB = 100


class Display:
    """An Xvfb of the benchmark's own, watched for windows being mapped on its root."""

    MAP_NOTIFY = 19
    SUBSTRUCTURE_NOTIFY_MASK = 1 << 19

    class MapEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                    ("override_redirect", ctypes.c_int)]

    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1600x1200x24",
                                        "-nolisten", "tcp"], pass_fds=(write_end,),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        x = ctypes.CDLL("libX11.so.6")
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x.XPending.argtypes = [ctypes.c_void_p]
        x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long,
                                         ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
            [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
        # A window gone before it is asked about is no reason to stop.
        self._ignore = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        x.XSetErrorHandler(self._ignore)
        self.x = x
        self.dpy = x.XOpenDisplay(self.name.encode())
        if not self.dpy:
            raise RuntimeError("cannot open display " + self.name)
        x.XSelectInput(self.dpy, x.XDefaultRootWindow(self.dpy), self.SUBSTRUCTURE_NOTIFY_MASK)
        x.XFlush(self.dpy)
        self.fd = x.XConnectionNumber(self.dpy)
        self.pid_atom = x.XInternAtom(self.dpy, b"_NET_WM_PID", 0)

    def pid(self, window):
        """The process that owns the window, as it says itself (0 when it does not)."""
        kind, fmt, count, after, data = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        if self.x.XGetWindowProperty(self.dpy, window, self.pid_atom, 0, 1, 0, 6, ctypes.byref(kind), ctypes.byref(fmt),
                                     ctypes.byref(count), ctypes.byref(after), ctypes.byref(data)) != 0 or not data.value:
            return 0
        value = ctypes.cast(data, ctypes.POINTER(ctypes.c_ulong)).contents.value if count.value else 0
        self.x.XFree(data)
        return value

    def drain(self):
        """Forgets what was mapped before."""
        self.x.XSync(self.dpy, 0)
        event = ctypes.create_string_buffer(256)
        while self.x.XPending(self.dpy):
            self.x.XNextEvent(self.dpy, event)

    def size(self, window):
        root = ctypes.c_ulong()
        px, py = ctypes.c_int(), ctypes.c_int()
        w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
        if not self.x.XGetGeometry(self.dpy, window, ctypes.byref(root), ctypes.byref(px), ctypes.byref(py),
                                   ctypes.byref(w), ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth)):
            return (0, 0)
        return (w.value, h.value)

    def mapped(self, timeout):
        """Yields (monotonic ns, window) for each window mapped on the root until timeout seconds pass."""
        deadline = time.monotonic() + timeout
        event = ctypes.create_string_buffer(256)
        while time.monotonic() < deadline:
            while self.x.XPending(self.dpy):
                self.x.XNextEvent(self.dpy, event)
                seen = time.monotonic_ns()
                mapped = ctypes.cast(event, ctypes.POINTER(self.MapEvent)).contents
                if mapped.type == self.MAP_NOTIFY:
                    yield seen, mapped.window
            select.select([self.fd], [], [], max(0.0, min(0.05, deadline - time.monotonic())))

    def close(self):
        self.server.terminate()
        self.server.wait()


def resident_mb(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def stop(proc):
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(timeout=60)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def one_run(display, program, env, args, log):
    """(splash ms, main window ms, RSS MB) of one start."""
    display.drain()
    start = time.monotonic_ns()
    proc = subprocess.Popen([program] + args, env=env, stdout=subprocess.DEVNULL, stderr=log)
    splash = main = rss = None
    try:
        for seen, window in display.mapped(120):
            if display.pid(window) != proc.pid:
                continue
            if splash is None:
                splash = (seen - start) / 1e6
                splash_window = window
                splash_size = display.size(window)
            elif window != splash_window and display.size(window) != splash_size:
                main = (seen - start) / 1e6
                rss = resident_mb(proc.pid)
                break
            if proc.poll() is not None:
                break
    finally:
        stop(proc)
    if main is None:
        raise RuntimeError("the main window never showed (exit %s); see %s" % (proc.returncode, log.name))
    return splash, main, rss


def make_default_database(program, env, log, made):
    proc = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=log)
    try:
        deadline = time.monotonic() + 120
        while not os.path.exists(made) and proc.poll() is None and time.monotonic() < deadline:
            time.sleep(0.1)
        time.sleep(3)  # the session starts on it
    finally:
        stop(proc)
    if not os.path.exists(made):
        raise RuntimeError("the program made no database (exit %s)" % proc.returncode)


def make_home(root):
    home = os.path.join(root, "home")
    for sub in ("config", "data", "runtime", "tmp", "fb/lock", "fb/tmp", "Documents"):
        os.makedirs(os.path.join(home, sub), exist_ok=True)
    os.chmod(os.path.join(home, "runtime"), 0o700)
    return home


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    build = os.path.join(here, "..", "..", "build")
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(build, "bin", "PvJotara"))
    parser.add_argument("--fill", default=os.path.join(build, "bin", "bench_startup_fill"))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--entries", type=int, default=10000)
    opts = parser.parse_args()
    program = os.path.abspath(opts.program)
    if not shutil.which("Xvfb"):
        sys.exit("Xvfb is needed (package xvfb)")

    display = Display()
    with tempfile.TemporaryDirectory(prefix="pvjotara-bench-") as root:
        home = make_home(root)
        env = dict(os.environ)
        for name in ("QT_QPA_PLATFORM", "PV_STARTUP_TRACE", "WAYLAND_DISPLAY"):
            env.pop(name, None)
        env.update({
            "DISPLAY": display.name,
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
            "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
            "TMPDIR": os.path.join(home, "tmp"),
            "FIREBIRD_LOCK": os.path.join(home, "fb/lock"),
            "FIREBIRD_TMP": os.path.join(home, "fb/tmp"),
            "PV_MESSAGE_LOG": os.path.join(root, "messages.txt"),
        })
        log = open(os.path.join(root, "program.log"), "w")
        try:
            # The first start makes the default database without asking; it is the empty one.
            made = os.path.join(home, "Documents", "My Parvane", "Database", "Jotara.PVQJ")
            make_default_database(program, env, log, made)
            empty = os.path.join(root, "Empty.PVQJ")
            full = os.path.join(root, "Full.PVQJ")
            shutil.copy(made, empty)
            shutil.copy(made, full)
            subprocess.run([opts.fill, full, str(opts.entries)], env=env, check=True)

            print("start-up of %s (median of %d warm starts, Xvfb)" % (program, opts.runs))
            for label, database in (("empty database", empty), ("%d entries" % opts.entries, full)):
                one_run(display, program, env, [database], log)  # warm-up
                runs = [one_run(display, program, env, [database], log) for _ in range(opts.runs)]
                splash, main_window, rss = (statistics.median(r[i] for r in runs) for i in range(3))
                print("%-16s splash %7.1f ms   main window %7.1f ms   RSS %6.1f MB" % (label, splash, main_window, rss))
                print("%-16s runs: %s" % ("", "  ".join("%.0f/%.0f/%.0f" % r for r in runs)))
            print("goals: splash < %d ms, main window < %d ms, RSS < %d MB" % (SPLASH_GOAL_MS, MAIN_GOAL_MS, RSS_GOAL_MB))
        except Exception:
            log.flush()
            sys.stderr.write(open(log.name).read()[-4000:])
            raise
        finally:
            log.close()
            display.close()


if __name__ == "__main__":
    main()
