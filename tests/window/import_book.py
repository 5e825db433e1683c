"""A data folder with a book ready for the import screen, and a file of many
rows for it, shared by the window tests that drive an import.

prepare(host, work, rows) -> (data folder, path of the dialog test hook's
file naming the rows file). host_calls(host, data, calls) runs commands
through the test host and answers their values.
"""

import json
import os
import subprocess
import sys
import time


def host_calls(host, data, calls):
    lines = "".join(json.dumps({"id": i, "cmd": name, "args": args}) + "\n" for i, (name, args) in enumerate(calls))
    out = subprocess.run([host], input=lines, capture_output=True, text=True, timeout=120,
                         env=dict(os.environ, DIZERUR_EDER_ARIVOZE=data))
    replies = {}
    for line in out.stdout.splitlines():
        reply = json.loads(line)
        replies[reply["id"]] = reply
    for i, (name, _) in enumerate(calls):
        if "ok" not in replies.get(i, {}):
            sys.exit("FAIL: %s through the test host: %r" % (name, replies.get(i)))
    return [replies[i]["ok"] for i in range(len(calls))]


def prepare(host, work, rows):
    """A book "Ev" with the cash account "Cüzdan", and a file of `rows` expense rows."""
    data = os.path.join(work, "data")
    today = time.strftime("%Y-%m-%d")
    setup, = host_calls(host, data, [("complete_setup", {"profiles": ["personal"], "name": "Ev"})])
    host_calls(host, data, [("add_account", {
        "bookId": setup["activeBook"]["id"], "today": today,
        "input": {"kind": "CASH", "name": "Cüzdan", "currency": None, "openingAmount": "5.000",
                  "openingRate": None, "card": None}})])

    path = os.path.join(work, "hesap.csv")
    with open(path, "w", encoding="utf-8") as f:
        f.write("Tarih;Açıklama;Tutar\n")
        for i in range(rows):
            f.write("%02d.%02d.2026;Alışveriş %d;-%d,%02d\n" % (1 + i % 28, 1 + i % 11, i, 1 + i % 900, i % 100))
    pick = os.path.join(work, "secim.txt")
    with open(pick, "w") as f:
        f.write(path)
    return data, pick
