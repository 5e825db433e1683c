"""A data folder with a book ready for the import screen, and a file of many
rows for it, shared by the window tests that drive an import.

prepare(host, work, rows) -> (data folder, path of the dialog test hook's
file naming the rows file). imported(host, work, rows) -> the data folder
with those rows already imported through the test host. host_calls(host,
data, calls) runs commands through the test host and answers their values.
"""

import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import orvanta_host  # noqa: E402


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


def imported(host, work, rows):
    """The data folder of prepare(), with its rows imported as expenses of "Cüzdan"."""
    data, pick = prepare(host, work, rows)
    h = orvanta_host.Host(host, data, {"ORVANTA_DENEME_SECIM": pick})
    try:
        book = h.call("get_workspace", {})["activeBook"]["id"]
        expense = h.call("list_categories", {"bookId": book, "income": False})[0]["id"]
        account = [a for a in h.call("list_accounts", {"bookId": book}) if a["name"] == "Cüzdan"][0]["id"]
        path = h.call("pick_import_file", {"bookId": book, "title": "Dosya", "filterName": "Tablo"})["path"]
        spec = {"path": path, "mapping": ["date", "description", "amount"], "amountMode": "signed",
                "defaultAccountId": account, "defaultExpenseCategoryId": expense}
        h.call("preview_import", {"bookId": book, "spec": spec})  # a run posts what its preview showed
        done = h.call("run_import", {"bookId": book, "spec": spec, "today": time.strftime("%Y-%m-%d")})
        if done.get("imported") != rows:
            sys.exit("FAIL: the test host imported %r of %d rows" % (done.get("imported"), rows))
    finally:
        h.close()
    return data
