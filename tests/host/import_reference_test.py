#!/usr/bin/env python3
"""Workbook cells as the import shows them, compared cell by cell with
independent readers. Our side goes through the test host: pick_import_file,
then get_import_columns with each row that a reference holds cells in as the
header row: the header texts are that row's cell texts, and the samples of
each column (the first three texts below) show what the rows between hold.
The references are Debian's openpyxl
(.xlsx) and xlrd (.xls and .xlsx) for cell values, number formats and the
date system, and gnumeric, whose ssconvert writes some of the files and shows
the text an elapsed-time format gives. Each reference value is turned into
the text the import shows: trimmed text, a number with up to six decimals and
a decimal comma, a date as dd.mm.yyyy by the workbook's date system, a
boolean as 1 or 0, an error or blank as nothing.

The workbooks are the import seeds of the fuzz corpus and files written here
by real writers: openpyxl and xlsxwriter (.xlsx, shared and inline strings,
1904 dates), xlwt (.xls) and ssconvert (.xls in Excel 97 and in Excel 95 with
the code page of a language).

Usage: import_reference_test.py path/to/orvanta-host
Every difference is printed with its cell; the run fails on any difference
that is not listed in KNOWN_DIFFERENCES with its reason."""
import atexit
import bisect
import csv
import datetime
import json
import math
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unicodedata
import warnings

import openpyxl
import openpyxl.worksheet._reader as openpyxl_sheet_reader
import xlrd
import xlrd.sheet
import xlsxwriter
import xlwt
from openpyxl.styles.numbers import is_timedelta_format
from openpyxl.utils import get_column_letter
from openpyxl.utils.datetime import CALENDAR_MAC_1904

host_path = sys.argv[1]
here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "..", "fuzz", "corpus")
work = tempfile.mkdtemp(prefix="orvanta-reference-")
atexit.register(shutil.rmtree, work, ignore_errors=True)
ssconvert = shutil.which("ssconvert")
if not ssconvert:
    raise SystemExit("FAIL: ssconvert is missing (Debian package gnumeric; scripts/deps installs it)")
warnings.simplefilter("ignore")  # openpyxl warns about styles it fills in itself

# Cells whose text is known to differ from a reference, with why; a listed
# cell that no longer differs fails the run, so the list stays true.
# (file, sheet, cell, reference) -> reason
KNOWN_DIFFERENCES = {
    ("ad_alani_kacis.xlsx", "Veri", "F1", "xlrd"):
        "a boolean cell whose value element is empty (<v/>) holds no value; xlrd reads the missing value as false",
}

# Files our reader is known to refuse though the references read them, with
# the error and why; one that it reads fails the run until it is dropped here.
# file -> (error code, reason)
KNOWN_REFUSALS = {
}

# Files a reference cannot open, with why. An unlisted failure to open fails
# the run, so a file never drops out of the comparison unseen.
# (file, reference) -> reason
REFERENCE_GAPS = {
    ("regress-nan-number.xls", "xlrd"): "a NUMBER record names a cell style the file does not hold, and xlrd fails on it",
    ("el_yapimi.xlsx", "openpyxl"): "its [Content_Types].xml lists no parts, and openpyxl finds the workbook only through it",
    ("el_yapimi.xlsx", "xlrd"): "it holds an ISO date cell (t=\"d\"), which xlrd 1.2 does not know",
    ("ad_alani_kacis.xlsx", "openpyxl"): "its [Content_Types].xml lists no parts, and openpyxl finds the workbook only through it",
}

# ---- the text the import shows for a value -----------------------------------

# The Unicode White_Space characters (str.strip would also take U+001C..U+001F).
WHITE_SPACE = "\t\n\v\f\r \x85\xa0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009\u200a\u2028\u2029\u202f\u205f\u3000"


def text_shown(text):
    return text.strip(WHITE_SPACE)


def number_shown(value):
    s = "%.6f" % value
    if "." in s:
        s = s.rstrip("0").rstrip(".")
    return s.replace(".", ",")


def date_shown(serial, date1904):
    """A serial day as the import shows it: whole days, the fraction rounded
    to milliseconds may make the next day, serial 60 of the 1900 system is
    the day that never was, years outside 1900..2999 show nothing."""
    serial = min(max(serial, 0.0), 2957003.0 if date1904 else 2958465.0)
    days = math.floor(serial)
    if round((serial - days) * 86_400_000) >= 86_400_000:
        days += 1
    if date1904:
        start = datetime.date(1904, 1, 1)
    elif days == 60:
        return ""
    else:
        start = datetime.date(1899, 12, 31) if days < 60 else datetime.date(1899, 12, 30)
    try:
        day = start + datetime.timedelta(days=days)
    except OverflowError:
        return ""
    return day.strftime("%d.%m.%Y") if 1900 <= day.year <= 2999 else ""


def whole_text(text):
    """Text as one string of characters: a pair of UTF-16 surrogates that a
    reader hands out as two code points becomes the character they make, a
    lone one the replacement character."""
    return text.encode("utf-16-le", "surrogatepass").decode("utf-16-le", "replace")


class Cannot:
    """A cell a reference cannot show as a spreadsheet program does."""

    def __init__(self, why):
        self.why = why


class Elapsed:
    """An elapsed-time cell: the text is what gnumeric shows for it."""

    def __init__(self, days):
        self.days = days


ESCAPE = re.compile(r"_x[0-9A-Fa-f]{4}_")


class Sheet:
    def __init__(self, name):
        self.name = name
        self.cells = {}  # (row, col) -> text, Cannot or Elapsed; no entry: empty


class Book:
    def __init__(self, sheets, date1904, all_sheets=True):
        self.sheets = sheets
        self.date1904 = date1904
        # False: the reader leaves some sheets out (chart sheets), so its
        # sheets are matched with ours by name.
        self.all_sheets = all_sheets


# ---- openpyxl --------------------------------------------------------------


class Serial(float):
    elapsed = False


def keep_serial(value, epoch=None, timedelta=False):
    s = Serial(value)
    s.elapsed = timedelta
    return s


# openpyxl turns a number in a date style into a datetime by its own rules
# (its serial 60 is 28 February, it gives up past year 9999); keep the serial
# and its judgement of the style, and apply the import's rule to the serial.
openpyxl_sheet_reader.from_excel = keep_serial


def read_openpyxl(path):
    wb = openpyxl.load_workbook(path, data_only=True)
    book = Book([], wb.epoch == CALENDAR_MAC_1904)
    for ws in wb._sheets:  # chart sheets too, in workbook order; they hold no cells
        sheet = Sheet(ws.title)
        for (row, col), cell in getattr(ws, "_cells", {}).items():
            value = cell.value
            if value is None:
                continue
            at = (row - 1, col - 1)
            if cell.data_type == "e":
                sheet.cells[at] = ""
            elif isinstance(value, bool):
                sheet.cells[at] = "1" if value else "0"
            elif isinstance(value, Serial):
                sheet.cells[at] = Elapsed(float(value)) if value.elapsed else date_shown(float(value), book.date1904)
            elif isinstance(value, (int, float)):
                sheet.cells[at] = number_shown(value)
            elif isinstance(value, str):
                if ESCAPE.search(value):
                    # openpyxl 3.0.9 leaves the _xHHHH_ escapes of cell text as written.
                    sheet.cells[at] = Cannot("openpyxl shows _xHHHH_ escapes as written")
                else:
                    sheet.cells[at] = text_shown(value)
            else:
                # An ISO date cell, which openpyxl parses into a datetime; the
                # import shows the ISO text itself.
                sheet.cells[at] = Cannot(f"openpyxl hands out {type(value).__name__}")
        book.sheets.append(sheet)
    return book


# ---- xlrd --------------------------------------------------------------------

# xlrd hands out a cell's style only for .xls read with formatting_info,
# which its .xlsx reader refuses; note the style each cell is stored with.
xlrd_styles = {}


def noting_style(put):
    def put_cell(self, rowx, colx, ctype, value, xf_index):
        xlrd_styles[(id(self), rowx, colx)] = xf_index
        put(self, rowx, colx, ctype, value, xf_index)

    return put_cell


xlrd.sheet.Sheet.put_cell_ragged = noting_style(xlrd.sheet.Sheet.put_cell_ragged)
xlrd.sheet.Sheet.put_cell_unragged = noting_style(xlrd.sheet.Sheet.put_cell_unragged)

# The built-in elapsed-time format, which xlrd's .xlsx reader has no code for.
BUILTIN_ELAPSED = {46: "[h]:mm:ss"}


def read_xlrd(path):
    with open(path, "rb") as f:
        biff = not f.read(2) == b"PK"
    xlrd_styles.clear()
    with open(os.devnull, "w") as quiet:
        # Ragged rows: a lone far cell does not make every row as wide.
        wb = xlrd.open_workbook(path, formatting_info=biff, logfile=quiet, ragged_rows=True)
    # xlrd's .xlsx reader leaves chart sheets out.
    book = Book([], bool(wb.datemode), all_sheets=biff)
    for ws in wb.sheets():
        sheet = Sheet(unicodedata.normalize("NFC", ws.name) if wb.encoding == "cp1258" else ws.name)
        for row in range(ws.nrows):
            for col in range(ws.row_len(row)):
                cell = ws.cell(row, col)
                kind, value = cell.ctype, cell.value
                if kind in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                at = (row, col)
                if kind in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    # xlrd has no elapsed time: [h]:mm is a date to it and
                    # [ss] a number. Tell them apart by the cell's format code.
                    xf = xlrd_styles.get((id(ws), row, col))
                    key = wb.xf_list[xf].format_key if xf is not None and xf < len(wb.xf_list) else None
                    code = wb.format_map[key].format_str if key in wb.format_map else BUILTIN_ELAPSED.get(key)
                    if is_timedelta_format(code):
                        sheet.cells[at] = Elapsed(value)
                        continue
                if kind == xlrd.XL_CELL_TEXT:
                    text = whole_text(value)
                    if wb.encoding == "cp1258":
                        # Code page 1258 spells some letters as a base letter
                        # and a combining mark; Python's codec keeps the pair,
                        # a reader may compose it, and both show the same.
                        text = unicodedata.normalize("NFC", text)
                    sheet.cells[at] = text_shown(text)
                elif kind == xlrd.XL_CELL_NUMBER:
                    sheet.cells[at] = number_shown(value)
                elif kind == xlrd.XL_CELL_BOOLEAN:
                    sheet.cells[at] = "1" if value else "0"
                elif kind == xlrd.XL_CELL_ERROR:
                    sheet.cells[at] = ""
                elif kind == xlrd.XL_CELL_DATE:
                    sheet.cells[at] = date_shown(value, book.date1904)
        book.sheets.append(sheet)
    return book


# ---- gnumeric: what an elapsed-time format shows -------------------------------


def run_ssconvert(args, language=None):
    # Its settings and caches go to a home of its own, not the user's.
    env = dict(os.environ, HOME=work, GSETTINGS_BACKEND="memory")
    if language:
        env["WINDOWS_LANGUAGE"] = language  # the code page of an Excel 95 file
    return subprocess.run([ssconvert] + args, capture_output=True, env=env, timeout=60)


def gnumeric_shown(path):
    """Each sheet's cells as gnumeric shows them, by sheet name; or a reason
    why not. The text export starts at the first row and column that hold
    anything, so the grid comes back with that offset."""
    folder = tempfile.mkdtemp(dir=work)
    done = run_ssconvert(["-S", "-T", "Gnumeric_stf:stf_assistant", "-O", "format=preserve", path,
                          os.path.join(folder, "%s.txt")])
    if done.returncode != 0:
        return "ssconvert could not read it: " + done.stderr.decode(errors="replace")[-200:]
    shown = {}
    for name in os.listdir(folder):
        with open(os.path.join(folder, name), newline="", encoding="utf-8") as f:
            shown[name[:-len(".txt")]] = list(csv.reader(f))
    return shown


def fill_elapsed(path, book):
    """Replaces each Elapsed cell by the text gnumeric shows for it."""
    if not any(isinstance(v, Elapsed) for s in book.sheets for v in s.cells.values()):
        return
    shown = gnumeric_shown(path)
    for sheet in book.sheets:
        # Every cell a reference keeps holds something: an error, blank text.
        top = min((r for r, _ in sheet.cells), default=0)
        left = min((c for _, c in sheet.cells), default=0)
        for (row, col), value in sheet.cells.items():
            if not isinstance(value, Elapsed):
                continue
            if isinstance(shown, str):
                sheet.cells[(row, col)] = Cannot(shown)
                continue
            grid = shown.get(sheet.name, [])
            r, c = row - top, col - left
            text = grid[r][c] if r < len(grid) and c < len(grid[r]) else None
            # gnumeric writes the minus sign U+2212 where spreadsheet programs
            # write a hyphen-minus.
            sheet.cells[(row, col)] = Cannot("gnumeric shows nothing there") if text is None else text_shown(
                text.replace("\u2212", "-"))


REFERENCES = {"openpyxl": read_openpyxl, "xlrd": read_xlrd}


def references_for(path):
    with open(path, "rb") as f:
        zipped = f.read(2) == b"PK"
    return ["openpyxl", "xlrd"] if zipped else ["xlrd"]


# ---- our reader, through the test host ------------------------------------------


class Host:
    def __init__(self):
        self.data = tempfile.mkdtemp(prefix="orvanta-reference-host-")
        atexit.register(shutil.rmtree, self.data, ignore_errors=True)
        self.pick = os.path.join(work, "secim.txt")
        self.proc = subprocess.Popen([host_path], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, bufsize=1,
                                     env=dict(os.environ, DIZERUR_EDER_ARIVOZE=self.data, ORVANTA_DENEME_SECIM=self.pick))
        self.answers = queue.Queue()
        threading.Thread(target=self.read_answers, daemon=True).start()
        self.next_id = 0
        self.book = self.call("complete_setup", {"profiles": ["personal"], "name": "Ev"})["ok"]["activeBook"]["id"]

    def read_answers(self):
        for line in self.proc.stdout:
            self.answers.put(json.loads(line))
        self.answers.put(None)

    def calls(self, calls):
        """Answers to all the calls, sent at once: the host answers in the
        order they finish."""
        ids = []
        for cmd, args in calls:
            self.next_id += 1
            ids.append(self.next_id)
            self.proc.stdin.write(json.dumps({"id": self.next_id, "cmd": cmd, "args": args}) + "\n")
        self.proc.stdin.flush()
        got = {}
        while len(got) < len(ids):
            answer = self.answers.get(timeout=120)
            if answer is None:
                raise SystemExit("FAIL: the host ended early")
            got[answer["id"]] = answer
        return [got[i] for i in ids]

    def call(self, cmd, args):
        return self.calls([(cmd, args)])[0]

    def close(self):
        self.proc.stdin.close()
        return self.proc.wait(timeout=60)


def read_ours(host, path, rows_wanted):
    """The workbook as the import shows it: sheet names, the cell texts of
    row 0 and of the rows each sheet's index in `rows_wanted` names, and for
    each of those rows the samples of every column (the first three texts
    below it), which tell what the rows not asked for hold; or the error."""
    with open(host.pick, "w", encoding="utf-8") as f:
        f.write(path)
    picked = host.call("pick_import_file", {"bookId": host.book, "title": "Dosya", "filterName": "Tablolar"})
    if "ok" not in picked:
        return picked["error"]["code"]
    sheets = []
    for index, entry in enumerate(picked["ok"]["sheets"]):
        sheet = Sheet(entry["name"])
        sheet.samples = {}  # (row, col) -> the samples of col below row
        sheet.rows = 0
        sheets.append(sheet)
        args = {"bookId": host.book, "path": path, "sheet": entry["name"]}
        first = host.call("get_import_columns", dict(args, headerRow=0))
        if "ok" not in first:
            return f"{entry['name']}: {first['error']['code']}"
        sheet.rows = first["ok"]["dataRows"] + 1 if first["ok"]["columns"] else 0
        # A header row past the last row would be replaced by the detected one.
        asked = sorted(r for r in rows_wanted.get(index, ()) if 0 < r < sheet.rows)
        answers = [first] + host.calls([("get_import_columns", dict(args, headerRow=r)) for r in asked])
        for row, answer in zip([0] + asked, answers):
            if answer.get("ok", {}).get("headerRow") != row:
                return f"{entry['name']} row {row}: {answer}"
            for column in answer["ok"]["columns"]:
                if column["header"]:
                    sheet.cells[(row, column["index"])] = column["header"]
                sheet.samples[(row, column["index"])] = column["samples"]
    return Book(sheets, None)


def columns_of(cells):
    """A reference's cells by column, each column's in row order."""
    columns = {}
    for (r, c), value in sorted(cells.items()):
        columns.setdefault(c, ([], []))
        columns[c][0].append(r)
        columns[c][1].append(value)
    return columns


def samples_expected(columns, row, col):
    """The samples of column `col` below `row` by a reference's cells: its
    first three texts that are not empty; None when a cell the reference
    cannot show comes before the third."""
    rows, values = columns.get(col, ([], []))
    out = []
    for value in values[bisect.bisect_right(rows, row):]:
        if isinstance(value, Cannot):
            return None
        if value:
            out.append(value)
            if len(out) == 3:
                break
    return out


# ---- files written by real writers ------------------------------------------------

# What a number shows under a format, and the cells around it: label, value
# (None for an error cell), format code (None for General).
FORMAT_CASES = [
    ("genel tamsayı", 1250, None),
    ("genel kesir", 1234.5, None),
    ("eksi kesir", -2.5, None),
    ("yedi ondalık", 0.1234567, None),
    ("yuvarlanıp sıfır", 0.0000001, None),
    ("eksi yuvarlanıp sıfır", -0.0000001, None),
    ("büyük kesir", 1234567.891, None),
    ("on beş hane", 123456789012345.0, None),
    ("ikili kesir toplamı", 0.1 + 0.2, None),
    ("üçte bir", 1 / 3, None),
    ("sıfır", 0, None),
    ("metin biçimli sayı", 45000, "@"),
    ("metin biçimli küçük sayı", 1250, "@"),
    ("metin biçimli sıfır", 0, "@"),
    ("metin biçimli eksi", -12.5, "@"),
    ("bilimsel 48", 45000, "##0.0E+0"),
    ("bilimsel 11", 12345.678, "0.00E+00"),
    ("yüzde", 0.25, "0%"),
    ("binlik ayraçlı", 1234567.5, "#,##0.00"),
    ("parantezli eksi", -1250.5, "#,##0.00_);(#,##0.00)"),
    ("tırnaklı para birimi", 1250.5, '#,##0.00 "TL"'),
    ("köşeli para birimi", 1250.5, "#,##0.00 [$₺-41F]"),
    ("koşullu", 150, "[>100]0;0.00"),
    ("renkli bölümler", -5, "[Blue]0;[Red]-0"),
    ("tırnak içinde harfler", 42, '0 "days"'),
    ("kaçışlı harfler", 42, "\\d\\a\\y 0"),
    ("yerleşik tarih 14", 45000, "mm-dd-yy"),
    ("yerleşik tarih 15", 45000, "d-mmm-yy"),
    ("yerleşik tarih saat 22", 45000.5, "m/d/yy h:mm"),
    ("gün ay yıl", 45000, "dd.mm.yyyy"),
    ("saatli tarih", 45000.75, "dd.mm.yyyy hh:mm"),
    ("gece yarısına milisaniyeden az", 45000.9999999999, "dd.mm.yyyy"),
    ("gece yarısına bir saniye", 45000.99999, "dd.mm.yyyy"),
    ("seri 1", 1, "dd.mm.yyyy"),
    ("seri 59", 59, "dd.mm.yyyy"),
    ("seri 60", 60, "dd.mm.yyyy"),
    ("seri 61", 61, "dd.mm.yyyy"),
    ("seri 0", 0, "dd.mm.yyyy"),
    ("eksi seri", -5, "dd.mm.yyyy"),
    ("2999 sonu", 401768, "dd.mm.yyyy"),
    ("3000 başı", 401769, "dd.mm.yyyy"),
    ("çok büyük seri", 3000000, "dd.mm.yyyy"),
    ("tırnaklı önek", 45000, '"Tarih: "dd.mm.yyyy'),
    ("renkli tarih", 45000, "[Red]dd.mm.yyyy"),
    ("yerel tarih", 45000, "[$-41F]d mmmm yyyy"),
    ("tarih ya da metin", 45000, "yyyy-mm-dd;@"),
    ("saat", 0.5, "h:mm"),
    ("öğleden sonra", 0.75, "h:mm AM/PM"),
    ("tarihli saat", 45000.5, "hh:mm:ss"),
    ("süre", 1.5, "[h]:mm"),
    ("sıfır süre", 0, "[h]:mm"),
    ("yerleşik süre 46", 2.25, "[h]:mm:ss"),
    ("dakika süresi", 0.01, "[mm]:ss"),
    ("saniye süresi", 0.5, "[ss]"),
    ("kesirli saniyeli süre", 1.5 + 0.25 / 86400, "[h]:mm:ss.00"),
    ("eksi süre", -0.5, "[h]:mm"),
    ("yazılı süre", 1.25, '[h]"h "mm"m"'),
    ("büyük harfli süre", 1.5, "[H]:MM"),
    ("iki haneli saat süresi", 100.5, "[hh]:mm"),
    ("saniyeleri gösterilmeyen süre", 59.6 / 1440, "[h]:mm"),
    ("kesirli saniyesi gösterilmeyen süre", 51.84 / 86400, "[h]:mm:ss"),
    ("saatleri gösterilmeyen süre", 0.5 + 59.5 / 1440, "[mm]:ss"),
    ("doğru", True, None),
    ("yanlış", False, None),
    ("sıfıra bölme", None, None),
    ("Türkçe metin", "Şeker İçin Ödeme ğüı ÇÖŞİĞÜ", None),
    ("iki yanı boşluklu", "  iki yanı boşluk  ", None),
    ("yalnız boşluk", "   ", None),
    ("bölünmez boşluklar", "\u00a0\u2003", None),
    ("satır sonlu", "birinci\nikinci", None),
    ("sekmeli", "a\tb", None),
    ("emoji", "😀 gülen yüz", None),
    ("sıfırla başlayan", "00123", None),
    ("tutar yazısı", "1.250,50", None),
    ("tarih yazısı", "05.03.2024", None),
    ("uzun metin", "Ödeme " * 120, None),
]


def write_openpyxl_formats(path, date1904):
    wb = openpyxl.Workbook()
    if date1904:
        wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws.title = "Biçimler"
    ws.append(["Açıklama", "Değer", "Biçim"])
    for label, value, fmt in FORMAT_CASES:
        ws.append([label, "#DIV/0!" if value is None else value, fmt])
        cell = ws.cell(ws.max_row, 2)
        if fmt:
            cell.number_format = fmt
    wb.save(path)


def write_xlwt_formats(path, date1904):
    wb = xlwt.Workbook(encoding="utf-8")
    wb.dates_1904 = date1904
    ws = wb.add_sheet("Biçimler")
    styles = {}
    for col, text in enumerate(["Açıklama", "Değer", "Biçim"]):
        ws.write(0, col, text)
    for row, (label, value, fmt) in enumerate(FORMAT_CASES, start=1):
        ws.write(row, 0, label)
        if fmt and fmt not in styles:
            styles[fmt] = xlwt.easyxf(num_format_str=fmt)
        if value is None:
            ws.row(row).set_cell_error(1, "#DIV/0!")
        else:
            ws.write(row, 1, value, styles[fmt]) if fmt else ws.write(row, 1, value)
        if fmt:
            ws.write(row, 2, fmt)
    wb.save(path)


# Text that xlsxwriter escapes as _xHHHH_, beside text it writes as it is.
ESCAPED_TEXTS = [
    "satır\rsonu",
    "kontrol\x01karakteri",
    "yazıyla _x000D_ kaçış",
    "\x1fbaşta ve sonda\x1f",
    "çift satır\r\nsonu",
    "😀 yüz ve ğ",
]


def write_xlsxwriter_cells(path, inline, date1904):
    wb = xlsxwriter.Workbook(path, {"constant_memory": inline, "date_1904": date1904})
    ws = wb.add_worksheet("Yazıcı")
    date = wb.add_format({"num_format": "dd.mm.yyyy"})
    elapsed = wb.add_format({"num_format": "[h]:mm"})
    rows = [("metin", t) for t in ESCAPED_TEXTS]
    rows += [
        ("formül sayı", ("=1+1", None, 2)),
        ("formül metin", ('="Şe"&"ker"', None, "Şeker")),
        ("formül doğru", ("=1>0", None, True)),
        ("formül hata", ("=1/0", None, "#DIV/0!")),
        ("formül tarih", ("=DATE(2024,3,5)", date, 45356)),
        ("formül süre", ("=1.5", elapsed, 1.5)),
        ("tarih", (None, date, 45000)),
        ("süre", (None, elapsed, 1.5)),
        ("doğru", True),
        ("sayı", -1250.5),
    ]
    for row, (label, value) in enumerate(rows):
        ws.write_string(row, 0, label)
        if isinstance(value, tuple):
            formula, style, cached = value
            if formula:
                ws.write_formula(row, 1, formula, style, cached)
            else:
                ws.write_number(row, 1, cached, style)
        elif isinstance(value, str):
            ws.write_string(row, 1, value)
        else:
            ws.write(row, 1, value)
    wb.close()


def write_xlsxwriter_features(path):
    """What else a writer puts in a workbook: rich text, a link, a comment,
    an array formula, a table, a formatted blank, a hidden sheet and a chart
    sheet before the last one."""
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet("Özellik")
    bold, red = wb.add_format({"bold": True}), wb.add_format({"font_color": "red"})
    ws.write_rich_string(0, 0, "Kalın ", bold, "kırmızı", red, " son")
    ws.write_url(1, 0, "https://example.com/odeme", string="Bağlantı metni")
    ws.write(2, 0, "yorumlu")
    ws.write_comment(2, 0, "Yorum metni hücre değildir")
    ws.write_array_formula("B1:B1", "{=SUM(1,2)}", None, 3)
    ws.write_blank(3, 0, None, bold)
    ws.write_datetime(4, 0, datetime.datetime(2024, 3, 5, 13, 30), wb.add_format({"num_format": "dd.mm.yyyy hh:mm"}))
    ws.write_formula(5, 0, "=A7", None, "")
    ws.write_string(6, 0, "")
    ws.write_number(7, 0, 1e308)
    ws.write_number(8, 0, 5e-324)
    ws.add_table("D1:E3", {"data": [["a", 1], ["b", 2]], "columns": [{"header": "Ad"}, {"header": "Tutar"}]})
    hidden = wb.add_worksheet("Gizli")
    hidden.write(0, 0, "gizli sayfanın metni")
    hidden.hide()
    chart = wb.add_chart({"type": "line"})
    chart.add_series({"values": "=Özellik!$E$2:$E$3"})
    wb.add_chartsheet("Grafik").set_chart(chart)
    wb.add_worksheet("Son").write(0, 0, "son sayfa")
    wb.close()


def many_strings():
    """Distinct texts, short and long, plain and Turkish, so that the shared
    strings of an .xls run over many CONTINUE records and some straddle them."""
    out = []
    for i in range(1800):
        if i % 3 == 0:
            out.append(f"kayıt {i} ğüşıöç " + "Ş" * (i % 97))
        elif i % 3 == 1:
            out.append(f"plain {i} " + "x" * (i % 211))
        else:
            out.append(f"{i:05d}")
    return out


def write_many_strings(path):
    texts = many_strings()
    if path.endswith(".xls"):
        wb = xlwt.Workbook(encoding="utf-8")
        ws = wb.add_sheet("Metinler")
        for i, text in enumerate(texts):
            ws.write(i // 12, i % 12, text)
        wb.save(path)
    else:
        wb = openpyxl.Workbook()
        ws = wb.active
        ws.title = "Metinler"
        for i, text in enumerate(texts):
            ws.cell(i // 12 + 1, i % 12 + 1, text)
        wb.save(path)


def sparse_cells(width):
    """A sheet whose first used cell is C3, with cells strewn over 220 rows
    and `width` columns, and a last one far out."""
    cells = {}
    for r in range(2, 220):
        c = 2 + (r * 37) % (width - 2)
        cells[(r, c)] = f"hücre {r}-{c}" if r % 2 else r * 1.25
    cells[(219, width - 1)] = "son"
    return cells


def write_sparse(path):
    # Rows of numbers side by side, which xlwt stores as runs of cells in
    # one record (MULRK), in both of RK's forms and as full doubles.
    numbers = {(r, c): [c * 100, c * 0.01, -c - 0.5, 1e10 + c, c / 7][r % 5] for r in range(2, 12) for c in range(12)}
    sheets = [("Ocak", {(0, 0): "Tarih", (0, 1): "Tutar", (1, 0): 45000, (1, 1): 12.5, **numbers}),
              ("Şubat Ödemeleri", {(4, 3): "Şubat", (9, 7): -3.75}),
              ("Boş", {}),
              ("Seyrek", sparse_cells(150 if path.endswith(".xlsx") else 250))]
    if path.endswith(".xls"):
        wb = xlwt.Workbook(encoding="utf-8")
        date = xlwt.easyxf(num_format_str="dd.mm.yyyy")
        for name, cells in sheets:
            ws = wb.add_sheet(name)
            for (r, c), v in cells.items():
                ws.write(r, c, v, date) if v == 45000 else ws.write(r, c, v)
        wb.save(path)
    else:
        wb = openpyxl.Workbook()
        wb.remove(wb.active)
        for name, cells in sheets:
            ws = wb.create_sheet(name)
            for (r, c), v in cells.items():
                cell = ws.cell(r + 1, c + 1, v)
                if v == 45000:
                    cell.number_format = "dd.mm.yyyy"
        wb.save(path)


def write_far_corner(path):
    """A few cells at the top and one in the sheet's far corner: a small file
    whose grid, laid out whole, would be huge."""
    cells = {(0, 0): "Tarih", (0, 1): "Tutar", (1, 0): 45000, (1, 1): 12.5}
    if path.endswith(".xls"):
        wb = xlwt.Workbook(encoding="utf-8")
        ws = wb.add_sheet("Uzak")
        for (r, c), v in cells.items():
            ws.write(r, c, v)
        ws.write(65535, 255, "son")
        wb.save(path)
    else:
        wb = openpyxl.Workbook()
        ws = wb.active
        ws.title = "Uzak"
        for (r, c), v in cells.items():
            ws.cell(r + 1, c + 1, v)
        ws["IV65536"] = "son"
        wb.save(path)


# Excel 95 files in the code page of a language, written by gnumeric, which
# takes the page from WINDOWS_LANGUAGE: the language, its page and text that
# the page holds.
CODE_PAGE_TEXTS = [
    ("tr_TR", 1254, ["Şeker İçin Ödeme", "ğüşıöç ĞÜŞİÖÇ"]),
    ("ru_RU", 1251, ["Касса наличные", "Ёлка ёж"]),
    ("el_GR", 1253, ["Ταμείο μετρητά", "Άλφα ώμέγα"]),
    ("pl_PL", 1250, ["Żółć gęślą jaźń", "Łódź"]),
    ("de_DE", 1252, ["Größe Straße €", "Ça va déjà"]),
    ("he_IL", 1255, ["קופה מזומן", "שלום"]),
    ("ar_SA", 1256, ["صندوق نقدي", "مرحبا"]),
    ("lt_LT", 1257, ["Kasa grynieji", "Ąžuolas ėė"]),
    ("vi_VN", 1258, ["Tiền mặt", "Quỹ"]),
]


def write_code_page_source(path, texts, date1904):
    wb = openpyxl.Workbook()
    if date1904:
        wb.epoch = CALENDAR_MAC_1904
    ws = wb.active
    ws.title = texts[0].split()[0]
    ws.append([texts[0], 1250.5])
    ws.append([texts[1], 45000])
    ws.cell(2, 2).number_format = "dd.mm.yyyy"
    wb.save(path)


def write_formulas(path, long_texts):
    """Formulas without results, which gnumeric works out as it loads them
    and writes with the file it converts to."""
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Formüller"
    rows = [("sayı", "=1+2", None), ("metin", '="Şe"&"ker"', None), ("hata", "=1/0", None),
            ("mantık", "=1>0", None), ("tarih", "=DATE(2024,3,5)", "dd.mm.yyyy"), ("süre", "=1.5", "[h]:mm"),
            ("boş metin", '=""', None)]
    if long_texts:
        # Longer than one record: the text goes on in CONTINUE records.
        rows += [("uzun metin", '=REPT("ab",6000)', None), ("uzun Türkçe metin", '=REPT("ğ",5000)', None)]
    for label, formula, fmt in rows:
        ws.append([label, formula])
        if fmt:
            ws.cell(ws.max_row, 2).number_format = fmt
    wb.save(path)


def convert(source, target, exporter, language=None):
    done = run_ssconvert(["-T", exporter, source, target], language)
    if done.returncode != 0 or not os.path.exists(target):
        raise SystemExit(f"FAIL: ssconvert {source} -> {target}: {done.stderr.decode(errors='replace')[-300:]}")


def make_files():
    """(file name, path) of every workbook to compare."""
    files = []

    def at(name):
        path = os.path.join(work, name)
        files.append((name, path))
        return path

    for folder in ("import_xls", "import_xlsx"):
        for name in sorted(os.listdir(os.path.join(corpus, folder))):
            files.append((name, os.path.join(corpus, folder, name)))
    write_openpyxl_formats(at("bicimler.xlsx"), False)
    write_openpyxl_formats(at("bicimler_1904.xlsx"), True)
    write_xlwt_formats(at("bicimler.xls"), False)
    write_xlwt_formats(at("bicimler_1904.xls"), True)
    write_xlsxwriter_cells(at("yazici_ortak.xlsx"), False, False)
    write_xlsxwriter_cells(at("yazici_satir_ici.xlsx"), True, False)
    write_xlsxwriter_cells(at("yazici_1904.xlsx"), False, True)
    write_xlsxwriter_features(at("yazici_ozellikler.xlsx"))
    write_many_strings(at("cok_metin.xlsx"))
    write_many_strings(at("cok_metin.xls"))
    write_sparse(at("seyrek.xlsx"))
    write_sparse(at("seyrek.xls"))
    write_far_corner(at("uzak_kose.xls"))
    write_far_corner(at("uzak_kose.xlsx"))
    for name in ("bicimler.xlsx", "bicimler_1904.xlsx", "cok_metin.xlsx", "seyrek.xlsx"):
        stem = name[:-5]
        convert(os.path.join(work, name), at(f"{stem}_gnumeric.xls"), "Gnumeric_Excel:excel_biff8")
    convert(os.path.join(work, "bicimler.xlsx"), at("bicimler_gnumeric.xlsx"), "Gnumeric_Excel:xlsx2")
    for name in ("cok_metin.xlsx", "seyrek.xlsx"):
        convert(os.path.join(work, name), at(name[:-5] + "_gnumeric.xlsx"), "Gnumeric_Excel:xlsx")
    long_formulas, short_formulas = os.path.join(work, "formul_uzun.xlsx"), os.path.join(work, "formul.xlsx")
    write_formulas(long_formulas, True)
    write_formulas(short_formulas, False)
    convert(long_formulas, at("formul_gnumeric.xlsx"), "Gnumeric_Excel:xlsx2")
    convert(long_formulas, at("formul_excel95.xls"), "Gnumeric_Excel:excel_biff7", "tr_TR")
    # gnumeric goes on with a long text of Excel 97 in CONTINUE records
    # without the byte that starts each continued piece of text, which
    # xlrd cannot read; the long texts are in the other two files.
    convert(short_formulas, at("formul_gnumeric.xls"), "Gnumeric_Excel:excel_biff8")
    for language, page, texts in CODE_PAGE_TEXTS:
        source = os.path.join(work, f"kaynak_{page}.xlsx")
        write_code_page_source(source, texts, page == 1254)
        convert(source, at(f"excel95_{page}.xls"), "Gnumeric_Excel:excel_biff7", language)
    return files


# ---- the comparison ------------------------------------------------------------------


def brief(value):
    """A value for a difference line: long texts cut."""
    if isinstance(value, list):
        return "[" + ", ".join(brief(v) for v in value) + "]"
    text = repr(value)
    return text if len(text) <= 120 else f"{text[:100]}…({len(value)} characters)"


def cell_name(at):
    return f"{get_column_letter(at[1] + 1)}{at[0] + 1}"


def compare(name, ours, theirs, reference, known_seen):
    """Differences of our reading from one reference's, and the number of
    cells and sample lists compared."""
    differences, count, sample_lists = [], 0, 0
    ours_names = [s.name for s in ours.sheets]
    their_names = [s.name for s in theirs.sheets]
    pairs = list(zip(ours.sheets, theirs.sheets))
    if not theirs.all_sheets:
        mine_by_name = {s.name: s for s in ours.sheets}
        pairs = [(mine_by_name[t.name], t) for t in theirs.sheets if t.name in mine_by_name]
        ours_names = [n for n in ours_names if n in their_names]
    if ours_names != their_names:
        differences.append(f"  sheets: ours {ours_names}, {reference} {their_names}")
    for mine, their in pairs:
        for at in sorted(set(mine.cells) | set(their.cells)):
            expected = their.cells.get(at, "")
            if isinstance(expected, Cannot):
                continue
            if at[0] >= mine.rows and not expected:
                continue  # past our last row, and nothing there
            count += 1
            got = mine.cells.get(at, "")
            key = (name, mine.name, cell_name(at), reference)
            if key in KNOWN_DIFFERENCES:
                known_seen.add(key)
                if got != expected:
                    continue
                differences.append(f"  {mine.name}!{cell_name(at)}: agrees with {reference} now; "
                                   "drop it from KNOWN_DIFFERENCES")
            if got != expected:
                differences.append(f"  {mine.name}!{cell_name(at)}: ours {brief(got)}, {reference} {brief(expected)}")
        # Samples that differ show in every asked row above the cell that
        # makes them differ; the lowest of those rows names the place.
        sample_differences = {}
        columns = columns_of(their.cells)
        # Below a known difference the samples differ too.
        known_below = {}
        for (n, sheet, cell, ref) in KNOWN_DIFFERENCES:
            if (n, sheet, ref) == (name, mine.name, reference):
                r, c = openpyxl.utils.cell.coordinate_to_tuple(cell)
                known_below[c - 1] = max(known_below.get(c - 1, -1), r - 1)
        for (row, col), samples in sorted(mine.samples.items()):
            expected = samples_expected(columns, row, col)
            if expected is None or known_below.get(col, -1) > row:
                continue
            sample_lists += 1
            if samples != expected:
                sample_differences.setdefault(col, []).append((row, samples, expected))
        for col, rows in sorted(sample_differences.items()):
            row, samples, expected = rows[-1]
            more = f" (and in {len(rows) - 1} rows above)" if len(rows) > 1 else ""
            differences.append(f"  {mine.name}!{cell_name((row, col))}: samples below, ours {brief(samples)}, "
                               f"{reference} {brief(expected)}{more}")
    return differences, count, sample_lists


def main():
    host = Host()
    files = make_files()
    failures, known_seen, compared, sample_lists, uncovered = [], set(), 0, 0, 0
    print(f"{'file':<28} {'reference':<9} {'cells':>6}  result")
    for name, path in files:
        books = {}
        for reference in references_for(path):
            try:
                books[reference] = REFERENCES[reference](path)
                fill_elapsed(path, books[reference])
            except Exception as e:  # a reference that cannot open the file
                why = REFERENCE_GAPS.get((name, reference))
                if why is None:
                    failures.append(f"{name}: {reference} could not read it: {e!r}")
                print(f"{name:<28} {reference:<9} {0:>6}  not read: {why or repr(e)}")
                continue
            if (name, reference) in REFERENCE_GAPS:
                failures.append(f"{name}: {reference} reads it now; drop it from REFERENCE_GAPS")
        if not books:
            continue
        rows_wanted = {}
        for book in books.values():
            for index, sheet in enumerate(book.sheets):
                rows_wanted.setdefault(index, set()).update(r for r, _ in sheet.cells)
        ours = read_ours(host, path, rows_wanted)
        refusal = KNOWN_REFUSALS.get(name)
        if isinstance(ours, str) or refusal:
            if not refusal or refusal[0] != ours:
                failures.append(f"{name}: our reader answered {ours if isinstance(ours, str) else 'with its cells'}"
                                + (f", expected {refusal[0]}" if refusal else ""))
            print(f"{name:<28} {'-':<9} {0:>6}  refused: {ours if isinstance(ours, str) else 'no'}")
            continue
        covered = set()
        for reference, theirs in books.items():
            differences, count, lists = compare(name, ours, theirs, reference, known_seen)
            compared += count
            sample_lists += lists
            covered |= {(i, at) for i, s in enumerate(theirs.sheets) for at, v in s.cells.items()
                        if not isinstance(v, Cannot)}
            print(f"{name:<28} {reference:<9} {count:>6}  {'differs' if differences else 'same'}")
            for d in differences:
                print(d)
            failures += [f"{name}{d}" for d in differences]
        uncovered += len({(i, at) for b in books.values() for i, s in enumerate(b.sheets) for at in s.cells} - covered)
    for key in KNOWN_DIFFERENCES.keys() - known_seen:
        failures.append(f"{key}: listed in KNOWN_DIFFERENCES but not compared")
    for (name, sheet, cell, reference), why in sorted(KNOWN_DIFFERENCES.items()):
        print(f"known difference: {name} {sheet}!{cell} against {reference}: {why}")
    for name, (code, why) in sorted(KNOWN_REFUSALS.items()):
        print(f"known refusal: {name} with {code}: {why}")
    if host.close() != 0:
        failures.append("the host did not shut down cleanly")
    print(f"{compared} cells and {sample_lists} sample lists compared over {len(files)} workbooks; "
          f"{uncovered} cells no reference could show")
    for f in failures:
        print("FAIL:", f)
    print("import reference checks", "failed" if failures else "passed")
    sys.exit(1 if failures else 0)

main()
