#!/usr/bin/env python3
"""The record list exported through the test host as a workbook and as CSV,
the workbook read back by a spreadsheet reader of its own (openpyxl): the two
sheets, the header row frozen, the styles of the money and date columns, and
every cell of every row the value that the CSV file gives it (dates as true
dates, amounts as true numbers, texts without the CSV's formula guard). One
description is longer than a cell holds: the workbook holds its start, cut
to 32,767 UTF-16 code units with "…" last, while the CSV holds all of it and
the PDF is written as well.
Usage: export_workbook_test.py path/to/orvanta-host"""
import atexit
import csv
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl

host = sys.argv[1]
root = tempfile.mkdtemp(prefix="orvanta-export-")
atexit.register(shutil.rmtree, root, ignore_errors=True)
out = os.path.join(root, "out")
os.mkdir(out)
proc = subprocess.Popen([host], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
                        env=dict(os.environ, DIZERUR_EDER_ARIVOZE=os.path.join(root, "Orvanta"),
                                 ORVANTA_DENEME_KAYIT=out))
calls = 0


def call(cmd, args):
    global calls
    calls += 1
    proc.stdin.write(json.dumps({"id": calls, "cmd": cmd, "args": args}) + "\n")
    proc.stdin.flush()
    answer = json.loads(proc.stdout.readline())
    if "ok" not in answer:
        sys.exit(f"{cmd} failed: {answer}")
    return answer["ok"]


book = call("complete_setup", {"profiles": ["personal"], "name": "Ev"})["activeBook"]["id"]
accounts = [call("add_account", {"bookId": book, "today": "2025-01-01",
                                 "input": {"kind": kind, "name": name, "openingAmount": "1.000"}})["id"]
            for kind, name in (("CASH", "Kasa"), ("BANK", "Banka; \"ana\""))]
categories = {income: [c["id"] for c in call("list_categories", {"bookId": book, "income": income})]
              for income in (False, True)}
# Texts the CSV quotes or guards and the workbook must keep as they are.
texts = ["Market alışverişi", "=SUM(A1:A9)", "-eksi ile", "+90 555", "@ad", "tırnak \"içinde\"",
         "noktalı;virgül", "<b>&amp;</b>", "  boşluklu  ", "İğüşöç ₺ – …", "u" * 200, "iki\nsatır", None]
rows = 260
for i in range(rows):
    income = i % 3 == 0
    entry = {"amount": f"{1 + (i * 7919) % 100000},{i % 100:02d}",
             "categoryId": categories[income][i % len(categories[income])], "accountId": accounts[i % 2],
             "date": f"2025-{1 + i % 12:02d}-{1 + i % 28:02d}", "idempotencyKey": f"k{i}"}
    if texts[i % len(texts)] is not None:
        entry["description"] = texts[i % len(texts)]
    call("add_transaction", {"bookId": book, "income": income, "input": entry})
# 40,000 characters, the emoji where its surrogate pair would end on the
# cell's last code unit, which "…" needs.
long_text = "ş" * 32765 + "😀" + "a" * 7234
call("add_transaction", {"bookId": book, "income": False, "input": {
    "amount": "5,00", "categoryId": categories[False][0], "accountId": accounts[0], "date": "2025-12-30",
    "description": long_text, "idempotencyKey": "uzun"}})
rows += 1
paths = {fmt: call("export_report", {"bookId": book, "request": {"kind": "records", "today": "2025-12-31"},
                                     "format": fmt, "dialogTitle": "Kaydet"})
         for fmt in ("xlsx", "csv", "pdf")}
proc.stdin.close()
proc.wait(timeout=60)

failures = []


def want(cond, what):
    if not cond:
        failures.append(what)


workbook = openpyxl.load_workbook(paths["xlsx"])
want(workbook.sheetnames == ["Rapor", "Bilgi"], f"sheets: {workbook.sheetnames}")
sheet = workbook["Rapor"]
want(sheet.freeze_panes == "A2", f"frozen: {sheet.freeze_panes}")
want(sheet["A2"].number_format == "dd.mm.yyyy", f"date format: {sheet['A2'].number_format}")
want(sheet["C2"].number_format == "#,##0.00", f"money format: {sheet['C2'].number_format}")
want(sheet["A1"].font.b and sheet["A1"].alignment.wrap_text, "the header is bold and wraps")
with open(paths["csv"], encoding="utf-8-sig", newline="") as f:
    lines = list(csv.reader(f, delimiter=";", quotechar='"'))
cells = list(sheet.iter_rows(values_only=True))
want(len(lines) == rows + 1, f"{len(lines)} CSV lines for {rows} records")
want(len(cells) == len(lines), f"{len(cells)} sheet rows, {len(lines)} CSV lines")


def unguarded(field):
    return field[1:] if field[:1] == "'" and field[1:2] in ("=", "+", "-", "@", "\t", "\r") else field


def as_csv(value):
    if isinstance(value, datetime.datetime):
        return value.strftime("%d.%m.%Y")
    if isinstance(value, (int, float)):
        return f"{value:.2f}".replace(".", ",")
    return "" if value is None else value


def units(text):
    return len(text.encode("utf-16-le")) // 2


def in_a_cell(text):
    """The text as a cell holds it: whole, or its start in 32,766 code units and "…"."""
    if units(text) <= 32767:
        return text
    kept, used = "", 0
    for ch in text:
        if used + units(ch) > 32766:
            break
        kept, used = kept + ch, used + units(ch)
    return kept + "…"


want(sum(line.count(long_text) for line in lines) == 1, "the CSV holds the long description whole")
for r, (line, row) in enumerate(zip(lines, cells)):
    row = list(row) + [None] * (len(line) - len(row))
    for c, field in enumerate(line):
        expected = field if r > 0 and c in (0, 2) else in_a_cell(unguarded(field))
        got = as_csv(row[c])
        want(got == expected, f"row {r + 1} column {c + 1}: {got!r} in the workbook, {field!r} in the CSV")
info = [row for row in workbook["Bilgi"].iter_rows(values_only=True)]
want(info[0][0] == "İşlem dökümü", f"info title: {info[0]}")
want(("Kayıt sayısı", str(rows)) in info, f"the record count on the info sheet: {info}")
with open(paths["pdf"], "rb") as f:
    want(f.read(5) == b"%PDF-", "the PDF is written")

for f in failures[:20]:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
