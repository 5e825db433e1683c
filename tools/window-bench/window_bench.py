#!/usr/bin/env python3
"""Start-up time and memory of the real window against a bare WebKitGTK window.

Starts a virtual X server (Xvfb, 1280x800) and, in interleaved runs, the
application (build/bin/orvanta) and the bare window (build/bin/orvanta-bare-
window: the same embedded front end through the same custom scheme and bridge
script, every call answered from fixed replies recorded from the application),
on an empty data folder and on a book of many entries. For each run it takes
the time from exec to the first command the page sends, to the first reply of
a command that needs the database, and to the home screen's data drawn, and,
once the home screen shows, the resident (RSS) and proportional (PSS) memory
of the whole process tree (the program and its WebKit processes). It prints
medians and the ratios of the application to the bare window.

Usage:
  tools/window-bench/window_bench.py [--build build] [--runs 7] [--entries 100000]
                                     [--book DATA_FOLDER] [--settle 2.0]
  --entries N      generate a book of N entries with orvanta-bench --generate
  --book FOLDER    use a data folder that already holds a book (it is copied)
  --entries 0      the empty data folder only
"""

import argparse
import os
import queue
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

# Commands the dispatcher answers without the database (placed on the
# dispatching thread); every other reply counts as a database reply.
NO_DATABASE = {"get_progress", "list_profiles", "open_promotion"}

# What "the home screen shows" means: the set-up screen's heading on an empty
# folder, the latest entries of the dashboard on a book.
SHOWN_EMPTY = "h1"
SHOWN_BOOK = "main ul[aria-label] li"

TIMEOUT = 90.0


def die(text):
    print("window_bench: " + text, file=sys.stderr)
    sys.exit(1)


def start_xvfb():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    if not number:
        die("Xvfb did not start")
    return xvfb, ":" + number


def tree_of(root):
    """The pid and every descendant of it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rindex(")") + 2:].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    out, todo = [], [root]
    while todo:
        pid = todo.pop()
        out.append(pid)
        todo.extend(children.get(pid, []))
    return out


def memory_of(root):
    """RSS and PSS of the tree in MiB."""
    rss = pss = 0
    for pid in tree_of(root):
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
        except OSError:
            pass
    return rss / 1024.0, pss / 1024.0


class Run:
    def __init__(self, argv, env, settle):
        self.t0 = time.monotonic_ns()
        self.proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = queue.Queue()
        self.stderr = []
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=lambda: self.stderr.extend(self.proc.stderr), daemon=True).start()
        self.settle = settle
        self.events = []  # (kind, name, ms since exec)
        self.envelopes = {}

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def until_shown(self):
        deadline = time.monotonic() + TIMEOUT
        while True:
            try:
                line = self.lines.get(timeout=max(0.1, deadline - time.monotonic()))
            except queue.Empty:
                line = None
            if line is None:
                self.stop()
                die("no home screen within %ds: %s" % (TIMEOUT, "".join(self.stderr[-5:])))
            if not line.startswith("BENCH "):
                continue
            kind, name, rest = line[6:].split(" ", 2)
            if kind == "envelope":
                self.envelopes.setdefault(name, rest)
                continue
            self.events.append((kind, name, (int(rest) - self.t0) / 1e6))
            if kind == "shown":
                return

    def measure(self):
        time.sleep(self.settle)
        # Replies recorded after the screen showed belong to it as well.
        while not self.lines.empty():
            line = self.lines.get()
            if line and line.startswith("BENCH envelope "):
                _, name, rest = line[6:].split(" ", 2)
                self.envelopes.setdefault(name, rest)
        rss, pss = memory_of(self.proc.pid)
        first = lambda kind, names=None: min(
            (t for k, n, t in self.events if k == kind and (names is None or n not in names)), default=float("nan"))
        marks = {name: t for kind, name, t in self.events if kind == "mark"}
        return {
            "marks": marks,
            "call": first("call"),
            "db": first("reply", NO_DATABASE),
            "shown": first("shown"),
            "rss": rss,
            "pss": pss,
        }

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(30)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


class Bench:
    def __init__(self, args, display, work):
        self.args = args
        self.work = work
        self.app = os.path.join(args.build, "bin", "orvanta")
        self.bare = os.path.join(args.build, "bin", "orvanta-bare-window")
        for exe in (self.app, self.bare):
            if not os.access(exe, os.X_OK):
                die("missing %s (build it first)" % exe)
        self.base_env = dict(os.environ)
        for key in ("ORVANTA_SELFTEST", "ORVANTA_BENCH_REPLIES", "DIZERUR_EDER_ARIVOZE", "WAYLAND_DISPLAY"):
            self.base_env.pop(key, None)
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.base_env.update({"DISPLAY": display, "GDK_BACKEND": "x11", "XDG_RUNTIME_DIR": runtime,
                              "XDG_DATA_HOME": os.path.join(work, "xdg-data"),
                              "XDG_CACHE_HOME": os.path.join(work, "xdg-cache")})

    def env(self, selector, **extra):
        env = dict(self.base_env)
        env.update({"ORVANTA_BENCH_TRACE": "1", "ORVANTA_BENCH_SHOWN": selector})
        env.update(extra)
        return env

    def run_app(self, folder, selector, record=False):
        env = self.env(selector, DIZERUR_EDER_ARIVOZE=folder)
        if record:
            env["ORVANTA_BENCH_TRACE"] = "record"
        run = Run([self.app], env, self.args.settle)
        run.until_shown()
        result = run.measure()
        run.stop()
        if run.proc.returncode not in (0, -signal.SIGTERM):
            die("the application ended with %s: %s" % (run.proc.returncode, "".join(run.stderr[-5:])))
        return result, run.envelopes

    def run_bare(self, replies, selector):
        run = Run([self.bare], self.env(selector, ORVANTA_BENCH_REPLIES=replies), self.args.settle)
        run.until_shown()
        result = run.measure()
        run.stop()
        return result

    def record(self, folder, selector, name):
        """A warm-up run of the application that also records its replies."""
        _, envelopes = self.run_app(folder, selector, record=True)
        path = os.path.join(self.work, name + "-replies.json")
        import json
        with open(path, "w") as f:
            json.dump(envelopes, f)
        return path


def generate_book(args, folder):
    gen = os.path.join(args.build, "bin", "orvanta-bench")
    subprocess.run([gen, "--generate", str(args.entries), "--data-dir", folder], check=True, stdout=subprocess.DEVNULL)


def median(values):
    values = [v for v in values if v == v]
    return statistics.median(values) if values else float("nan")


def report(name, app_runs, bare_runs):
    print("\n%s (%d runs each, medians)" % (name, len(app_runs)))
    print("  %-34s %10s %10s %8s" % ("", "app", "bare", "ratio"))
    rows = [("exec -> first command (ms)", "call"), ("exec -> first database reply (ms)", "db"),
            ("exec -> home screen drawn (ms)", "shown"), ("RSS of the tree (MiB)", "rss"), ("PSS of the tree (MiB)", "pss")]
    out = {}
    for label, key in rows:
        a, b = median([r[key] for r in app_runs]), median([r[key] for r in bare_runs])
        out[key] = (a, b)
        print("  %-34s %10.1f %10.1f %8.2f" % (label, a, b, a / b if b else float("nan")))
    drawn = median([r["shown"] - r["call"] for r in app_runs])
    print("  %-34s %10.1f %10.1f" % ("first command -> home drawn (ms)", drawn,
                                     median([r["shown"] - r["call"] for r in bare_runs])))
    for who, runs in (("the application's", app_runs), ("the bare window's", bare_runs)):
        marks = sorted({m for r in runs for m in r["marks"]}, key=lambda m: median([r["marks"].get(m, float("nan")) for r in runs]))
        print("  %s steps (ms after exec): " % who +
              ", ".join("%s %.0f" % (m, median([r["marks"].get(m, float("nan")) for r in runs])) for m in marks))
    return out, drawn


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--entries", type=int, default=100000)
    parser.add_argument("--book", help="a data folder that holds a book (copied, not changed)")
    parser.add_argument("--settle", type=float, default=2.0, help="seconds between the home screen and the memory reading")
    parser.add_argument("--keep", action="store_true", help="keep the work folder")
    args = parser.parse_args()
    if not shutil.which("Xvfb"):
        die("Xvfb is missing")

    work = tempfile.mkdtemp(prefix="orvanta-window-bench-")
    xvfb, display = start_xvfb()
    try:
        bench = Bench(args, display, work)
        cases = []
        # Empty: every run of the application starts on a fresh folder.
        counter = [0]

        def fresh():
            counter[0] += 1
            return os.path.join(work, "empty-%d" % counter[0])

        cases.append(("empty data folder", SHOWN_EMPTY, fresh, bench.record(fresh(), SHOWN_EMPTY, "empty")))
        if args.book or args.entries > 0:
            book = os.path.join(work, "book")
            if args.book:
                shutil.copytree(args.book, book, symlinks=True)
                label = "book from %s" % args.book
            else:
                generate_book(args, book)
                label = "book of %d entries" % args.entries
            # The warm-up run writes the version, takes the day's automatic
            # backup and sets up the web view's storage, as any earlier start had.
            cases.append((label, SHOWN_BOOK, lambda: book, bench.record(book, SHOWN_BOOK, "book")))

        results = {name: ([], []) for name, *_ in cases}
        for i in range(args.runs):
            for name, selector, folder, replies in cases:
                app_runs, bare_runs = results[name]
                order = ("app", "bare") if i % 2 == 0 else ("bare", "app")
                for which in order:
                    if which == "app":
                        app_runs.append(bench.run_app(folder(), selector)[0])
                    else:
                        bare_runs.append(bench.run_bare(replies, selector))
            print("run %d of %d done" % (i + 1, args.runs), file=sys.stderr)

        summary = {}
        for name, *_ in cases:
            summary[name] = report(name, *results[name])

        print("\nGoals")
        for name, ((call_a, call_b), _, _, _, (pss_a, pss_b)) in ((n, (s[0]["call"], s[0]["db"], s[0]["shown"], s[0]["rss"], s[0]["pss"]))
                                                                  for n, s in summary.items()):
            print("  %s: first command %.2fx the bare window's (goal <= 1.10); PSS %.2fx (goal <= 1.10)"
                  % (name, call_a / call_b, pss_a / pss_b))
        for name, (_, drawn) in summary.items():
            if name != "empty data folder":
                print("  %s: home data drawn %.0f ms after the first command (goal <= 300)" % (name, drawn))
    finally:
        xvfb.terminate()
        xvfb.wait()
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("work folder kept: " + work, file=sys.stderr)


if __name__ == "__main__":
    main()
