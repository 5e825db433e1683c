#!/usr/bin/env python3
"""The window keeps repainting while an import of 50,000 rows runs.

A book with a cash account is set up through the test host; the real window,
under its own virtual X server, is then driven through the import screen with
a file of 50,000 rows (tests/window/import_drive.js), and once the rows are
being written the page also sends get_lock_status, which needs the database
and so waits for the import. Each time the page's progress bar shows a new
figure, the X screen is captured: the progress must move through several
figures before the import ends, and the bar must look different on screen at
the first and the last, which it could not if the window's main loop waited on
the database while the import holds it.

Usage: import_repaint_test.py path/to/orvanta path/to/orvanta-host   (exit 77: skipped)
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "window-bench"))

ROWS = 50000


def main():
    app, host = sys.argv[1], sys.argv[2]
    if not shutil.which("Xvfb"):
        print("Xvfb is missing; skipped")
        return 77
    import import_book
    import window_bench
    import xshot
    from selftest_lines import page_script

    work = tempfile.mkdtemp(prefix="orvanta-import-repaint-")
    xvfb, display = window_bench.start_xvfb()
    proc = None
    try:
        data, pick = import_book.prepare(host, work, ROWS)

        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ, DISPLAY=display, GDK_BACKEND="x11", XDG_RUNTIME_DIR=runtime, DIZERUR_EDER_ARIVOZE=data,
                   ORVANTA_SELFTEST="1", ORVANTA_SELFTEST_SCRIPT=page_script(work, "import_drive.js", "drive_basics.js"),
                   ORVANTA_DENEME_SECIM=pick)
        env.pop("WAYLAND_DISPLAY", None)
        proc = subprocess.Popen([app], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        shots, result = [], None
        for line in proc.stdout:
            if not line.startswith("SELFTEST "):
                continue
            words = line.split()
            if words[1] == "progress":
                shots.append((int(words[2]), tuple(int(w) for w in words[3:7]), xshot.grab(display)))
            elif words[1] == "rows":
                print("running: " + " ".join(words[2:]))
            elif words[1] == "waited":
                print("get_lock_status, sent at the first progress, answered after %s ms" % words[2])
            else:
                result = line[len("SELFTEST "):].strip()
                break
        proc.wait(60)
        proc = None

        failures = []
        if not result or not result.startswith("done"):
            failures.append("the import did not end well: %r" % result)
        moving = [shot for shot in shots if 0 < shot[0] < 100]
        figures = sorted({p for p, _, _ in moving})
        print("progress figures seen while importing: %s" % figures)
        if len(figures) < 3:
            failures.append("the progress showed %d figures between 0 and 100, wanted at least 3" % len(figures))
        else:
            # The window sits at the top left of the screen, so the bar's place in
            # the page is its place on the screen.
            (low, bar, first), (high, _, last) = moving[0], moving[-1]
            changed = xshot.changed_pixels(first.crop(*bar), last.crop(*bar))
            print("pixels of the progress bar changed on screen between %d%% and %d%%: %d of %d"
                  % (low, high, changed, bar[2] * bar[3]))
            if changed < bar[2] * bar[3] // 4:
                failures.append("the progress bar on screen hardly changed while the progress moved")
            first.save_png(os.path.join(work, "first.png"))
            last.save_png(os.path.join(work, "last.png"))
        for failure in failures:
            print("FAIL: " + failure)
        if failures:
            print("screenshots kept in " + work)
            work = None
            return 1
        print("the window repainted during the import")
        return 0
    finally:
        if proc is not None:
            proc.kill()
            proc.wait()
        xvfb.terminate()
        xvfb.wait()
        if work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
