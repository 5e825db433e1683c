"""The self-test lines of a running application, read as they come, for the
window tests that answer what the page's script asks (a key, a click), and
the virtual display such a test runs on.

SelftestLines(proc).next(seconds) -> (word, rest) of the next "SELFTEST word
rest" line, None when none came in time, ("", "") once the process ended.
SelftestLines(proc).press(x, key) presses a key on the xwindow.Display x and
waits until the page reports it ("key <name>").
fresh_display() -> a context of (display name, xwindow.Display) on an Xvfb
of its own.
page_script(work, name, shared) -> the path of the script `name` of this
folder after what it shares with others (by default the waits of
page_waits.js; drive_basics.js for the scripts that drive a screen), written
as one file in `work`.
"""

import contextlib
import os
import queue
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "window-bench"))

# The page's name of a key where it differs from the X name.
PAGE_KEY = {"Shift_L": "Shift"}


@contextlib.contextmanager
def fresh_display():
    import window_bench
    import xwindow

    xvfb, display = window_bench.start_xvfb()
    x = xwindow.Display(display)
    try:
        yield display, x
    finally:
        x.close_display()
        xvfb.terminate()
        xvfb.wait()


class SelftestLines:
    def __init__(self, proc):
        self._lines = queue.Queue()
        threading.Thread(target=lambda: [self._lines.put(l) for l in proc.stdout] + [self._lines.put(None)],
                         daemon=True).start()

    def next(self, seconds):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            try:
                line = self._lines.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                return None
            if line is None:
                return ("", "")
            if line.startswith("SELFTEST "):
                word, _, rest = line[len("SELFTEST "):].strip().partition(" ")
                return word, rest
        return None

    def press(self, x, key, seconds=30):
        x.press_keys([key])
        while (got := self.next(seconds)) is not None and got[0] != "":
            if got == ("key", PAGE_KEY.get(key, key)):
                return True
        return False


def page_script(work, name, shared="page_waits.js"):
    """The self-test script `name` after what it shares with the others, as a file in `work`."""
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(work, name)
    with open(path, "w", encoding="utf-8") as out:
        for part in (shared, name):
            with open(os.path.join(here, part), encoding="utf-8") as f:
                out.write(f.read() + "\n")
    return path
