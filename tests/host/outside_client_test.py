#!/usr/bin/env python3
"""The host keeps its SQLite locks on the live database for as long as it
runs, so that another SQLite client (a backup tool, a reporting script) sees
it and leaves the write-ahead log alone. Each phase starts the host on a
folder that already holds a book (the ordinary start, and the reopening after
a restore), checks that /proc/locks lists the host's locks on orvanta.db and
orvanta.db-shm and that no outside process can take a write lock there,
writes, lets an outside SQLite connection read the file, writes again, kills
the host with SIGKILL and starts it again: both writes must be there.
Usage: outside_client_test.py path/to/orvanta-host"""
import atexit
import fcntl
import os
import shutil
import sqlite3
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing is written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from orvanta_host import Host  # noqa: E402

HOST = sys.argv[1]
root = tempfile.mkdtemp(prefix="orvanta-outside-")
atexit.register(shutil.rmtree, root, ignore_errors=True)
data = os.path.join(root, "Orvanta")
db_path = os.path.join(data, "data", "orvanta.db")
pick_file = os.path.join(root, "secim.txt")
failures = []

# SQLite's lock bytes: a reader holds a read lock in the shared range of the
# database file, and every connection one on the first byte of the
# shared-memory file's lock area while it has the file open.
SHARED_FIRST, SHARED_SIZE = 0x40000000 + 2, 510
SHM_DMS = 120 + 8


def want(cond, what):
    if not cond:
        failures.append(what)


def start_host():
    return Host(HOST, data, {"ORVANTA_DENEME_SECIM": pick_file})


def locks_of(pid, path):
    """The POSIX locks /proc/locks lists for the process on the file."""
    st = os.stat(path)
    found = []
    with open("/proc/locks") as f:
        for line in f:
            parts = line.split()
            if "->" in parts:  # a waiting request, not a lock held
                continue
            if parts[1] != "POSIX" or int(parts[4]) != pid:
                continue
            major, minor, inode = parts[5].split(":")
            if int(inode) == st.st_ino and os.makedev(int(major, 16), int(minor, 16)) == st.st_dev:
                found.append(parts[3])
    return found


def outside_write_lock_refused(path, start, size):
    """Whether another process is refused a write lock on the byte range."""
    fd = os.open(path, os.O_RDWR)
    try:
        fcntl.lockf(fd, fcntl.LOCK_EX | fcntl.LOCK_NB, size, start)
    except OSError:
        return True
    finally:
        os.close(fd)  # this test's own descriptor: only its own locks go
    return False


def outside_read(path):
    db = sqlite3.connect(path, timeout=5)
    try:
        return db.execute("SELECT name FROM books ORDER BY id").fetchone()[0]
    finally:
        db.close()


def phase(label, host, book):
    pid = host.proc.pid
    # The first command has run, so the opening is over, read-ahead and all.
    host.call("get_workspace", {})
    want(locks_of(pid, db_path), f"{label}: /proc/locks lists no lock of the host on orvanta.db")
    want(locks_of(pid, db_path + "-shm"), f"{label}: /proc/locks lists no lock of the host on orvanta.db-shm")
    want(outside_write_lock_refused(db_path, SHARED_FIRST, SHARED_SIZE),
         f"{label}: an outside process took a write lock on orvanta.db while the host ran")
    want(outside_write_lock_refused(db_path + "-shm", SHM_DMS, 1),
         f"{label}: an outside process took a write lock on orvanta.db-shm while the host ran")

    host.call("rename_book", {"bookId": book, "name": f"{label} B"})
    seen = outside_read(db_path)
    want(seen == f"{label} B", f"{label}: the outside reader saw {seen!r}")
    want(os.path.exists(db_path + "-wal") and os.path.exists(db_path + "-shm"),
         f"{label}: the outside reader deleted the log files of the running host: {sorted(os.listdir(os.path.dirname(db_path)))}")
    host.call("rename_book", {"bookId": book, "name": f"{label} C"})
    seen = outside_read(db_path)
    want(seen == f"{label} C", f"{label}: after the second write the outside reader saw {seen!r}")
    host.kill()

    host = start_host()
    name = host.call("get_workspace", {})["activeBook"]["name"]
    want(name == f"{label} C", f"{label}: after kill -9 the book is {name!r}, not the acknowledged {label} C")
    return host


def main():
    host = start_host()
    book = host.call("complete_setup", {"profiles": ["personal"], "name": "A"})["activeBook"]["id"]
    host.call("backup_now", {"today": "2026-03-01"})
    host.close()

    host = phase("start", start_host(), book)

    # The reopening after a restore opens the file as a start does.
    backups = os.path.join(data, "backups", "auto")
    backup = os.path.join(backups, sorted(os.listdir(backups))[-1])
    with open(pick_file, "w") as f:
        f.write(backup)
    host.call("pick_backup_file", {"title": "Yedek", "filterName": "Yedek"})
    host.call("restore_backup", {"path": backup})
    host = phase("restore", host, book)
    host.close()

    for f in failures:
        print("FAIL:", f)
    print("outside client checks", "failed" if failures else "passed")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
