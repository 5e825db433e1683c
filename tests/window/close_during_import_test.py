#!/usr/bin/env python3
"""Closing the application while an import of 50,000 rows runs.

For each way the application is told to close (the close button, through
the WM_DELETE_WINDOW message a window manager sends for it, and SIGTERM, as
when the session ends), the window is driven through the import screen as in
import_repaint_test.py (tests/window/import_drive.js) and, once the rows are
being written, told to close. Then:
- the window is off the screen while the import still runs (before its
  reply comes back), and stays off it; how soon is printed, as it depends
  on the machine;
- the process goes on until the import is done: the import's reply is
  still handed back to the page on the main loop (which runs while the
  shut-down waits), and a second start meanwhile ends at once without
  showing any window;
- the process then ends by itself with code 0, every row is in the
  database, its write-ahead log is empty and the log ends with the
  shut-down line.

Usage: close_during_import_test.py path/to/orvanta path/to/orvanta-host   (exit 77: skipped)
"""

import glob
import os
import queue
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "window-bench"))

ROWS = 50000
EXIT_WITHIN = 240  # seconds for the import to end and the process with it

# The self-test lines that report along the way; any other is the script's result.
ALONG_THE_WAY = ("progress", "rows", "waited", "focus")


def result_of(line):
    if line is None or not line.startswith("SELFTEST "):
        return None
    return None if line.split()[1] in ALONG_THE_WAY else line[len("SELFTEST "):]


def replied(line, name):
    """Whether the line is the main loop handing the reply of command `name` to the page."""
    return line is not None and line.startswith("BENCH reply %s " % name)


def lines_of(stream, into):
    for line in stream:
        into.put((time.monotonic(), line.rstrip("\n")))
    into.put((time.monotonic(), None))


def close_during_import(app, host, display, x, work, close):
    """Runs one case; answers its failures."""
    import import_book

    failures = []
    data, pick = import_book.prepare(host, work, ROWS)
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, DISPLAY=display, GDK_BACKEND="x11", XDG_RUNTIME_DIR=runtime, DIZERUR_EDER_ARIVOZE=data)
    env.pop("WAYLAND_DISPLAY", None)
    driven = dict(env, ORVANTA_SELFTEST="1", ORVANTA_SELFTEST_SCRIPT=os.path.join(HERE, "import_drive.js"),
                  ORVANTA_DENEME_SECIM=pick, ORVANTA_BENCH_TRACE="1")
    procs = []
    try:
        proc = subprocess.Popen([app], env=driven, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        procs.append(proc)
        out = queue.Queue()
        threading.Thread(target=lines_of, args=(proc.stdout, out), daemon=True).start()

        # Up to the first progress figure of the rows being written.
        progress = None
        deadline = time.monotonic() + 180
        while progress is None and time.monotonic() < deadline:
            try:
                _, line = out.get(timeout=1)
            except queue.Empty:
                continue
            if line is None or result_of(line) is not None:
                break  # ended, or the script's result came before any progress
            words = line.split()
            if line.startswith("SELFTEST progress") and 0 < int(words[2]) < 100:
                progress = int(words[2])
        if progress is None:
            return ["the import showed no progress between 0 and 100"]
        shown = [w for w in x.windows_of(proc.pid) if x.viewable(w)]
        if len(shown) != 1:
            return ["the application shows %d windows, wanted 1" % len(shown)]
        window = shown[0]

        closed_at = time.monotonic()
        close(x, window, proc)
        # Off the screen before the import's reply: the close does not wait for the import.
        hidden_at, replied_at = None, None
        deadline = closed_at + EXIT_WITHIN
        while replied_at is None and proc.poll() is None and time.monotonic() < deadline:
            if not x.viewable(window):
                hidden_at = time.monotonic()
                break
            try:
                at, line = out.get(timeout=0.01)
                if replied(line, "run_import"):
                    replied_at = at
            except queue.Empty:
                pass
        if hidden_at is None:
            failures.append("the window stayed on the screen until the import ended")
        else:
            print("closed at %d%% of the import; the window left the screen after %.3f s"
                  % (progress, hidden_at - closed_at))
        if proc.poll() is not None:
            failures.append("the process ended with the close (code %s) instead of after the import" % proc.returncode)

        # A second start while the first is finishing: it ends at once, and
        # nothing comes back on the screen.
        if proc.poll() is None:
            started = time.monotonic()
            second = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
            procs.append(second)
            try:
                _, errors = second.communicate(timeout=20)
                print("a second start meanwhile ended after %.1f s with code %d"
                      % (time.monotonic() - started, second.returncode))
                if second.returncode != 0:
                    failures.append("the second start ended with %d: %s" % (second.returncode, errors[-500:]))
            except subprocess.TimeoutExpired:
                failures.append("the second start had not ended after 20 s")
                second.kill()
                second.wait()

        # Until the process ends: never back on the screen.
        shown_again = False
        deadline = time.monotonic() + EXIT_WITHIN
        while proc.poll() is None and time.monotonic() < deadline:
            if any(x.viewable(w) for w in x.windows_of(proc.pid)):
                shown_again = True
            try:
                at, line = out.get(timeout=0.05)
                if replied(line, "run_import"):
                    replied_at = at
            except queue.Empty:
                pass
        if proc.poll() is None:
            failures.append("the process had not ended %d s after the close" % EXIT_WITHIN)
            proc.kill()
        ended_at = time.monotonic()
        proc.wait()
        while True:  # the lines the process wrote just before it ended, up to the end of its output
            try:
                at, line = out.get(timeout=60)
            except queue.Empty:
                break
            if line is None:
                break
            if replied(line, "run_import"):
                replied_at = at
        if shown_again:
            failures.append("the window was on the screen while the import finished")
        if proc.returncode != 0:
            failures.append("the process ended with %d: %s" % (proc.returncode, proc.stderr.read()[-1000:]))
        if replied_at is None:
            failures.append("the import's reply was not handed back on the main loop after the close")
        elif hidden_at is not None and replied_at < hidden_at:
            failures.append("the window left the screen only after the import's reply")
        else:
            print("the import's reply was handed back %.1f s after the close; the process ended %.1f s later"
                  % (replied_at - closed_at, ended_at - replied_at))
    finally:
        for p in procs:
            if p.poll() is None:
                p.kill()
                p.wait()

    db = sqlite3.connect(os.path.join(data, "data", "orvanta.db"))
    try:
        written = db.execute("SELECT count(*) FROM import_batch_entries").fetchone()[0]
        posted = db.execute("SELECT count(*) FROM entries WHERE kind = 'EXPENSE' AND status = 'POSTED'").fetchone()[0]
        batches = db.execute("SELECT row_count FROM import_batches WHERE undone_at IS NULL").fetchall()
    finally:
        db.close()
    print("rows in the database: %d imported, %d posted expenses, batches %r" % (written, posted, batches))
    if written != ROWS or posted != ROWS or batches != [(ROWS,)]:
        failures.append("wanted %d imported rows in one batch" % ROWS)
    wal = os.path.join(data, "data", "orvanta.db-wal")
    if os.path.exists(wal) and os.path.getsize(wal) > 0:
        failures.append("the write-ahead log holds %d bytes after the close" % os.path.getsize(wal))
    logs = sorted(glob.glob(os.path.join(data, "logs", "orvanta.*.log")))
    last = open(logs[-1], encoding="utf-8").read().rstrip("\n").split("\n")[-1] if logs else ""
    if "uygulama kapandı" not in last:
        failures.append("the log does not end with the shut-down line: %r" % last)
    return failures


CASES = [
    ("the close button", lambda x, window, proc: x.close(window)),
    ("SIGTERM", lambda x, window, proc: proc.send_signal(signal.SIGTERM)),
]


def main():
    app, host = sys.argv[1], sys.argv[2]
    if not shutil.which("Xvfb"):
        print("Xvfb is missing; skipped")
        return 77
    import window_bench
    import xwindow

    failed = 0
    for name, close in CASES:
        print("-- closed by %s" % name)
        work = tempfile.mkdtemp(prefix="orvanta-close-import-")
        xvfb, display = window_bench.start_xvfb()
        x = xwindow.Display(display)
        try:
            failures = close_during_import(app, host, display, x, work, close)
        finally:
            x.close_display()
            xvfb.terminate()
            xvfb.wait()
        for failure in failures:
            print("FAIL: %s: %s" % (name, failure))
        if failures:
            print("data kept in " + work)
            failed += 1
        else:
            shutil.rmtree(work, ignore_errors=True)
    if failed:
        return 1
    print("the window left the screen at once and the import ended whole")
    return 0


if __name__ == "__main__":
    sys.exit(main())
