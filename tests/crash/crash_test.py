#!/usr/bin/env python3
"""Kills the test host with SIGKILL at random moments while it posts
transactions, reopens the data folder each time, and checks that every
reopened database passes the full integrity check and that every entry whose
reply was received is there, whole. In every other round an outside SQLite
connection reads the live file before the postings, as a backup tool or a
report script would while the application runs. Fixed seed, bounded rounds."""
import atexit
import os
import random
import sqlite3
import shutil
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from orvanta_host import Host  # noqa: E402

HOST = sys.argv[1] if len(sys.argv) > 1 else "build/bin/orvanta-host"
ROUNDS = int(os.environ.get("CRASH_ROUNDS", "12"))
rng = random.Random(20251227)


def start_host(data_dir):
    return Host(HOST, data_dir)


def check_database(path, acknowledged):
    db = sqlite3.connect(path)
    try:
        result = db.execute("PRAGMA integrity_check").fetchall()
        assert result == [("ok",)], f"integrity_check: {result}"
        fk = db.execute("PRAGMA foreign_key_check").fetchall()
        assert fk == [], f"foreign_key_check: {fk}"
        for key, entry_id in acknowledged.items():
            row = db.execute("SELECT id, status FROM entries WHERE idempotency_key = ?", (key,)).fetchone()
            assert row is not None, f"acknowledged entry {key} is missing"
            assert row[0] == entry_id and row[1] == "POSTED", f"entry {key}: {row}"
            lines = db.execute("SELECT COUNT(*), SUM(amount) FROM entry_lines WHERE entry_id = ?", (entry_id,)).fetchone()
            assert lines[0] >= 2 and lines[1] == 0, f"entry {key} lines: {lines}"
        drafts = db.execute("SELECT COUNT(*) FROM entries WHERE status = 'DRAFT'").fetchone()[0]
        assert drafts == 0, f"{drafts} half-written entries"
    finally:
        db.close()


def outside_read(path):
    """An SQLite client of another process that opens the live file, reads and closes."""
    db = sqlite3.connect(path, timeout=5)
    try:
        db.execute("SELECT COUNT(*) FROM entries").fetchone()
    finally:
        db.close()


def main():
    data_dir = tempfile.mkdtemp(prefix="orvanta-crash-")
    atexit.register(shutil.rmtree, data_dir, ignore_errors=True)
    db_path = os.path.join(data_dir, "data", "orvanta.db")
    host = start_host(data_dir)
    ws = host.call("complete_setup", {"profiles": ["personal"], "name": "Çökme Defteri"})
    book = ws["activeBook"]["id"]
    cash = host.call("add_account", {"bookId": book, "input": {"kind": "CASH", "name": "Kasa"}, "today": "2025-01-01"})["id"]
    category = host.call("list_categories", {"bookId": book, "income": False})[0]["id"]
    host.close()

    acknowledged = {}
    posted = 0
    outside_rounds = 0
    for round_no in range(ROUNDS):
        host = start_host(data_dir)
        in_flight = {}
        outside = round_no % 2 == 1
        if outside:
            host.call("get_workspace", {})  # the opening is over
            outside_read(db_path)
        # Some replies arrive before the kill, some calls are cut off mid-way.
        kill_after = rng.randint(3, 40)
        burst = kill_after + rng.randint(1, 20)
        for i in range(burst):
            key = f"r{round_no}-{i}"
            day = 1 + (i % 28)
            call_id = host.send("add_transaction", {
                "bookId": book, "income": False,
                "input": {"amount": f"{rng.randint(1, 99999)},{rng.randint(0, 99):02d}", "categoryId": category,
                          "accountId": cash, "date": f"2025-02-{day:02d}", "description": f"çökme {key}",
                          "idempotencyKey": key}})
            in_flight[call_id] = key
        for _ in range(kill_after):
            reply = host.receive()
            if "ok" in reply:
                acknowledged[in_flight[reply["id"]]] = reply["ok"]["entryId"]
                posted += 1
        time.sleep(rng.random() * 0.02)
        host.kill()
        check_database(db_path, acknowledged)
        outside_rounds += outside

    # A clean start after the last kill still opens the database and answers.
    host = start_host(data_dir)
    host.call("get_workspace", {})
    host.close()
    check_database(db_path, acknowledged)
    print(f"crash test: {ROUNDS} kills ({outside_rounds} after an outside reader), "
          f"{posted} acknowledged postings all present and whole")


if __name__ == "__main__":
    main()
