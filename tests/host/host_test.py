#!/usr/bin/env python3
"""The test host's protocol: one JSON call per line in, one answer per line
out, matched by id; exact replies for the workspace, an unknown name, a line
that is no JSON, a call cut short (answered under its id), an argument of
the wrong type and a locked application; the shut-down at end of input; a
data folder it creates, with everything in it, private to the user whatever
the umask. Usage: host_test.py path/to/orvanta-host"""
import atexit
import json
import os
import shutil
import stat
import subprocess
import sys
import tempfile

host = sys.argv[1]
data = os.path.join(tempfile.mkdtemp(prefix="orvanta-host-"), "Orvanta")  # made by the host
atexit.register(shutil.rmtree, os.path.dirname(data), ignore_errors=True)
calls = [
    {"id": 1, "cmd": "get_workspace", "args": {}},
    {"id": 2, "cmd": "complete_setup", "args": {"profiles": ["personal"], "name": "Ev"}},
    {"id": 3, "cmd": "backup_now", "args": {"today": "2026-03-01"}},
    {"id": "x", "cmd": "Get_workspace"},
    "this is not json",
    '{"id": 9, "cmd": "get_workspace", "args": {',
    {"id": 4, "cmd": "rename_book", "args": {"bookId": "1", "name": "Yeni"}},
    {"id": 5, "cmd": "enable_app_lock", "args": {"password": "gizli-parola"}},
    {"id": 6, "cmd": "lock_app"},
    {"id": 7, "cmd": "rename_book", "args": {"bookId": 1, "name": "Yeni"}},
    {"id": 8, "cmd": "rename_book", "args": {"name": "Yeni"}},
]
proc = subprocess.Popen([host], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
                        env=dict(os.environ, DIZERUR_EDER_ARIVOZE=data), preexec_fn=lambda: os.umask(0o022))
answers = []
# Each call waits for its answer: asynchronous commands answer from a worker
# thread, so the next call must not overtake them.
for c in calls:
    proc.stdin.write((c if isinstance(c, str) else json.dumps(c)) + "\n")
    proc.stdin.flush()
    answers.append(json.loads(proc.stdout.readline()))
proc.stdin.close()
returncode = proc.wait(timeout=60)
failures = []


def want(cond, what):
    if not cond:
        failures.append(what)


want(returncode == 0, f"exit code {returncode}")
by_id = {json.dumps(a["id"]): a for a in answers}
want(len(answers) == len(calls), f"{len(answers)} answers for {len(calls)} calls")
want(by_id.get("1") == {"id": 1, "ok": {"setupComplete": False, "activeBook": None, "books": [], "modules": []}},
     f"empty workspace: {by_id.get('1')}")
ws = by_id.get("2", {}).get("ok", {})
want(ws.get("setupComplete") is True and ws.get("activeBook", {}).get("name") == "Ev", f"setup: {by_id.get('2')}")
want(by_id.get('"x"') == {"id": "x", "error": "Command Get_workspace not allowed by ACL"}, f"unknown name: {by_id.get(chr(34)+'x'+chr(34))}")
want(isinstance(by_id.get("null", {}).get("error"), str), f"line that is no JSON: {by_id.get('null')}")
want(isinstance(by_id.get("9", {}).get("error"), str), f"a call cut short, answered under its id: {by_id.get('9')}")
e4 = by_id.get("4", {}).get("error")
want(isinstance(e4, str) and "bookId" in e4 and "rename_book" in e4, f"wrong argument type: {e4}")
want(isinstance(by_id.get("5", {}).get("ok"), str) and len(by_id["5"]["ok"]) == 24, f"recovery code: {by_id.get('5')}")
want(by_id.get("6") == {"id": 6, "ok": {"enabled": True, "locked": True, "waitSeconds": 0}}, f"lock_app: {by_id.get('6')}")
want(by_id.get("7") == {"id": 7, "error": {"code": "app_locked", "kind": "BUSINESS_RULE",
                                           "messageKey": "errors.app_locked", "params": {}}}, f"locked: {by_id.get('7')}")
e8 = by_id.get("8", {}).get("error")
want(isinstance(e8, str) and "bookId" in e8, f"missing argument while locked: {e8}")

log_dir = os.path.join(data, "logs")
log = "".join(open(os.path.join(log_dir, f), encoding="utf-8").read() for f in sorted(os.listdir(log_dir)))
want(log.rstrip("\n").endswith("uygulama kapandı"), "the log does not end with the shut-down line")
want('komut başarısız command="rename_book" code=app_locked' in log, "no failure warning for the locked call")
want(log.count("komut başarısız") == 1, "refused arguments must not log")
wal = os.path.join(data, "data", "orvanta.db-wal")
want(not os.path.exists(wal) or os.path.getsize(wal) == 0, "the write-ahead log was not checkpointed")
want(by_id.get("3", {}).get("ok", {}).get("backupCount", 0) >= 1, f"backup_now: {by_id.get('3')}")

# The application lock means nothing if another local user can read the files.
modes = {}
for root, dirs, files in os.walk(data):
    for name in [root] + [os.path.join(root, f) for f in files]:
        modes[os.path.relpath(name, data)] = stat.S_IMODE(os.lstat(name).st_mode)
private = {path: (0o700 if os.path.isdir(os.path.join(data, path)) else 0o600) for path in modes}
want(modes == private, "not private: " + ", ".join(f"{p} {m:o}" for p, m in sorted(modes.items()) if m != private[p]))
want(any(p.endswith(".ovyedek") for p in modes) and "data/orvanta.db" in modes and
     any(p.startswith("logs/") for p in modes), f"files checked: {sorted(modes)}")
print("data folder modes:", " ".join(f"{p}={m:o}" for p, m in sorted(modes.items())))

for f in failures:
    print("FAIL:", f)
print("host protocol checks", "failed" if failures else "passed")
sys.exit(1 if failures else 0)
