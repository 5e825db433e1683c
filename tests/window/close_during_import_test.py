#!/usr/bin/env python3
"""Closing the application while long work runs, and starting it again at once.

Each case of the table is a piece of long work (an import of 50,000 rows,
driven through the import screen by import_drive.js as in
import_repaint_test.py, or "Şimdi yedek al" on a book of 50,000 entries,
driven by backup_drive.js) and a way to close (the close button, through the
WM_DELETE_WINDOW message a window manager sends for it; SIGTERM, as when the
session ends; SIGINT). Once the work runs, the window is told to close. Then:
- the window is off the screen while the work still runs (before its reply
  comes back; how soon is printed, as it depends on the machine), and the
  process goes on with the work;
- the program is started again at once, as by a user who closed by mistake:
  a window is mapped again and the second start ends with code 0. While the
  work still runs it is the first process's own window, brought back as it
  was with the work going on in it (the close called off);
- the work ends in that window, its reply handed back to the page;
- closed again, the first process goes on to close its database, and is held
  there (ORVANTA_SELFTEST_HOLD_CLOSE) until a start comes: that start waits
  for the first to let go, then runs, and its window is mapped; the log shows
  every start only after the shut-down before it, so that no two processes
  held the database at once;
- that one closed too, every row is in the database, the data check passes,
  the write-ahead log is empty and the log ends with the shut-down line.
The measured times, close to start and start to a mapped window, are printed
on the lines that begin with "TIMES".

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
# Bounds only so that what never comes fails instead of hanging; the times are printed.
MAPPED_WITHIN = 120  # seconds from a start to a window on the screen
EXIT_WITHIN = 240  # seconds for the work to end and the process with it

# The self-test lines that report along the way; any other is the script's result.
ALONG_THE_WAY = ("progress", "rows", "waited", "focus", "backing", "closing")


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


def import_under_way(line):
    words = (line or "").split()
    return line is not None and line.startswith("SELFTEST progress") and 0 < int(words[2]) < 100


WORK = {
    # script, the command whose reply ends the work, when the work runs, the data folder
    "import": ("import_drive.js", "run_import", import_under_way),
    "backup": ("backup_drive.js", "backup_now", lambda line: line == "SELFTEST backing up"),
}


def close_button(x, window, proc):
    x.close(window)


def by_signal(number):
    return lambda x, window, proc: proc.send_signal(number)


def manual_backups(data):
    """The backups taken with "Şimdi yedek al": their names carry no reason."""
    names = (os.path.basename(p) for p in glob.glob(os.path.join(data, "backups", "**", "*.ovyedek"), recursive=True))
    return {n for n in names if n.count("_") == 2}


class Output:
    """The first process's standard output, line by line, with the time each came."""

    def __init__(self, proc):
        self.lines = queue.Queue()
        self.seen = []
        threading.Thread(target=lines_of, args=(proc.stdout, self.lines), daemon=True).start()

    def until(self, wanted, seconds):
        """The first line (time, text) that `wanted` takes, or None once the output ended or the time ran out."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                at, line = self.lines.get(timeout=0.05)
            except queue.Empty:
                continue
            self.seen.append((at, line))
            if line is None:
                return None
            if wanted(line):
                return at, line
        return None

    def take_ready(self):
        """Takes the lines that have come so far, without waiting."""
        while True:
            try:
                self.seen.append(self.lines.get_nowait())
            except queue.Empty:
                return

    def drain(self):
        while True:
            try:
                at, line = self.lines.get(timeout=0.2)
            except queue.Empty:
                return
            self.seen.append((at, line))
            if line is None:
                return

    def first(self, wanted):
        return next(((at, line) for at, line in self.seen if line is not None and wanted(line)), None)


def mapped(x, pids, since, seconds):
    """(pid, window, time) of the first window of `pids` on the screen, or None."""
    deadline = since + seconds
    while time.monotonic() < deadline:
        for pid in pids:
            for w in x.windows_of(pid):
                if x.viewable(w):
                    return pid, w, time.monotonic()
        time.sleep(0.01)
    return None


def hidden(x, window, since, seconds=EXIT_WITHIN):
    while time.monotonic() - since < seconds:
        if not x.viewable(window):
            return time.monotonic()
        time.sleep(0.01)
    return None


def log_lines(data):
    lines = []
    for path in sorted(glob.glob(os.path.join(data, "logs", "orvanta.*.log"))):
        lines += open(path, encoding="utf-8").read().rstrip("\n").split("\n")
    return lines


def run_case(app, host, display, x, work, kind, way, close, times):
    """Runs one case; answers its failures."""
    import import_book
    from selftest_lines import page_script

    failures = []
    script, command, under_way = WORK[kind]
    if kind == "import":
        data, pick = import_book.prepare(host, work, ROWS)
    else:
        data, pick = import_book.imported(host, work, ROWS), None
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    env = dict(os.environ, DISPLAY=display, GDK_BACKEND="x11", XDG_RUNTIME_DIR=runtime, DIZERUR_EDER_ARIVOZE=data)
    env.pop("WAYLAND_DISPLAY", None)
    driven = dict(env, ORVANTA_SELFTEST="hold", ORVANTA_SELFTEST_SCRIPT=page_script(work, script, "drive_basics.js"),
                  ORVANTA_SELFTEST_HOLD_CLOSE="1", ORVANTA_BENCH_TRACE="1")
    if pick:
        driven["ORVANTA_DENEME_SECIM"] = pick
    backups_before = manual_backups(data)
    procs = []

    def start_again(label):
        """A plain start, as from the desktop; answers (process, when it started)."""
        started = time.monotonic()
        proc = subprocess.Popen([app], env=env, stdout=subprocess.DEVNULL,
                                stderr=open(os.path.join(work, label + ".err"), "w"))
        procs.append(proc)
        return proc, started

    def ended(proc, seconds):
        try:
            return proc.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            return None

    try:
        first = subprocess.Popen([app], env=driven, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        procs.append(first)
        out = Output(first)
        if out.until(lambda line: under_way(line) or result_of(line) is not None, 180) is None or \
                not out.first(under_way):
            return ["the %s was not seen under way: %r" % (kind, out.seen[-5:])]
        shown = [w for w in x.windows_of(first.pid) if x.viewable(w)]
        if len(shown) != 1:
            return ["the application shows %d windows, wanted 1" % len(shown)]
        window = shown[0]

        closed_at = time.monotonic()
        close(x, window, first)
        hidden_at = hidden(x, window, closed_at)
        if hidden_at is None:
            return ["the window stayed on the screen %d s after the close" % EXIT_WITHIN]
        print("the window left the screen %.3f s after the close" % (hidden_at - closed_at))
        out.take_ready()
        reply = out.first(lambda line: replied(line, command))
        if reply is not None and reply[0] < hidden_at:
            failures.append("the window left the screen only after the %s's reply" % kind)
        if first.poll() is not None:
            return failures + ["the process ended with the close (code %s) instead of after the %s"
                               % (first.returncode, kind)]

        # Started again at once.
        second, second_at = start_again("second")
        got = mapped(x, [first.pid, second.pid], second_at, MAPPED_WITHIN)
        if got is None:
            return failures + ["no window on the screen %d s after the second start" % MAPPED_WITHIN]
        pid, _, mapped_at = got
        came_back = pid == first.pid
        times.append("TIMES %s, closed by %s: close -> second start %.3f s, second start -> window mapped %.3f s (%s)"
                     % (kind, way, second_at - closed_at,
                        mapped_at - second_at,
                        "the closing one came back" if came_back else "a new process, after the first let go"))
        rc = ended(second, 30 if came_back else EXIT_WITHIN)
        if came_back and rc != 0:
            failures.append("the second start ended with %r" % rc)
        reply_before = out.first(lambda line: replied(line, command))
        if came_back and reply_before is not None and reply_before[0] < second_at:
            print("note: the %s had ended before the second start; its window came back all the same" % kind)

        if came_back:
            # The work ends in the window that came back.
            result = out.until(lambda line: result_of(line) is not None, EXIT_WITHIN)
            if result is None or not result_of(result[1]).startswith("done"):
                return failures + ["the %s did not end in the window that came back: %r" % (kind, result)]
            if not any(x.viewable(w) for w in x.windows_of(first.pid)):
                failures.append("the window that came back left the screen before it was closed again")
            if out.first(lambda line: replied(line, command)) is None:
                failures.append("the %s's reply was not handed back to the page" % kind)

            # Closed again: the close goes through this time, and a start that
            # comes while the database closes waits for it and then runs.
            again_at = time.monotonic()
            close(x, window, first)
            if hidden(x, window, again_at) is None:
                failures.append("the window stayed on the screen after the second close")
            # Once the work the page still had under way is over, the
            # database is about to close, and the close waits for a start.
            if out.until(lambda line: line == "SELFTEST closing", EXIT_WITHIN) is None:
                return failures + ["the second close never came to the database"]
            third, third_at = start_again("third")
            got = mapped(x, [third.pid, first.pid], third_at, MAPPED_WITHIN)
            if got is None:
                return failures + ["no window on the screen %d s after a start while the database closed"
                                   % MAPPED_WITHIN]
            if got[0] != third.pid:
                return failures + ["the closing process brought its window back after its database began to close"]
            times.append("TIMES %s, started while the database closes: close -> start %.3f s, "
                         "start -> window mapped %.3f s" % (kind, third_at - again_at, got[2] - third_at))
            if ended(first, EXIT_WITHIN) != 0:
                failures.append("the first process ended with %r: %s" % (first.returncode, first.stderr.read()[-1000:]))
            running = third
        else:
            # The work had ended and the database was closing already: the
            # second start waited for it and runs now.
            if ended(first, EXIT_WITHIN) != 0:
                failures.append("the first process ended with %r" % first.returncode)
            running = second

        out.drain()
        if out.first(lambda line: replied(line, command)) is None:
            failures.append("the %s's reply was not handed back on the main loop" % kind)
        running.send_signal(signal.SIGTERM)
        if ended(running, 60) != 0:
            failures.append("the last start ended with %r after SIGTERM" % running.returncode)
    finally:
        for p in procs:
            if p.poll() is None:
                p.kill()
                p.wait()

    # Every start came after the shut-down before it.
    marks = [("start" if "uygulama başladı" in line else "end") for line in log_lines(data)
             if "uygulama başladı" in line or "uygulama kapandı" in line]
    if any(a == b for a, b in zip(marks, marks[1:])) or (marks and marks[-1] != "end"):
        failures.append("the starts and shut-downs in the log overlap: %s" % " ".join(marks))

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
    if kind == "backup":
        taken = manual_backups(data) - backups_before
        if len(taken) != 1:
            failures.append("wanted the one backup taken with the button, found %r" % sorted(taken))
    wal = os.path.join(data, "data", "orvanta.db-wal")
    if os.path.exists(wal) and os.path.getsize(wal) > 0:
        failures.append("the write-ahead log holds %d bytes after the close" % os.path.getsize(wal))
    last = log_lines(data)[-1]
    if "uygulama kapandı" not in last:
        failures.append("the log does not end with the shut-down line: %r" % last)
    check, = import_book.host_calls(host, data, [("check_data", {})])
    if not check.get("ok") or check.get("entries", 0) < ROWS:
        failures.append("the data check: %r" % check)
    return failures


CASES = [
    ("import", "the close button", close_button),
    ("import", "SIGTERM", by_signal(signal.SIGTERM)),
    ("backup", "the close button", close_button),
    ("backup", "SIGINT", by_signal(signal.SIGINT)),
]


def main():
    app, host = sys.argv[1], sys.argv[2]
    if not shutil.which("Xvfb"):
        print("Xvfb is missing; skipped")
        return 77
    from selftest_lines import fresh_display

    failed = 0
    times = []
    for kind, way, close in CASES:
        name = "%s, closed by %s" % (kind, way)
        print("-- " + name)
        work = tempfile.mkdtemp(prefix="orvanta-close-work-")
        with fresh_display() as (display, x):
            failures = run_case(app, host, display, x, work, kind, way, close, times)
        for failure in failures:
            print("FAIL: %s: %s" % (name, failure))
        if failures:
            print("data kept in " + work)
            failed += 1
        else:
            shutil.rmtree(work, ignore_errors=True)
    for line in times:
        print(line)
    if failed:
        return 1
    print("closed during the work, the program started again at once shows a window, and the work ended whole")
    return 0


if __name__ == "__main__":
    sys.exit(main())
