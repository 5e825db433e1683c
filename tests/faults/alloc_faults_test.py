#!/usr/bin/env python3
"""Allocation failures injected into the test host by a preloaded library
while it starts, backs up, restores, imports and exports. Every round checks
that the process never ends by a signal (an abort), that every call gets its
answer, that a failure injected into operator new alone never poisons the
database (SQLite allocates through malloc and rolls back without it), and
afterwards that the database passes the integrity check with every
acknowledged entry whole and that no temporary file is left behind. Fixed
seeds, bounded rounds.

Usage: alloc_faults_test.py path/to/orvanta-host path/to/alloc_fault_shim.so"""
import atexit
import json
import os
import queue
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

HOST, SHIM = sys.argv[1], sys.argv[2]
ANSWER_LIMIT = 60  # seconds: a call without its answer by then counts as unanswered

work = tempfile.mkdtemp(prefix="orvanta-alloc-faults-")
atexit.register(shutil.rmtree, work, ignore_errors=True)
data = os.path.join(work, "veri")
db_path = os.path.join(data, "data", "orvanta.db")
pick_hook = os.path.join(work, "secim.txt")
saved = os.path.join(work, "kayit")
os.makedirs(saved)
csv_path = os.path.join(work, "ekstre.csv")
failures = []
tally = {}


def fail(what):
    failures.append(what)
    print("FAIL:", what, flush=True)


def count(what):
    tally[what] = tally.get(what, 0) + 1


def pick(path):
    with open(pick_hook, "w", encoding="utf-8") as f:
        f.write(path)


class Host:
    """The test host, with or without the fault library; `faults` holds its OV_FAULT_* settings."""

    def __init__(self, label, faults=None, may_fail_to_start=False):
        self.label = label
        self.may_fail_to_start = may_fail_to_start
        env = dict(os.environ, DIZERUR_EDER_ARIVOZE=data, ORVANTA_DENEME_SECIM=pick_hook, ORVANTA_DENEME_KAYIT=saved)
        if faults is not None:
            env["LD_PRELOAD"] = SHIM
            env["OV_FAULT_REPORT"] = os.path.join(work, "injected")
            env.update({k: str(v) for k, v in faults.items()})
        self.proc = subprocess.Popen([HOST], stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     env=env, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.stderr = []
        threading.Thread(target=self._read, daemon=True).start()
        threading.Thread(target=lambda: self.stderr.extend(self.proc.stderr), daemon=True).start()
        self.next_id = 0

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line)
        self.lines.put(None)

    def call(self, cmd, args=None):
        """The answer to one call: {"ok": ...} or {"error": ...}; None when none came."""
        self.next_id += 1
        try:
            self.proc.stdin.write(json.dumps({"id": self.next_id, "cmd": cmd, "args": args or {}}) + "\n")
            self.proc.stdin.flush()
        except BrokenPipeError:
            if not self.ended_with_its_message():
                fail(f"{self.label}: the host was gone before {cmd}: {self.exit_text()}")
            return None
        try:
            line = self.lines.get(timeout=ANSWER_LIMIT)
        except queue.Empty:
            fail(f"{self.label}: {cmd} was never answered")
            return None
        if line is None:
            if not self.ended_with_its_message():
                fail(f"{self.label}: the host ended without answering {cmd}: {self.exit_text()}")
            return None
        reply = json.loads(line)
        if reply.get("id") not in (self.next_id, None):
            fail(f"{self.label}: {cmd} got the answer of call {reply.get('id')}")
        return reply

    def exit_text(self):
        try:
            code = self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            return "still running"
        time.sleep(0.1)
        return f"exit {code}, {''.join(self.stderr)[-1500:]!r}"

    def ended_with_its_message(self):
        """A start-up that could not build the application ends with code 1 and says so."""
        if not self.may_fail_to_start:
            return False
        try:
            code = self.proc.wait(timeout=ANSWER_LIMIT)
        except subprocess.TimeoutExpired:
            return False
        time.sleep(0.1)  # the rest of its standard error
        return code == 1 and "".join(self.stderr).startswith("Orvanta başlatılamadı")

    def must(self, cmd, args=None):
        reply = self.call(cmd, args)
        if not reply or "ok" not in reply:
            raise SystemExit(f"FAIL: {self.label}: {cmd}: {reply}")
        return reply["ok"]

    def arm(self):
        self.proc.send_signal(signal.SIGUSR1)

    def disarm(self):
        self.proc.send_signal(signal.SIGUSR2)

    def close(self):
        try:
            self.proc.stdin.close()
        except BrokenPipeError:
            pass  # gone already: its exit code tells why
        try:
            code = self.proc.wait(timeout=ANSWER_LIMIT)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            fail(f"{self.label}: the host did not end at the end of its input")
            return
        if code < 0:
            fail(f"{self.label}: the host ended by signal {-code}: {''.join(self.stderr)[-2000:]}")
        elif code != 0 and not "".join(self.stderr).startswith("Orvanta başlatılamadı"):
            fail(f"{self.label}: exit code {code}: {''.join(self.stderr)[-2000:]}")
        return code


def code_of(reply):
    error = reply.get("error") if reply else None
    return error.get("code") if isinstance(error, dict) else (f"text {error!r}" if error is not None else None)


LEFTOVER_PREFIXES = (".yedek-", ".dogrula-")
LEFTOVER_SUFFIXES = (".tmp", ".db.incoming", ".db.replaced", "-journal")


def check_folder(label, acknowledged):
    db = sqlite3.connect(db_path)
    try:
        result = db.execute("PRAGMA integrity_check").fetchall()
        if result != [("ok",)]:
            fail(f"{label}: integrity_check {result}")
        if db.execute("PRAGMA foreign_key_check").fetchall():
            fail(f"{label}: foreign keys broken")
        for key, entry_id in acknowledged.items():
            row = db.execute("SELECT id, status FROM entries WHERE idempotency_key = ?", (key,)).fetchone()
            if row != (entry_id, "POSTED"):
                fail(f"{label}: acknowledged entry {key} is {row}")
        drafts = db.execute("SELECT COUNT(*) FROM entries WHERE status = 'DRAFT'").fetchone()[0]
        if drafts:
            fail(f"{label}: {drafts} half-written entries")
    finally:
        db.close()
    for root, _, files in os.walk(data):
        for name in files:
            if name.startswith(LEFTOVER_PREFIXES) or name.endswith(LEFTOVER_SUFFIXES):
                fail(f"{label}: left behind {os.path.join(root, name)}")


# The book every round works on, and a backup of it to restore.
host = Host("setup")
book = host.must("complete_setup", {"profiles": ["personal"], "name": "Bellek Defteri"})["activeBook"]["id"]
cash = host.must("add_account", {"bookId": book, "input": {"kind": "CASH", "name": "Kasa"}, "today": "2025-01-01"})["id"]
income = host.must("list_categories", {"bookId": book, "income": True})[0]["id"]
expense = host.must("list_categories", {"bookId": book, "income": False})[0]["id"]
acknowledged = {}
for i in range(60):
    key = f"kurulum-{i}"
    posted = host.must("add_transaction", {
        "bookId": book, "income": i % 4 == 0,
        "input": {"amount": f"{10 + i},{i % 100:02d}", "categoryId": income if i % 4 == 0 else expense,
                  "accountId": cash, "date": f"2025-{1 + i % 12:02d}-{1 + i % 28:02d}", "description": f"kayıt {i}",
                  "idempotencyKey": key}})
    acknowledged[key] = posted["entryId"]
status = host.must("backup_now", {"today": "2025-06-30"})
backup_file = os.path.join(status["location"], status["lastBackupFile"])
host.close()
with open(csv_path, "w", encoding="utf-8") as f:
    f.write("Tarih;Tutar;Hesap;Açıklama\n")
    for i in range(300):
        f.write(f"{1 + i % 28:02d}.{1 + i % 12:02d}.2024;{'' if i % 3 == 0 else '-'}{1 + i % 97},{i % 100:02d};Kasa;satır {i}\n")
check_folder("setup", acknowledged)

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
# database, or with the open error its screen shows) or ends with its message.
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
        time.sleep(1.6)
        probe(h, label, faults)
    h.close()
    check_folder(label, acknowledged)

# Each kind of work under faults, several rounds in one process, which must
# go on answering between them. libxlsxwriter dereferences what its own failed
# malloc returned (worksheet_write_string), so the export gets faults of
# operator new alone.
ONLY = os.environ.get("ALLOC_FAULTS_ONLY")  # one kind of work, when looking into it
for name, (before, calls) in WORK.items():
    if ONLY and name != ONLY:
        continue
    for every, low, high, seed, in_malloc in RATES:
        if in_malloc and name == "export":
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

print("answers:", ", ".join(f"{k}: {v}" for k, v in sorted(tally.items())))
if failures:
    print(f"{len(failures)} failures")
    sys.exit(1)
print("allocation faults: no abort, every call answered, the database whole, nothing left behind")
