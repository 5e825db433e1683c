#!/usr/bin/env python3
"""No control of the income, expense and transfer forms moves when a choice
is made in a fresh form, as laid out by the window's own web engine
(WebKitGTK lays out a fieldset's legend apart; the browser tests run
Chromium). The forms' choices are made by steady_form.js on a book with two
accounts.

Usage: steady_form_test.py path/to/orvanta path/to/orvanta-host   (exit 77: skipped)
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "window-bench"))
sys.path.insert(0, HERE)
from import_book import host_calls  # noqa: E402
from selftest_lines import page_script  # noqa: E402


def main():
    app, host = sys.argv[1], sys.argv[2]
    if not shutil.which("Xvfb"):
        print("Xvfb is missing; skipped")
        return 77
    import window_bench

    work = tempfile.mkdtemp(prefix="orvanta-steady-form-")
    xvfb, display = window_bench.start_xvfb()
    try:
        data = os.path.join(work, "data")
        today = time.strftime("%Y-%m-%d")
        setup, = host_calls(host, data, [("complete_setup", {"profiles": ["personal"], "name": "Ev"})])
        book = setup["activeBook"]["id"]
        host_calls(host, data, [("add_account", {
            "bookId": book, "today": today,
            "input": {"kind": kind, "name": name, "currency": None, "openingAmount": "5.000", "openingRate": None,
                      "card": None}}) for kind, name in (("CASH", "Cüzdan"), ("BANK", "Banka"))])
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        env = dict(os.environ, DISPLAY=display, GDK_BACKEND="x11", XDG_RUNTIME_DIR=runtime, DIZERUR_EDER_ARIVOZE=data,
                   ORVANTA_SELFTEST="1", ORVANTA_SELFTEST_SCRIPT=page_script(work, "steady_form.js"))
        env.pop("WAYLAND_DISPLAY", None)
        out = subprocess.run([app], env=env, capture_output=True, text=True, timeout=120)
        lines = [l[len("SELFTEST "):].strip() for l in out.stdout.splitlines() if l.startswith("SELFTEST ")]
        if not lines or not lines[-1].startswith("moves "):
            print("FAIL: the forms were not gone through: %r\n%s" % (lines, out.stderr[-2000:]))
            return 1
        moves = json.loads(lines[-1][len("moves "):])
        for move in moves:
            print("FAIL: moved: " + move)
        if moves:
            return 1
        print("no control moved in the income, expense and transfer forms")
        return 0
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
