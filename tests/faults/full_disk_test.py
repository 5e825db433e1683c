#!/usr/bin/env python3
"""The data folder's disk fills up (the fault library makes every write that
would grow a file there fail with ENOSPC) while the test host backs up,
checks a backup, restores and posts. Each call fails with its own code: a
backup with backup_failed or disk_full and nothing of it left in the backup
folder (its snapshot's rollback journal included), the picker's check with
backup_not_readable and no verification copy left, a restore of a sound
backup with restore_failed and no incoming copy left, a posting with
disk_full. Once there is room again every one of them works, and the
database is whole with every acknowledged entry. Then the folder an export
is saved to fills up while a report is exported over an earlier file of
the same name: export_write_failed, the earlier file byte for byte as it
was and nothing beside it; with room again the new file replaces it whole.

Usage: full_disk_test.py path/to/orvanta-host path/to/fault_shim.so"""
import io
import os
import re
import sys
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fault_host import (Host, acknowledged, backup_file, book, cash, check_folder, code_of, count, data, expense, fail,
                        finish, pick, saved)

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


def export(fmt, to):
    """The record list up to `to`: every period of it is proposed under one name on one day."""
    return {"bookId": book, "request": {"kind": "records", "from": "2025-01-01", "to": to, "today": "2025-06-30"},
            "format": fmt, "dialogTitle": "Kaydet"}


def read(path):
    with open(path, "rb") as f:
        return f.read()


def contents(fmt, content):
    """What a file holds apart from the time the writers stamp into XLSX and
    PDF files; None when it is no whole file of its kind."""
    if fmt == "xlsx":
        try:
            with zipfile.ZipFile(io.BytesIO(content)) as z:
                return {n: z.read(n) for n in z.namelist() if n != "docProps/core.xml"}
        except zipfile.BadZipFile:
            return None
    if fmt == "pdf":
        if not content.startswith(b"%PDF-") or not content.rstrip().endswith(b"%%EOF"):
            return None
        return re.sub(rb"/CreationDate \(D:[0-9Z+']*\)", b"", content)
    return content if content.endswith(b"\r\n") else None


# The earlier file holds the first half of the year; the whole year, written
# over it, needs more room than is left: none, a page, or half of it.
h = Host("exports with room")
made = {}
for fmt in ("csv", "xlsx", "pdf"):
    path = h.must("export_report", export(fmt, "2025-12-31"))
    year = read(path)
    h.must("export_report", export(fmt, "2025-06-30"))
    made[fmt] = (path, year, read(path))
h.close()
for fmt, (path, year, earlier) in made.items():
    if len(earlier) >= len(year) or contents(fmt, year) is None:
        fail(f"{fmt}: the first half ({len(earlier)} bytes) is no smaller part of the year ({len(year)} bytes)")
    for room in [r for r in (0, 4096, len(year) // 2) if r < len(year)]:
        label = f"{fmt} export over an earlier file with {room} bytes of room"
        h = Host(label, {"OV_FAULT_DISK_FULL": 1, "OV_FAULT_DISK_UNDER": saved, "OV_FAULT_DISK_ROOM": room})
        h.must("get_workspace")
        names = sorted(os.listdir(saved))
        h.arm()
        reply = h.call("export_report", export(fmt, "2025-12-31"))
        h.disarm()
        count(f"export_report {code_of(reply) or 'ok'}")
        if code_of(reply) != "export_write_failed":
            fail(f"{label} answered {reply}")
        if read(path) != earlier:
            fail(f"{label} changed the earlier file: {len(read(path))} bytes, not {len(earlier)}")
        if sorted(os.listdir(saved)) != names:
            fail(f"{label} left {sorted(set(os.listdir(saved)) - set(names))}")
        again = h.call("export_report", export(fmt, "2025-12-31"))
        replaced = read(path)
        if not again or again.get("ok") != path:
            fail(f"{label}, then with room: {again}")
        elif contents(fmt, replaced) != contents(fmt, year):
            fail(f"{label}, then with room: {len(replaced)} bytes, not the year's {len(year)}")
        # The next round starts from the earlier file again.
        with open(path, "wb") as f:
            f.write(earlier)
        h.close()
        check_folder(label, acknowledged)
finish("full disk: each call failed with its code, left nothing, and worked once there was room")
