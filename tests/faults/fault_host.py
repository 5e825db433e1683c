"""What the fault tests share: the test host started with or without the
fault library (tests/faults/fault_shim.cpp), its answers, the book every
round works on with a backup of it and a statement to import, and the check
of the data folder after a round: the database whole with every
acknowledged entry, and no temporary file left there or where exports are
saved. Imported by a test run as
`test.py path/to/orvanta-host path/to/fault_shim.so`."""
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
import zipfile

HOST, SHIM = sys.argv[1], sys.argv[2]
ANSWER_LIMIT = 60  # seconds: a call without its answer by then counts as unanswered

work = tempfile.mkdtemp(prefix="orvanta-faults-")
if not os.environ.get("FAULTS_KEEP"):  # kept for a look when set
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
        self.stderr_reader = threading.Thread(target=lambda: self.stderr.extend(self.proc.stderr), daemon=True)
        self.stderr_reader.start()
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
        # Every call goes out whole, so every answer names its call, also one
        # whose line could not be read for want of memory.
        if reply.get("id") != self.next_id:
            fail(f"{self.label}: {cmd} got the answer of call {reply.get('id')}")
        return reply

    def stderr_text(self):
        """Its whole standard error, once it has ended."""
        self.stderr_reader.join(timeout=ANSWER_LIMIT)
        return "".join(self.stderr)

    def exit_text(self):
        try:
            code = self.proc.wait(timeout=ANSWER_LIMIT)
        except subprocess.TimeoutExpired:
            return "still running"
        return f"exit {code}, {self.stderr_text()[-1500:]!r}"

    def said_it_could_not_start(self):
        """Its message, on a line of its own wherever it stands: lines that
        other faults printed may come before it."""
        return any(line.startswith("Orvanta başlatılamadı") for line in self.stderr_text().splitlines())

    def ended_with_its_message(self):
        """A start-up that could not build the application ends with code 1 and says so."""
        if not self.may_fail_to_start:
            return False
        try:
            code = self.proc.wait(timeout=ANSWER_LIMIT)
        except subprocess.TimeoutExpired:
            return False
        return code == 1 and self.said_it_could_not_start()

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
            fail(f"{self.label}: the host ended by signal {-code}: {self.stderr_text()[-2000:]}")
        elif code != 0 and not self.said_it_could_not_start():
            fail(f"{self.label}: exit code {code}: {self.stderr_text()[-2000:]}")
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
    for folder in (data, saved):
        for root, _, files in os.walk(folder):
            for name in files:
                if name.startswith(LEFTOVER_PREFIXES) or name.endswith(LEFTOVER_SUFFIXES):
                    fail(f"{label}: left behind {os.path.join(root, name)}")


def finish(summary):
    print("answers:", ", ".join(f"{k}: {v}" for k, v in sorted(tally.items())))
    if failures:
        print(f"{len(failures)} failures")
        sys.exit(1)
    print(summary)


# The book every round works on, with its acknowledged entries, a backup of
# it to restore, and a statement to import.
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


def manual_backup(folder):
    """The manual backup of the folder. The newest file need not be it: the
    automatic worker's first pass may come after the book was made, backing
    it up with fewer entries, and in the same second its name sorts first."""
    for name in sorted(os.listdir(folder)):
        if name.endswith(".ovyedek"):
            with zipfile.ZipFile(os.path.join(folder, name)) as z:
                if json.loads(z.read("manifest.json"))["reason"] == "manual":
                    return os.path.join(folder, name)
    raise SystemExit(f"FAIL: setup: no manual backup in {folder}")


backup_file = manual_backup(status["location"])
host.close()
del host
with open(csv_path, "w", encoding="utf-8") as f:
    f.write("Tarih;Tutar;Hesap;Açıklama\n")
    for i in range(300):
        f.write(f"{1 + i % 28:02d}.{1 + i % 12:02d}.2024;{'' if i % 3 == 0 else '-'}{1 + i % 97},{i % 100:02d};Kasa;satır {i}\n")
check_folder("setup", acknowledged)
