#!/usr/bin/env python3
"""Nothing moves under the pointer, in the window's own web engine, with the
real pointer and wheel: the first choices and an empty save of every dialog
and panel that changes keep what stands above the change where it was (a
choice keeps its own size to the pixel); a choice on the scrolled backup tab,
the settings tabs and ten notches of a sideways swipe on every screen leave
the top bar and the menu in place, and the page root never scrolls; a message
that answers a press (a wrong recovery code on the lock screen, a password too
short on the security tab) is in view; the new recovery code of the lock
screen stands on one line. steady_layout.js goes through the screens and says
where to click and turn the wheel; this side does it with XTest (a press that
something else came under before it landed is kept from the page and made
again, and noted). Pictures of a few of the screens are written into
$OV_WINDOW_SHOTS when it is set.

Usage: steady_layout_test.py path/to/orvanta path/to/orvanta-host PART   (exit 77: skipped)
PART: dialogs (the lock screen, the security tab and the centred dialogs),
panels (the side panels) or screens (the import, the backup tab, the settings
tabs and the sideways swipe on every screen).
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
from selftest_lines import SelftestLines, fresh_display, page_script  # noqa: E402

MODULES = ["accounts", "debts", "loans", "people", "calendar", "recurring", "budget", "farm", "livestock", "activities",
           "goals", "gold"]


# The parts of the screens, each gone through by a run of its own, side by side.
PARTS = ("dialogs", "panels", "screens")


def prepare(host, data, locked):
    """A book with every module shown, VAT, two money accounts and a card, an expense, a monthly item to record and a
    second book (so that the book switcher and the all-books screen show), automatic backups on and the lock on; the
    lock's recovery code."""
    today = time.strftime("%Y-%m-%d")
    setup, = host_calls(host, data, [("complete_setup", {"profiles": ["personal"], "name": "Ev"})])
    book = setup["activeBook"]["id"]
    account = lambda kind, name, opening, card=None: ("add_account", {  # noqa: E731
        "bookId": book, "today": today,
        "input": {"kind": kind, "name": name, "currency": None, "openingAmount": opening, "openingRate": None,
                  "card": card}})
    status, = host_calls(host, data, [("get_backup_status", {})])
    settings = dict(status["settings"], autoEnabled=True)
    cash, _, _, market = host_calls(host, data, [
        account("CASH", "Cüzdan", "5.000"),
        account("BANK", "Banka", "20.000"),
        account("CREDIT_CARD", "Kredi kartı", None, {"limit": "20.000", "statementDay": 5, "dueDay": 15}),
        ("list_categories", {"bookId": book, "income": False, "includeArchived": False}),
    ])
    market = next(c for c in market if c["name"] == "Market")
    entry = {"amount": "120", "categoryId": market["id"], "accountId": cash["id"], "date": today, "description": "Pazar",
             "idempotencyKey": "steady-1", "rate": None, "vat": None, "partyId": None, "deferred": None,
             "installments": None, "activityId": None, "repeat": None}
    item = {"income": False, "name": "Aidat", "amount": "300", "categoryId": market["id"], "accountId": cash["id"],
            "unit": "MONTH", "every": 1, "startDate": today, "endDate": None, "autoPost": False, "note": None,
            "partyId": None, "activityId": None, "vat": None}
    replies = host_calls(host, data, [
        *[("set_module_visible", {"bookId": book, "module": m, "visible": True}) for m in MODULES],
        ("set_vat_enabled", {"bookId": book, "enabled": True}),
        ("add_transaction", {"bookId": book, "income": False, "input": entry}),
        ("add_recurring", {"bookId": book, "input": item, "today": today}),
        ("create_book", {"profiles": ["family"], "name": "Aile", "currency": None}),
        ("set_active_book", {"bookId": book}),
        ("save_backup_settings", {"settings": settings}),
        *([("enable_app_lock", {"password": "ilkparola"})] if locked else []),
    ])
    return replies[-1] if locked else None


def import_file(work):
    """A text file of rows for the import steps, and the dialog test hook's file naming it."""
    path = os.path.join(work, "hesap.csv")
    with open(path, "w", encoding="utf-8") as f:
        f.write("Tarih;Açıklama;Tutar;Hesap\n")
        for i in range(30):
            f.write("%02d.03.2026;Alışveriş %d;-%d,50;%s\n" % (1 + i % 28, i, 10 + i, "Banka" if i % 2 else "Kasa"))
    pick = os.path.join(work, "secim.txt")
    with open(pick, "w") as f:
        f.write(path)
    return pick


def main():
    app, host, part = sys.argv[1], sys.argv[2], sys.argv[3]
    if part not in PARTS:
        sys.exit("the part is one of " + ", ".join(PARTS))
    if not shutil.which("Xvfb"):
        print("Xvfb is missing; skipped")
        return 77
    import xshot

    work = tempfile.mkdtemp(prefix="orvanta-steady-layout-")
    proc = errors = None
    result, trail, failures, stderr = None, [], [], ""
    with fresh_display() as (display, x):
        try:
            data = os.path.join(work, "data")
            # The part of the dialogs starts on the lock screen.
            code = prepare(host, data, part == "dialogs")
            runtime = os.path.join(work, "runtime")
            os.makedirs(runtime, mode=0o700)
            env = dict(os.environ, DISPLAY=display, GDK_BACKEND="x11", XDG_RUNTIME_DIR=runtime,
                       DIZERUR_EDER_ARIVOZE=data, ORVANTA_SELFTEST="1",
                       ORVANTA_SELFTEST_SCRIPT=page_script(work, "steady_layout.js"),
                       ORVANTA_SELFTEST_MARK=json.dumps({"part": part, "code": code}),
                       ORVANTA_DENEME_SECIM=import_file(work))
            env.pop("WAYLAND_DISPLAY", None)
            # Into a file: a pipe nobody reads would hold the application once it filled.
            errors = open(os.path.join(work, "stderr.txt"), "w+", encoding="utf-8", errors="replace")
            proc = subprocess.Popen([app], env=env, stdout=subprocess.PIPE, stderr=errors, text=True)
            lines = SelftestLines(proc)
            started, shots = time.monotonic(), 0
            while (got := lines.next(started + 240 - time.monotonic())) not in (None, ("", "")):
                word, rest = got
                if word == "click":
                    x.click(*(int(v) for v in rest.split()))
                elif word == "wheel":
                    direction, notches, left, top = rest.split()
                    x.wheel(int(left), int(top), direction, int(notches))
                elif word == "shot":
                    if os.environ.get("OV_WINDOW_SHOTS"):
                        os.makedirs(os.environ["OV_WINDOW_SHOTS"], exist_ok=True)
                        xshot.grab(display).save_png(os.path.join(os.environ["OV_WINDOW_SHOTS"], rest + ".png"))
                    # Away from the last click, so that the page sees the pointer move and goes on.
                    shots += 1
                    x.move(1 + shots % 2, 1)
                elif word == "phase":
                    trail.append("%s (%.1f s)" % (rest, time.monotonic() - started))
                else:
                    result = (word + " " + rest).strip()
                    break
            proc.wait(60)
            proc = None
        finally:
            if errors is not None:
                errors.seek(0)
                stderr = errors.read()[-2000:]
                errors.close()
            if proc is not None:
                proc.kill()
                proc.wait()
            shutil.rmtree(work, ignore_errors=True)

    if not result or not result.startswith("result "):
        print("FAIL: the screens were not gone through (last: %s): %r\n%s" % (trail[-1] if trail else "start", result, stderr))
        return 1
    found = json.loads(result[len("result "):])
    print("went through, from the start: " + ", ".join(trail))
    # Something came under the point between its measuring and the press: the press was kept from the page and made
    # again once the page stood still.
    for miss in found["missed"]:
        print("note: made again: " + miss)
    for where, steps in found["checked"].items():
        print("%s: %s" % (where, "; ".join(steps)))
    for move in found["moves"]:
        failures.append("moved: " + move)
    for message in found["unseen"]:
        failures.append("out of view: " + message)
    for code_line in found["wrapped"]:
        failures.append("wrapped: " + code_line)
    for failure in failures:
        print("FAIL: " + failure)
    if failures:
        return 1
    print("nothing moved under the pointer, the messages were in view, the recovery code stood on one line")
    return 0


if __name__ == "__main__":
    sys.exit(main())
