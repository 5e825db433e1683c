#!/usr/bin/env python3
"""The data folder's disk fills up (the fault library makes every write that
would grow a file there fail with ENOSPC) while the test host backs up,
checks a backup, restores and posts. Each call fails with its own code: a
backup with backup_failed or disk_full and nothing of it left in the backup
folder (its snapshot's rollback journal included), the picker's check with
backup_not_readable and no verification copy left, a restore of a sound
backup with restore_failed and no incoming copy left, a posting with
disk_full. Once there is room again every one of them works, and the
database is whole with every acknowledged entry.

Usage: full_disk_test.py path/to/orvanta-host path/to/fault_shim.so"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_host import (Host, acknowledged, backup_file, book, cash, check_folder, code_of, count, data, expense, fail,
                        finish, pick)

backup_folder = os.path.dirname(backup_file)
full_disk = {"OV_FAULT_DISK_FULL": 1, "OV_FAULT_DISK_UNDER": data}
posting = 0


def post():
    global posting
    posting += 1
    key = f"dolu-{posting}"
    args = {"bookId": book, "income": False,
            "input": {"amount": "12,50", "categoryId": expense, "accountId": cash, "date": "2025-08-01",
                      "description": "disk dolu", "idempotencyKey": key}}
    return key, args


def restored(cmd):
    """A restore brings back the backup, taken before any of this test's postings."""
    if cmd == "restore_backup":
        for key in [k for k in acknowledged if k.startswith("dolu-")]:
            del acknowledged[key]


# How much room is left when each call starts: none, a page, part of the
# database copy, nearly all of it, and all of it but what the archive needs.
ROOMS = [0, 4096, 65536, 262144, 390000]
# (what, the call, the codes a full disk may give it)
CASES = [
    ("backup", "backup_now", {"today": "2025-07-02"}, {"backup_failed", "disk_full"}),
    ("check of a picked backup", "pick_backup_file", {"title": "Yedek", "filterName": "Yedekler"},
     {"backup_not_readable"}),
    ("restore of a sound backup", "restore_backup", {"path": backup_file}, {"restore_failed"}),
    ("posting", "add_transaction", None, {"disk_full"}),
]
pick(backup_file)
for room in ROOMS:
    h = Host(f"full disk, {room} bytes of room", dict(full_disk, OV_FAULT_DISK_ROOM=room))
    h.must("pick_backup_file", {"title": "Yedek", "filterName": "Yedekler"})  # picked while there is room
    backups_before = sorted(os.listdir(backup_folder))
    for what, cmd, args, codes in CASES:
        label = f"{what} with {room} bytes of room"
        key = None
        if args is None:
            key, args = post()
        h.arm()
        reply = h.call(cmd, args)
        h.disarm()
        count(f"{cmd} {code_of(reply) or 'ok'}")
        if reply and "ok" in reply:
            # It fitted: the room was enough for this one.
            restored(cmd)
            if key:
                acknowledged[key] = reply["ok"]["entryId"]
        elif code_of(reply) not in codes:
            fail(f"{label} answered {reply}, not one of {sorted(codes)}")
        elif sorted(os.listdir(backup_folder)) != backups_before:
            fail(f"{label} changed the backup folder: {sorted(os.listdir(backup_folder))}")
        check_folder(label, acknowledged)
        # Room again: the same call works.
        again = h.call(cmd, args)
        if not again or "ok" not in again:
            fail(f"{label}, then with room: {again}")
        else:
            restored(cmd)
            if key and key not in acknowledged:
                acknowledged[key] = again["ok"]["entryId"]
        backups_before = sorted(os.listdir(backup_folder))
    h.close()
check_folder("after the full disk", acknowledged)
finish("full disk: each call failed with its code, left nothing, and worked once there was room")
