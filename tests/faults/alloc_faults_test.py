#!/usr/bin/env python3
"""Allocation failures injected into the test host by a preloaded library
while it starts, backs up, restores, imports and exports. Every round checks
that the process never ends by a signal (an abort), that every call gets its
answer, that a failure injected into operator new alone never poisons the
database (SQLite allocates through malloc and rolls back without it), and
afterwards that the database passes the integrity check with every
acknowledged entry whole and that no temporary file is left behind. Fixed
seeds, bounded rounds.

Usage: alloc_faults_test.py path/to/orvanta-host path/to/fault_shim.so"""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_host import (Host, acknowledged, backup_file, book, check_folder, code_of, count, csv_path, expense, fail,
                        finish, income, pick)

report = lambda kind: {"kind": kind, "from": "2025-01-01", "to": "2025-12-31", "today": "2025-06-30"}
import_spec = {"path": csv_path, "mapping": ["date", "amount", "account", "description"], "amountMode": "signed",
               "defaultIncomeCategoryId": income, "defaultExpenseCategoryId": expense}
# What each kind of work calls while faults are armed, after `before` ran without them.
WORK = {
    "backup": (None, [("backup_now", {"today": "2025-07-01"})]),
    "restore": (lambda: pick(backup_file),
                [("pick_backup_file", {"title": "Yedek", "filterName": "Yedekler"}), ("restore_backup", {"path": backup_file})]),
    "import": (lambda: pick(csv_path),
               [("pick_import_file", {"bookId": book, "title": "Dosya", "filterName": "Tablo"}),
                ("get_import_columns", {"bookId": book, "path": csv_path}),
                ("preview_import", {"bookId": book, "spec": import_spec}),
                ("run_import", {"bookId": book, "spec": import_spec, "today": "2025-07-01"})]),
    "export": (None, [("export_report", {"bookId": book, "request": report(kind), "format": fmt, "dialogTitle": "Kaydet"})
                      for kind, fmt in (("records", "xlsx"), ("records", "csv"), ("summary", "pdf"))]),
}
# (one in how many allocations fails, smallest and largest size, seed, whether malloc fails too)
RATES = [(2, 20, 24, 11, False), (40, 0, 1 << 30, 12, False), (300, 0, 256, 13, False), (3000, 0, 1 << 30, 14, False),
         (200, 0, 1 << 30, 15, True)]


def probe(h, label, faults):
    """After the faults: the database answers, and, for faults of operator new alone, is not poisoned."""
    reply = h.call("list_categories", {"bookId": book, "income": False})
    if reply is None:
        return
    code = code_of(reply)
    count(f"probe {code or 'ok'}")
    if code == "database_lock_poisoned" and not faults["OV_FAULT_MALLOC"]:
        fail(f"{label}: the database was poisoned by a fault that left nothing half-done")


# Start-up under faults from its first milliseconds: it comes up (with its
# database, or with the open error its screen shows) or ends with its
# message, wherever among the lines of other faults that message stands.
for every, low, high, seed, in_malloc in ([] if os.environ.get("ALLOC_FAULTS_ONLY") else RATES):
    faults = {"OV_FAULT_EVERY": every, "OV_FAULT_MIN_SIZE": low, "OV_FAULT_MAX_SIZE": high, "OV_FAULT_SEED": seed,
              "OV_FAULT_MALLOC": int(in_malloc), "OV_FAULT_ARM_AT_MS": 5, "OV_FAULT_ARM_FOR_MS": 1500}
    label = f"start-up 1/{every} {low}-{high} bytes{' +malloc' if in_malloc else ''}"
    h = Host(label, faults, may_fail_to_start=True)
    first = h.call("get_workspace")
    if first is None and h.ended_with_its_message():
        count("start-up ended with its message")
    else:
        count(f"start-up first call {code_of(first) or 'ok'}")
        time.sleep(1.6)  # past the faults' window, which began as the host did
        probe(h, label, faults)
    h.close()
    # The folder is writable throughout: a fault while it is laid out is
    # told as what it is, not as permissions to fix.
    if "data_dir_not_writable" in h.stderr_text():
        fail(f"{label}: a fault in the layout was told as a folder that cannot be written: {h.stderr_text()[-500:]!r}")
    check_folder(label, acknowledged)

# Each kind of work under faults, several rounds in one process, which must
# go on answering between them. libxlsxwriter dereferences what its own failed
# malloc returned (worksheet_write_string), so the export gets faults of
# operator new alone.
ONLY = os.environ.get("ALLOC_FAULTS_ONLY")  # one kind of work, when looking into it
ONLY_RATE = os.environ.get("ALLOC_FAULTS_RATE")  # and one rate (its place in RATES)
for name, (before, calls) in WORK.items():
    if ONLY and name != ONLY:
        continue
    for place, (every, low, high, seed, in_malloc) in enumerate(RATES):
        if (in_malloc and name == "export") or (ONLY_RATE and int(ONLY_RATE) != place):
            continue
        faults = {"OV_FAULT_EVERY": every, "OV_FAULT_MIN_SIZE": low, "OV_FAULT_MAX_SIZE": high,
                  "OV_FAULT_SEED": seed, "OV_FAULT_MALLOC": int(in_malloc)}
        label = f"{name} 1/{every} {low}-{high} bytes{' +malloc' if in_malloc else ''}"
        h = Host(label, faults)
        h.must("get_workspace")  # up, and its fault library's signals set, before the first arming
        for round_no in range(2):
            if before:
                before()
            h.arm()
            for cmd, args in calls:
                reply = h.call(cmd, args)
                count(f"{cmd} {code_of(reply) or 'ok'}")
            h.disarm()
            probe(h, f"{label} round {round_no}", faults)
        h.close()
        check_folder(label, acknowledged)

# A clean start on what all that left: the application's own full check passes.
h = Host("final check")
checked = h.must("check_data")
if not checked.get("ok"):
    fail(f"check_data after the rounds: {checked}")
h.close()
check_folder("final check", acknowledged)

finish("allocation faults: no abort, every call answered, the database whole, nothing left behind")
