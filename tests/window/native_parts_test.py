#!/usr/bin/env python3
"""The window's own native parts speak Turkish and follow the page, whatever
the locale.

The application starts under the C locale (LANG=C.UTF-8), once as it comes
and once with LANGUAGE=en_US:en as a desktop sets it, and native_parts.js
takes the window through its native parts:
- the native title (_NET_WM_NAME) of each page is the page's own title,
  " · " and "Orvanta" ("Sayfa bulunamadı · Orvanta" for a page that is not
  there), not "Orvanta" on every page;
- a click on the day of a date field opens the date pop-up, which names the
  month and the weekdays in Turkish and starts the week on Monday; the digits
  typed right after the click go into the field (0 5 Tab 0 3 Tab 2 0 2 7
  gives 2027-03-05), not to the pop-up; and a click on a day of the pop-up
  still chooses it;
- the file dialog's buttons are Turkish ("İptal Et", "Aç") and none of its
  labels speak English ("Cancel", "Open", "Recent", "Home").
The pop-up, which draws its names itself, is drawn into a PDF file as it
shows and read back with pdftotext; the dialog's labels are written out
(ORVANTA_SELFTEST_NATIVE).

Usage: native_parts_test.py path/to/orvanta path/to/orvanta-host   (exit 77: skipped)
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "window-bench"))

TYPED = ["0", "5", "Tab", "0", "3", "Tab", "2", "0", "2", "7", "Tab"]
WANT_TYPED = "2027-03-05"
# As the Turkish locale names them, in the order of a week that starts on Monday.
WEEKDAYS = ["Pzt", "Sal", "Çrş", "Prş", "Cum", "Cts", "Paz"]
ENGLISH = ["Cancel", "Open", "Recent", "Home", "December", "Sun", "Mon"]

ENVIRONMENTS = [
    ("LANG=C.UTF-8", {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}),
    ("LANG=C.UTF-8 LANGUAGE=en_US:en", {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "LANGUAGE": "en_US:en"}),
]


def pdf_text(path):
    return subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True, timeout=60).stdout


def run_once(app, host, x, display, work, extra):
    import import_book
    from selftest_lines import SelftestLines, page_script

    failures = []
    data = os.path.join(work, "data")
    if not os.path.exists(data):
        import_book.host_calls(host, data, [("complete_setup", {"profiles": ["personal"], "name": "Ev"})])
    drawings = tempfile.mkdtemp(prefix="drawings-", dir=work)
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    env = dict(os.environ, DISPLAY=display, GDK_BACKEND="x11", XDG_RUNTIME_DIR=runtime, DIZERUR_EDER_ARIVOZE=data,
               ORVANTA_SELFTEST="hold", ORVANTA_SELFTEST_SCRIPT=page_script(work, "native_parts.js", "drive_basics.js"),
               ORVANTA_SELFTEST_NATIVE=drawings)
    for name in ("WAYLAND_DISPLAY", "LANGUAGE", "ORVANTA_DENEME_SECIM"):
        env.pop(name, None)
    env.update(extra)
    proc = subprocess.Popen([app], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    lines = SelftestLines(proc)
    next_line = lines.next

    def main_window():
        shown = [w for w in x.windows_of(proc.pid) if x.viewable(w)]
        return shown[0] if shown else None

    def press(key, seconds=30):
        return lines.press(x, key, seconds)

    def open_popup(field):
        """Clicks on the field's day (its first part) and answers the pop-up's (drawing, place), or None."""
        left, top, width, height = field
        window = main_window()
        if window:
            x.focus(window)
        x.click(left + 30, top + height // 2)
        while (got := next_line(60)) is not None and got[0] not in ("", "native"):
            pass
        if got is None or got[0] != "native" or not got[1].startswith("date-popup "):
            return None
        words = got[1].split()
        return words[1], [int(v) for v in words[2:6]]

    def answer():
        """A key the page takes as the test's answer; the window gets the keyboard first."""
        window = main_window()
        if window:
            x.focus(window)
        return any(press("Shift_L", 0.5) for _ in range(120))

    titles, typed, chosen, popup, dialog, result = [], None, None, None, None, None
    field = None
    try:
        while (got := next_line(90)) is not None and got[0] != "":
            word, rest = got
            if word == "title":
                window, seen = main_window(), None
                deadline = time.monotonic() + 60
                while window and time.monotonic() < deadline:
                    seen = x.title(window)
                    if seen == rest:
                        break
                    time.sleep(0.02)
                titles.append((rest, seen))
                if not answer():
                    failures.append("the page got no answer after the title %r" % rest)
                    break
            elif word == "date-field":
                # The window sits at the top left of the screen: the field's
                # place in the page is its place on the screen. Its day comes first.
                field = [int(v) for v in rest.split()]
                shown = open_popup(field)
                if shown is None:
                    failures.append("no date pop-up came with the click on the field")
                    break
                popup = shown[0]
                for key in TYPED:
                    if not press(key):
                        failures.append("the page did not get the key %s typed after the click" % key)
                        break
            elif word == "typed":
                typed = rest
            elif word == "choose":
                shown = open_popup(field)
                if shown is None:
                    failures.append("no date pop-up came with the second click on the field")
                    break
                # The middle of its third week: a day of the month it shows.
                left, top, width, height = shown[1]
                x.click(left + width // 2, top + height * 3 // 5)
            elif word == "chosen":
                chosen = rest
            elif word == "native" and rest.startswith("file-dialog "):
                dialog = rest.split()[1]
                others = [w for w in x.windows_of(proc.pid) if x.viewable(w) and w != main_window()]
                for w in others:
                    x.close(w)
                if not others:
                    failures.append("the file dialog has no window of its own to close")
            elif word not in ("key", "native"):
                result = (word + " " + rest).strip()
                break
    finally:
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(60)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()

    if result != "picked null":
        failures.append("the script ended with %r, wanted the cancelled pick 'picked null': %s"
                        % (result, proc.stderr.read()[-500:]))
    # The native title.
    for page, seen in titles:
        print("page title %r, native title %r" % (page, seen))
        if seen != page:
            failures.append("the native title is %r while the page's is %r" % (seen, page))
        if not page.endswith(" · Orvanta"):
            failures.append("the page's title %r is not the page's name, ' · ' and 'Orvanta'" % page)
    if len({page for page, _ in titles}) < 4:
        failures.append("the pages did not each have a title of their own: %r" % titles)
    if titles and titles[-1][0] != "Sayfa bulunamadı · Orvanta":
        failures.append("a page that is not there is titled %r" % titles[-1][0])
    # The date pop-up.
    print("typed after the click on the field's day: %r" % typed)
    if typed != WANT_TYPED:
        failures.append("the keys typed right after the click gave %r, wanted %s" % (typed, WANT_TYPED))
    print("chosen with a click on the pop-up: %r" % chosen)
    if not (chosen or "").startswith("2027-03-") or chosen == WANT_TYPED:
        failures.append("a click on a day of the pop-up gave %r, wanted another day of 2027-03" % chosen)
    if popup and os.path.exists(popup):
        text = pdf_text(popup)
        print("the date pop-up:\n" + text.rstrip())
        words = text.split()
        if "Aralık" not in words:
            failures.append("the date pop-up does not name the month Aralık")
        header = next((line.split() for line in text.splitlines() if set(line.split()) & set(WEEKDAYS)), None)
        if header != WEEKDAYS:
            failures.append("the date pop-up's weekdays are %r, wanted %r (the week from Monday)" % (header, WEEKDAYS))
        english = [w for w in ENGLISH if w in words]
        if english:
            failures.append("the date pop-up speaks English: %r" % english)
    elif popup is not None:
        failures.append("the date pop-up was not drawn: %s" % popup)
    # The file dialog.
    if dialog and os.path.exists(dialog):
        labels = [line for line in open(dialog, encoding="utf-8").read().splitlines() if line.strip()]
        print("the file dialog says: " + " | ".join(labels))
        for wanted in ("İptal Et", "Aç"):
            if wanted not in labels:
                failures.append("the file dialog has no button %r" % wanted)
        english = [w for w in ENGLISH if w in labels]
        if english:
            failures.append("the file dialog speaks English: %r" % english)
    else:
        failures.append("the file dialog was not drawn: %r" % dialog)
    return failures


def main():
    app, host = sys.argv[1], sys.argv[2]
    if not shutil.which("Xvfb"):
        print("Xvfb is missing; skipped")
        return 77
    if not shutil.which("pdftotext"):
        print("FAIL: pdftotext is missing (Debian package poppler-utils; scripts/deps installs it)")
        return 1
    from selftest_lines import fresh_display

    work = tempfile.mkdtemp(prefix="orvanta-native-")
    failed = 0
    try:
        for name, extra in ENVIRONMENTS:
            print("-- " + name)
            with fresh_display() as (display, x):
                failures = run_once(app, host, x, display, work, extra)
            for failure in failures:
                print("FAIL: %s: %s" % (name, failure))
            failed += bool(failures)
    finally:
        if failed:
            print("drawings kept in " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)
    if failed:
        return 1
    print("the native title follows the page, and the date pop-up and the file dialog speak Turkish")
    return 0


if __name__ == "__main__":
    sys.exit(main())
