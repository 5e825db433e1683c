#!/usr/bin/env python3
"""Hostile import files through the test host: every import step that reads
the file (pick, columns, preview, run) answers each of them with a correct
read or a clear error, within a time and memory bound; nothing is written to
the book and the application goes on answering. The files are made here:
archives that claim more than they hold or inflate far past it, shared text
shown by many cells, one part behind forty sheets, .xls files whose records
claim what they do not hold, sheets of a few cells far apart, UTF-16 text
and grids past the memory budget.
Usage: hostile_import_test.py path/to/orvanta-host
Environment: HOSTILE_SECONDS (default 6) bounds the processor time the host
spends on each answer (its own work, whatever else runs on the machine),
HOSTILE_MB (default 300) its peak resident memory for each file."""
import atexit
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

host = sys.argv[1]
limit_seconds = float(os.environ.get("HOSTILE_SECONDS", "6"))
limit_mb = float(os.environ.get("HOSTILE_MB", "300"))
files = tempfile.mkdtemp(prefix="orvanta-hostile-files-")
atexit.register(shutil.rmtree, files, ignore_errors=True)
pick_hook = os.path.join(files, "secim.txt")
TICKS = os.sysconf("SC_CLK_TCK")
AUTOMATIC = re.compile(r"_auto(_[0-9]+)?\.ovyedek$")

# ---- archives --------------------------------------------------------------

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"


class Part:
    """A zip entry deflated as it is generated: head, `filler` repeated
    `count` times, tail. `recorded` puts another size in the headers."""

    def __init__(self, name, head, filler=b"", count=0, tail=b"", recorded=None):
        self.name, self.head, self.filler, self.count, self.tail, self.recorded = name, head, filler, count, tail, recorded


def write_zip(path, parts):
    out, central = bytearray(), bytearray()
    for p in parts:
        z = zlib.compressobj(1, zlib.DEFLATED, -15)
        crc, size, packed = 0, 0, bytearray()

        def feed(b):
            nonlocal crc, size
            crc = zlib.crc32(b, crc)
            size += len(b)
            packed.extend(z.compress(b))

        feed(p.head)
        if p.count:
            block = p.filler * max(1, (1 << 20) // len(p.filler))
            per = len(block) // len(p.filler)
            left = p.count
            while left > 0:
                n = min(left, per)
                feed(block if n == per else p.filler * n)
                left -= n
        feed(p.tail)
        packed.extend(z.flush())
        recorded = size if p.recorded is None else p.recorded
        name = p.name.encode()
        fields = struct.pack("<HHHHHIII", 20, 0, 8, 0, 0x21, crc, len(packed), recorded & 0xFFFFFFFF)
        offset = len(out)
        out += b"PK\x03\x04" + fields + struct.pack("<HH", len(name), 0) + name + packed
        central += b"PK\x01\x02" + struct.pack("<H", 20) + fields + struct.pack("<HHHHHII", len(name), 0, 0, 0, 0, 0, offset) + name
    end = b"PK\x05\x06" + struct.pack("<HHHHIIH", 0, 0, len(parts), len(parts), len(central), len(out), 0)
    with open(path, "wb") as f:
        f.write(out + central + end)
    return path


def xml(text):
    return ('<?xml version="1.0" encoding="UTF-8"?>\n' + text).encode()


def workbook_parts(sheets, shared=b""):
    """The parts around the worksheets: sheets is a list of (name, target)."""
    listing = "".join(f'<sheet name="{n}" sheetId="{i + 1}" r:id="rId{i + 10}"/>' for i, (n, _) in enumerate(sheets))
    rels = "".join(f'<Relationship Id="rId{i + 10}" Type="{REL}/worksheet" Target="{t}"/>' for i, (_, t) in enumerate(sheets))
    return [
        Part("_rels/.rels", xml(f'<Relationships xmlns="{PKG}"><Relationship Id="rId1" Type="{REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>')),
        Part("xl/workbook.xml", xml(f'<workbook xmlns="{MAIN}" xmlns:r="{REL}"><sheets>{listing}</sheets></workbook>')),
        Part("xl/_rels/workbook.xml.rels", xml(f'<Relationships xmlns="{PKG}">{rels}<Relationship Id="rId2" Type="{REL}/sharedStrings" Target="sharedStrings.xml"/></Relationships>')),
        Part("xl/sharedStrings.xml", xml(f'<sst xmlns="{MAIN}">') + shared + b"</sst>"),
    ]


def sheet_head(rows=""):
    return xml(f'<worksheet xmlns="{MAIN}"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Tarih</t></is></c>'
               f'<c r="B1" t="inlineStr"><is><t>Tutar</t></is></c></row>{rows}')


SHEET_TAIL = b"</sheetData></worksheet>"

# ---- .xls ------------------------------------------------------------------


def record(kind, body=b""):
    return struct.pack("<HH", kind, len(body)) + body


def bof(kind):
    return record(0x0809, struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0, 6))


def xls(cells, strings, dimension=(0, 3, 0, 3), sst_claim=None):
    """A BIFF8 workbook with one sheet "Veri": cells are records made by
    label()/number(); XF 15 is a plain cell, XF 16 a date."""
    sst_parts, current = [], struct.pack("<II", sst_claim or len(strings), sst_claim or len(strings))
    for s in strings:
        piece = struct.pack("<HB", len(s), 0) + s.encode("latin-1")
        if len(current) + len(piece) > 8224:
            sst_parts.append(current)
            current = b""
        current += piece
    sst_parts.append(current)
    sst = record(0x00FC, sst_parts[0]) + b"".join(record(0x003C, p) for p in sst_parts[1:])

    def globals_(offset):
        g = bof(0x0005) + record(0x0042, struct.pack("<H", 1200)) + record(0x0022, struct.pack("<H", 0))
        for i in range(17):
            g += record(0x00E0, struct.pack("<HHH", 0, 14 if i == 16 else 0, 0xFFF5 if i < 15 else 1) + b"\x20\0\0\0" + bytes(10))
        g += record(0x0085, struct.pack("<IBB", offset, 0, 0) + b"\x04\x00Veri")
        return g + sst + record(0x000A)

    sheet = bof(0x0010) + record(0x0200, struct.pack("<IIHHH", *dimension, 0)) + b"".join(cells) + record(0x000A)
    stream = globals_(len(globals_(0))) + sheet
    stream += bytes(max(0, 4096 - len(stream)))
    stream += bytes(-len(stream) % 512)
    sectors = len(stream) // 512
    fats = 1
    while fats * 128 < fats + 1 + sectors:
        fats += 1
    end, free = 0xFFFFFFFE, 0xFFFFFFFF
    fat = [0xFFFFFFFD] * fats + [end] + [fats + 2 + i for i in range(sectors - 1)] + [end]
    fat += [free] * (fats * 128 - len(fat))
    difat = list(range(fats)) + [free] * (109 - fats)
    header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(16) + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + bytes(6) +
              struct.pack("<IIIIIIIII", 0, fats, fats, 0, 4096, end, 0, end, 0) + struct.pack("<109I", *difat))

    def entry(name, kind, child, start, size):
        n = (name + "\0").encode("utf-16-le") if name else b""
        return (n.ljust(64, b"\0") + struct.pack("<HBBIII", len(n), kind, 1 if kind else 0, free, free, child) +
                bytes(16) + bytes(20) + struct.pack("<II", start, size) + bytes(4))

    directory = entry("Root Entry", 5, 1, end, 0) + entry("Workbook", 2, free, fats + 1, len(stream)) + entry("", 0, free, 0, 0) * 2
    return header + struct.pack(f"<{len(fat)}I", *fat) + directory + stream


def label(row, col, index):
    return record(0x00FD, struct.pack("<HHHI", row, col, 15, index))


def number(row, col, value, xf=15):
    return record(0x0203, struct.pack("<HHHd", row, col, xf, value))


# ---- the files ---------------------------------------------------------------


def path(name):
    return os.path.join(files, name)


def make_files():
    """(file name, what each step may answer): "ok" for a correct read, else an error code."""
    out = []
    small = workbook_parts([("Veri", "worksheets/sheet1.xml")])
    body = sheet_head('<row r="2"><c r="A2"><v>45000</v></c><c r="B2"><v>10</v></c></row>') + SHEET_TAIL
    # A workbook of a few kilobytes whose sheet entry claims 4 GB, under either name.
    claim = small + [Part("xl/worksheets/sheet1.xml", body, b" ", 6000, recorded=0xFFFFFFFE)]
    for name in ("iddia-4gb.xls", "iddia-4gb.xlsx"):
        write_zip(path(name), claim)
        out.append((name, "import_too_large"))
    # 600 MB of white space recorded as a kilobyte: caught while it inflates.
    bomb = small + [Part("xl/worksheets/sheet1.xml", sheet_head(), b" ", 600_000_000, SHEET_TAIL, recorded=1000)]
    write_zip(path("sisen.xlsx"), bomb)
    out.append(("sisen.xlsx", "import_too_large"))
    # One 100 KB shared string shown by 50,000 cells: counted, refused when read.
    shared = workbook_parts([("Veri", "worksheets/sheet1.xml")], b"<si><t>" + b"a" * 100_000 + b"</t></si>")
    rows = b"".join(b'<row><c t="s"><v>0</v></c></row>' for _ in range(50_000))
    write_zip(path("paylasilan.xlsx"), shared + [Part("xl/worksheets/sheet1.xml", sheet_head() + rows + SHEET_TAIL)])
    out.append(("paylasilan.xlsx", {"pick": "ok", "*": "import_too_large"}))
    # Forty sheets pointing at one part of 400 MB: white space, or rows of cells.
    forty = [(f"Sayfa{i}", "worksheets/ortak.xml") for i in range(1, 41)]
    write_zip(path("kirk.xlsx"), workbook_parts(forty) + [
        Part("xl/worksheets/ortak.xml", sheet_head('<row r="2"><c r="A2"><v>45000</v></c></row>'), b" ", 400_000_000, SHEET_TAIL)])
    out.append(("kirk.xlsx", "ok"))
    write_zip(path("kirk-hucre.xlsx"), workbook_parts(forty) + [
        Part("xl/worksheets/ortak.xml", sheet_head(), b"<row><c><v>1</v></c></row>", 400_000_000 // 26, SHEET_TAIL)])
    out.append(("kirk-hucre.xlsx", {"pick": "ok", "*": "import_too_large"}))
    # Thirteen million empty shared strings: the index alone passes the budget.
    write_zip(path("bos-metin.xlsx"), workbook_parts([("Veri", "worksheets/sheet1.xml")], b"<si/>" * 13_000_000) +
              [Part("xl/worksheets/sheet1.xml", body)])
    out.append(("bos-metin.xlsx", "import_too_large"))

    # .xls: a dimension claiming 3.7 billion rows; a 512 KB table of strings
    # under a dimension of every row and column; a date of two billion days;
    # a string table claiming four billion strings.
    strings = ["Tarih", "Tutar", "A\xe7\x8dklama"] + [f"Market al\xfd\xfever\xfd\xfei {i} " + "x" * 80 for i in range(5000)]
    cells = [label(0, 0, 0), label(0, 1, 1), label(0, 2, 2)]
    for i in range(5000):
        cells += [number(i + 1, 0, 45000 + i % 300, 16), number(i + 1, 1, -12.5 - i), label(i + 1, 2, 3 + i)]
    for name, dimension, claim_count, extra in [
        ("boyut.xls", (0, 3_700_000_000, 0, 3), None, []),
        ("genis-tablo.xls", (0, 65536, 0, 256), None, []),
        ("uzak-tarih.xls", (0, 3, 0, 3), None, [number(5001, 0, 2e9, 16)]),
        ("sayi-iddiasi.xls", (0, 3, 0, 3), 0xFFFFFFFF, []),
    ]:
        with open(path(name), "wb") as f:
            f.write(xls(cells + extra, strings, dimension, claim_count))
        out.append((name, "ok"))

    # Sheets that hold a few cells far apart are read, whatever rectangle
    # they span; far cells that show too much text are refused all the same.
    with open(path("seyrek.xls"), "wb") as f:
        f.write(xls([label(0, 0, 0), label(0, 1, 1), number(65535, 255, 12.5)], strings[:3]))
    out.append(("seyrek.xls", "ok"))
    write_zip(path("seyrek.xlsx"), small + [Part("xl/worksheets/sheet1.xml", sheet_head(
        '<row r="250000"><c r="XFD250000"><v>12.5</v></c></row>') + SHEET_TAIL)])
    out.append(("seyrek.xlsx", "ok"))
    far = b"".join(b'<row r="%d"><c r="XFD%d" t="s"><v>0</v></c></row>' % (r, r) for r in range(2, 2_200))
    write_zip(path("uzak-ortak.xlsx"), shared + [Part("xl/worksheets/sheet1.xml", sheet_head() + far + SHEET_TAIL)])
    out.append(("uzak-ortak.xlsx", {"pick": "ok", "*": "import_too_large"}))

    # Delimited text: UTF-16 ("Unicode Text"), 250,000 records of 34 fields,
    # thirteen million empty fields.
    with open(path("unicode.txt"), "wb") as f:
        f.write("Tarih\tTutar\n13.05.2024\t10\n".encode("utf-16"))
    out.append(("unicode.txt", "import_unreadable"))
    line = ";".join(str(i % 10) for i in range(34)) + "\n"
    with open(path("genis.csv"), "w") as f:
        f.write("Tarih;Tutar;" + ";".join(f"A{i}" for i in range(32)) + "\n")
        f.write(line * 249_999)
    out.append(("genis.csv", "ok"))
    with open(path("alanlar.csv"), "wb") as f:
        f.write(b";" * 13_000_000)
    out.append(("alanlar.csv", "import_too_large"))
    return out


# ---- the host ----------------------------------------------------------------


class Host:
    """One test host with a data folder and a book of its own."""

    def __init__(self):
        self.data = tempfile.mkdtemp(prefix="orvanta-hostile-")
        atexit.register(shutil.rmtree, self.data, ignore_errors=True)
        self.proc = subprocess.Popen([host], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
                                     env=dict(os.environ, DIZERUR_EDER_ARIVOZE=self.data, ORVANTA_DENEME_SECIM=pick_hook))
        self.next_id = 0
        self.book = self.call("complete_setup", {"profiles": ["personal"], "name": "Ev"})[0]["ok"]["activeBook"]["id"]

    def call(self, cmd, args=None):
        """The answer, and the processor seconds the host spent meanwhile."""
        self.next_id += 1
        started = self.cpu_seconds()
        self.proc.stdin.write(json.dumps({"id": self.next_id, "cmd": cmd, "args": args or {}}) + "\n")
        self.proc.stdin.flush()
        while True:  # answers come in the order calls finish
            answer = json.loads(self.proc.stdout.readline())
            if answer.get("id") == self.next_id:
                return answer, self.cpu_seconds() - started

    def cpu_seconds(self):
        """User and system time of all the host's threads so far."""
        with open(f"/proc/{self.proc.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / TICKS

    def peak_mb(self):
        with open(f"/proc/{self.proc.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        return 0.0

    def written(self):
        """What the book holds that an import would have written."""
        rows = [self.call("list_transactions", {"bookId": self.book, "income": i})[0].get("ok") for i in (True, False)]
        batches = self.call("list_imports", {"bookId": self.book})[0].get("ok")
        # The automatic worker's first pass may back the new book up at any
        # moment: its backups are not the import's doing.
        backups = [f for _, _, fs in os.walk(os.path.join(self.data, "backups")) for f in fs
                   if f.endswith(".ovyedek") and not AUTOMATIC.search(f)]
        return rows, batches, backups

    def close(self):
        self.proc.stdin.close()
        return self.proc.wait(timeout=60)


def code_of(answer):
    if "ok" in answer:
        return "ok"
    error = answer.get("error")
    return error.get("code") if isinstance(error, dict) else str(error)


failures = []


def want(cond, what):
    if not cond:
        failures.append(what)


print(f"{'file':<18} {'step':<8} {'answer':<28} {'cpu s':>8} {'peak MB':>8}")
for name, expected in make_files():
    # A host of its own for each file, so that its peak is this file's alone.
    h = Host()
    before = h.written()
    with open(pick_hook, "w") as f:
        f.write(path(name))
    spec = {"path": path(name), "mapping": []}
    steps = [
        ("pick", "pick_import_file", {"bookId": h.book, "title": "Dosya", "filterName": "Tablolar"}),
        ("columns", "get_import_columns", {"bookId": h.book, "path": path(name)}),
        # An empty mapping fails only after the file has been read, so
        # neither step writes anything.
        ("preview", "preview_import", {"bookId": h.book, "spec": spec}),
        ("run", "run_import", {"bookId": h.book, "spec": spec, "today": "2026-03-01"}),
    ]
    for step, cmd, args in steps:
        answer, seconds = h.call(cmd, args)
        code = code_of(answer)
        want_code = expected if isinstance(expected, str) else expected.get(step, expected["*"])
        if step in ("preview", "run") and want_code == "ok":
            want_code = "import_date_column_required"  # read whole; the empty mapping is refused after
        print(f"{name:<18} {step:<8} {code:<28} {seconds:8.2f} {h.peak_mb():8.1f}")
        want(code == want_code, f"{name} {step}: {code}, expected {want_code}")
        want(seconds <= limit_seconds, f"{name} {step}: {seconds:.2f} s of processor time")
    want(h.peak_mb() <= limit_mb, f"{name}: peak {h.peak_mb():.1f} MB")
    progress, _ = h.call("get_progress")
    want(progress.get("ok", {}).get("active") is False, f"{name}: progress {progress}")
    want(h.written() == before, f"{name}: the book changed")
    want(h.close() == 0, f"{name}: the host did not shut down cleanly")
    shutil.rmtree(h.data, ignore_errors=True)
shutil.rmtree(files, ignore_errors=True)

for f in failures:
    print("FAIL:", f)
print("hostile import checks", "failed" if failures else "passed")
sys.exit(1 if failures else 0)
