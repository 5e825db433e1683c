#!/usr/bin/env python3
"""Dates in the page read day first whatever the system's locale.

The application starts under the C locale (LANG=C.UTF-8), under which
WebKit would otherwise tell the page "C" (and en-US to its date formatting)
and lay out native date fields month first (12/28/2026). The page must report "tr-TR" as its language and
as the default locale of its date formatting, and a native date field must
take a date typed as a Turkish user types it: the day, Tab, the month, Tab,
the year (2 8 Tab 1 2 Tab 2 0 2 6) gives 2026-12-28. A screenshot of a field
showing that date is written into $OV_WINDOW_SHOTS when it is set.

Usage: date_field_test.py path/to/orvanta   (exit 77: skipped)
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "window-bench"))
sys.path.insert(0, HERE)
from selftest_lines import SelftestLines, fresh_display, page_script  # noqa: E402

KEYS = ["2", "8", "Tab", "1", "2", "Tab", "2", "0", "2", "6", "Tab"]


def main():
    app = sys.argv[1]
    if not shutil.which("Xvfb"):
        print("Xvfb is missing; skipped")
        return 77
    import xshot

    work = tempfile.mkdtemp(prefix="orvanta-date-field-")
    proc = None
    failures = []
    language, result = None, None
    with fresh_display() as (display, x):
        try:
            runtime = os.path.join(work, "runtime")
            os.makedirs(runtime, mode=0o700)
            env = dict(os.environ, DISPLAY=display, GDK_BACKEND="x11", XDG_RUNTIME_DIR=runtime,
                       DIZERUR_EDER_ARIVOZE=os.path.join(work, "data"), LANG="C.UTF-8", LC_ALL="C.UTF-8",
                       ORVANTA_SELFTEST="1",
                       ORVANTA_SELFTEST_SCRIPT=page_script(work, "date_field.js", "drive_basics.js"))
            for name in ("WAYLAND_DISPLAY", "LANGUAGE"):
                env.pop(name, None)
            proc = subprocess.Popen([app], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            lines = SelftestLines(proc)
            next_line = lines.next

            def press(key, seconds=30):
                return lines.press(x, key, seconds)

            while (got := next_line(90)) is not None and got[0] != "":
                word, rest = got
                if word == "language":
                    language = json.loads(rest)
                elif word == "shown":
                    # The window sits at the top left of the screen, so the field's
                    # place in the page is its place on the screen.
                    left, top, width, height = (int(v) for v in rest.split())
                    shot = xshot.grab(display).crop(left, top, width, height)
                    folder = os.environ.get("OV_WINDOW_SHOTS")
                    if folder:
                        os.makedirs(folder, exist_ok=True)
                        path = os.path.join(folder, "date-field-c-locale.png")
                        shot.save_png(path)
                        print("screenshot of the date field: " + path)
                elif word == "typing":
                    # As a window manager gives the window the keyboard when it is
                    # clicked; the window takes a moment to pass it to the page, so
                    # a key that changes nothing is pressed until the page has one.
                    for window in x.windows_of(proc.pid):
                        if x.viewable(window):
                            x.focus(window)
                    if not any(press("Shift_L", 0.5) for _ in range(120)):
                        failures.append("the page got no key")
                        break
                    for key in KEYS:
                        if not press(key):
                            failures.append("the page did not get the key %s" % key)
                            break
                elif word != "key":
                    result = (word + " " + rest).strip()
                    break
            proc.wait(60)
            proc = None
        finally:
            if proc is not None:
                proc.kill()
                proc.wait()
            shutil.rmtree(work, ignore_errors=True)

    print("the page's language: %s" % json.dumps(language))
    if not language:
        failures.append("the page did not report its language")
    else:
        if language.get("language") != "tr-TR":
            failures.append("navigator.language is %r, wanted 'tr-TR'" % language.get("language"))
        if (language.get("languages") or [None])[0] != "tr-TR":
            failures.append("navigator.languages is %r, wanted 'tr-TR' first" % language.get("languages"))
        if language.get("intl") != "tr-TR":
            failures.append("the default locale of date formatting is %r, wanted 'tr-TR'" % language.get("intl"))
    try:
        typed = json.loads(result or "").get("typed")
    except (ValueError, AttributeError):
        typed = None
        failures.append("the self-test ended without the typed value: %r" % result)
    print("2 8 Tab 1 2 Tab 2 0 2 6 typed into a date field gives %r" % typed)
    if typed is not None and typed != "2026-12-28":
        failures.append("the date field took the keys as %r, wanted 2026-12-28 (day, month, year)" % typed)
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
