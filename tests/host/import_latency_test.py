#!/usr/bin/env python3
"""While the test host imports 50,000 rows, and a command that needs the
database already waits behind the import, get_progress is answered again and
again before that command, showing the import moving; a second run_import is
refused with operation_in_progress before the import ends, and so is
save_import_template answered. Each verdict is an order of answers, never a
time: how long an answer takes depends on the machine. The answers' times
are printed for a look. Usage: import_latency_test.py path/to/orvanta-host"""
import atexit
import json
import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time

ROWS = 50_000
POLL = 0.010

host_path = sys.argv[1]
data = tempfile.mkdtemp(prefix="orvanta-latency-")
atexit.register(shutil.rmtree, data, ignore_errors=True)
csv_path = os.path.join(data, "ekstre.csv")
pick = os.path.join(data, "secim.txt")
with open(pick, "w", encoding="utf-8") as f:
    f.write(csv_path)

proc = subprocess.Popen([host_path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
                        env=dict(os.environ, DIZERUR_EDER_ARIVOZE=data, ORVANTA_DENEME_SECIM=pick))
answers = queue.Queue()


def read_answers():
    # Stamped as they arrive, whatever the main thread is doing.
    for line in proc.stdout:
        answers.put((time.monotonic(), json.loads(line)))
    answers.put((time.monotonic(), None))


threading.Thread(target=read_answers, daemon=True).start()
sent = {}
got = {}
next_id = 0


def send(cmd, args=None):
    global next_id
    next_id += 1
    sent[next_id] = time.monotonic()
    proc.stdin.write(json.dumps({"id": next_id, "cmd": cmd, "args": args or {}}) + "\n")
    proc.stdin.flush()
    return next_id


def collect(timeout=0.0):
    try:
        at, reply = answers.get(timeout=timeout) if timeout else answers.get_nowait()
    except queue.Empty:
        return False
    if reply is None:
        raise SystemExit("FAIL: the host ended early")
    got[reply["id"]] = (at, reply)
    return True


def wait_for(call_id, limit=600):
    end = time.monotonic() + limit
    while call_id not in got:
        if time.monotonic() > end:
            raise SystemExit(f"FAIL: no answer to call {call_id}")
        collect(timeout=0.5)
    return got[call_id][1]


def call(cmd, args=None):
    reply = wait_for(send(cmd, args))
    if "ok" not in reply:
        raise SystemExit(f"FAIL: {cmd}: {reply}")
    return reply["ok"]


book = call("complete_setup", {"profiles": ["personal"], "name": "Aktarım"})["activeBook"]["id"]
call("add_account", {"bookId": book, "input": {"kind": "CASH", "name": "Kasa"}, "today": "2025-01-01"})
income = call("list_categories", {"bookId": book, "income": True})[0]["id"]
expense = call("list_categories", {"bookId": book, "income": False})[0]["id"]
with open(csv_path, "w", encoding="utf-8") as f:
    f.write("Tarih;Tutar;Hesap;Açıklama\n")
    for i in range(ROWS):
        day = 1 + i % 28
        month = 1 + (i // 28) % 12
        sign = "" if i % 3 == 0 else "-"
        f.write(f"{day:02d}.{month:02d}.2024;{sign}{1 + i % 997},{i % 100:02d};Kasa;satır {i}\n")
call("pick_import_file", {"bookId": book, "title": "Dosya", "filterName": "Tablo"})
spec = {"path": csv_path, "mapping": ["date", "amount", "account", "description"], "amountMode": "signed",
        "defaultIncomeCategoryId": income, "defaultExpenseCategoryId": expense}
run_args = {"bookId": book, "spec": spec, "today": "2025-01-01"}
call("preview_import", {"bookId": book, "spec": spec})  # as the screen does: a run posts what its preview showed

failures = []


def want(cond, what):
    if not cond:
        failures.append(what)


def timed(cmd, args=None):
    call_id = send(cmd, args)
    reply = wait_for(call_id, limit=60)
    return got[call_id][0] - sent[call_id], reply, call_id


run_id = send("run_import", run_args)
# Once the import has counted its rows it holds the database: the next
# database command waits behind it.
while True:
    _, reply, _ = timed("get_progress")
    p = reply["ok"]
    if p["total"] > 0 or run_id in got:
        break
    time.sleep(POLL)
waiting_id = send("get_workspace")

_, second, second_id = timed("run_import", run_args)
want(second.get("error", {}).get("code") == "operation_in_progress", f"second run_import: {second}")
template_id = send("save_import_template",
                   {"kind": "general", "withSamples": False, "today": "2025-01-01", "dialogTitle": "Kaydet"})

samples = []
while run_id not in got:
    latency, reply, call_id = timed("get_progress")
    samples.append((latency, reply["ok"], call_id))
    time.sleep(POLL)
    while collect():
        pass

run = wait_for(run_id)
workspace = wait_for(waiting_id)
template = wait_for(template_id)
proc.stdin.close()
returncode = proc.wait(timeout=120)

active = [p for _, p, _ in samples if p["active"]]
writing = [p["done"] for p in active if p["stage"] == "writing"]
worst = max(latency for latency, _, _ in samples) if samples else 0
# Answered while the database command still waited: the import moved meanwhile.
overtaking = [p["done"] for _, p, i in samples if p["active"] and got[i][0] < got[waiting_id][0]]
want(returncode == 0, f"exit code {returncode}")
want(run.get("ok", {}).get("imported") == ROWS, f"run_import: {str(run)[:300]}")
want(len(active) >= 5, f"only {len(active)} get_progress answers while the import ran")
want(len(writing) >= 5 and writing[-1] > writing[0], f"the writing did not move: {writing[:3]}…{writing[-3:]}")
want(got[second_id][0] < got[run_id][0], "the second run_import waited for the import")
want("ok" in workspace, f"get_workspace: {str(workspace)[:300]}")
want(len(overtaking) >= 5 and overtaking[-1] > overtaking[0],
     f"the database command did not wait for the import: {len(overtaking)} answers overtook it")
want(template == {"id": template_id, "ok": None}, f"save_import_template: {template}")
want(got[template_id][0] < got[run_id][0], "save_import_template waited for the import")

median = sorted(latency for latency, _, _ in samples)[len(samples) // 2] if samples else 0
print(f"{len(samples)} get_progress answers during the import: median {median * 1000:.1f} ms, "
      f"slowest {worst * 1000:.1f} ms")
for f in failures:
    print("FAIL:", f)
print("import latency checks", "failed" if failures else "passed")
sys.exit(1 if failures else 0)
