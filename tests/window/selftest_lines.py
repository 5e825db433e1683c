"""The self-test lines of a running application, read as they come, for the
window tests that answer what the page's script asks (a key, a click).

SelftestLines(proc).next(seconds) -> (word, rest) of the next "SELFTEST word
rest" line, None when none came in time, ("", "") once the process ended.
"""

import queue
import threading
import time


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
