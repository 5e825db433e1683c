#!/usr/bin/env python3
"""Does the window draw every screen and animation alike with and without GL compositing?

Under its own Xvfb (software GL only: Mesa's llvmpipe), starts the application
twice on a copy of a book, once with ORVANTA_COMPOSITING=always and once with
=never, and drives both through the same script: every route of the menu, the
income panel, and the menu's collapse and expand animation (a burst of
screenshots while it runs). Prints, per screen, the share of pixels that
differ between the two modes, and per animation the distinct frames each mode
showed and how far its last frames differ; the PNGs stay in --out for a look.
Also prints the process tree's PSS in each mode.

Usage: tools/window-bench/compositing_check.py --book DATA_FOLDER [--build build] [--out DIR]
       tools/window-bench/compositing_check.py --entries 100000
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import window_bench  # noqa: E402
import xshot  # noqa: E402

ROUTES = ["/", "/income", "/expense", "/accounts", "/people", "/debts", "/loans", "/calendar", "/recurring",
          "/budget", "/activities", "/goals", "/gold", "/reports", "/import", "/all-books", "/settings", "/help",
          "/no-such-screen"]

SIDEBAR = (0, 0, 300, 800)  # the menu's part of the screen: the window sits at the top left under Xvfb

DRIVE = r"""
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
const say = (t) => window.webkit.messageHandlers.orvantaSelftest.postMessage(t);
const button = (text) => [...document.querySelectorAll("button")].find(
  (b) => b.getAttribute("aria-label") === text || b.textContent.trim() === text);
// Until the page has not changed for 1.5 s (its data has come and been drawn), at most 30 s.
let changed = Date.now();
new MutationObserver(() => { changed = Date.now(); }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
const settled = async () => {
  await wait(300);
  const end = Date.now() + 30000;
  while (Date.now() - changed < 1500 && Date.now() < end) await wait(100);
  await wait(300);
};
for (let i = 0; i < 400 && !document.querySelector("main"); i++) await wait(50);
for (const route of ROUTES) {
  location.hash = "#" + route;
  await settled();
  say("shot " + (route === "/" ? "home" : route.slice(1)));
  await wait(700);
}
location.hash = "#/";
await settled();
for (const [name, label] of [["menu-collapse", "Menüyü daralt"], ["menu-expand", "Menüyü genişlet"]]) {
  say("burst " + name);
  await wait(250);
  button(label).click();
  await wait(1200);
}
button("Gelir ekle").click();
await settled();
say("shot income-panel");
await wait(700);
return "done";
""".replace("ROUTES", repr(ROUTES))


def drive(bench, book, mode, out):
    folder = os.path.join(out, mode)
    os.makedirs(folder, exist_ok=True)
    script = os.path.join(out, "drive.js")
    with open(script, "w") as f:
        f.write(DRIVE)
    env = bench.env("main", DIZERUR_EDER_ARIVOZE=book, ORVANTA_SELFTEST="1", ORVANTA_SELFTEST_SCRIPT=script,
                    ORVANTA_COMPOSITING=mode)
    env.pop("ORVANTA_BENCH_TRACE")
    proc = subprocess.Popen([bench.app], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    shots, bursts, pss = {}, {}, None
    display = env["DISPLAY"]
    for line in proc.stdout:
        if not line.startswith("SELFTEST "):
            continue
        words = line.split() + [""]
        if words[1] == "shot":
            shot = xshot.grab(display)
            shot.save_png(os.path.join(folder, words[2] + ".png"))
            shots[words[2]] = shot
            if pss is None:
                pss = window_bench.memory_of(proc.pid)[1]
        elif words[1] == "burst":
            frames, end = [], time.monotonic() + 1.0
            while time.monotonic() < end:
                frames.append(xshot.grab(display, SIDEBAR))
            bursts[words[2]] = frames
        else:
            if line.strip() != "SELFTEST done":
                print("the drive ended with: " + line.strip(), file=sys.stderr)
            break
    proc.wait(60)
    return shots, bursts, pss


def distinct(frames):
    out = []
    for f in frames:
        if not out or out[-1].rgb != f.rgb:
            out.append(f)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build")
    parser.add_argument("--book", help="a data folder that holds a book (copied, not changed)")
    parser.add_argument("--entries", type=int, default=100000)
    parser.add_argument("--out", help="where the screenshots go (default: a new temporary folder)")
    parser.add_argument("--tolerance", type=int, default=24, help="channel difference that counts as a changed pixel")
    args = parser.parse_args()
    args.settle = 0
    out = args.out or tempfile.mkdtemp(prefix="orvanta-compositing-")
    work = tempfile.mkdtemp(prefix="orvanta-compositing-work-")
    xvfb, display = window_bench.start_xvfb()
    try:
        bench = window_bench.Bench(args, display, work)
        book = os.path.join(work, "book")
        if args.book:
            shutil.copytree(args.book, book, symlinks=True)
        else:
            window_bench.generate_book(args, book)
        bench.record(book, window_bench.SHOWN_BOOK, "warm-up")
        results = {mode: drive(bench, book, mode, out) for mode in ("always", "never")}
        (on, on_bursts, on_pss), (off, off_bursts, off_pss) = results["always"], results["never"]
        print("screens (pixels differing by more than %d in a channel, always vs never):" % args.tolerance)
        for name in on:
            if name not in off:
                print("  %-16s missing in one mode" % name)
                continue
            changed = xshot.changed_pixels(on[name], off[name], args.tolerance)
            if changed:
                xshot.marked(off[name], on[name], args.tolerance).save_png(os.path.join(out, "diff-%s.png" % name))
            print("  %-16s %7d px  %.3f%%" % (name, changed, 100.0 * changed / (on[name].width * on[name].height)))
        print("animations (distinct frames of the menu within 1 s; last frames compared):")
        for name in on_bursts:
            a, b = distinct(on_bursts[name]), distinct(off_bursts.get(name, []))
            last = xshot.changed_pixels(a[-1], b[-1], args.tolerance) if a and b else -1
            print("  %-16s always %3d frames of %3d grabs, never %3d of %3d; last frames differ in %d px"
                  % (name, len(a), len(on_bursts[name]), len(b), len(off_bursts.get(name, [])), last))
        print("PSS of the tree on the first screen: always %.0f MiB, never %.0f MiB (%.2fx)" % (on_pss, off_pss, off_pss / on_pss))
        print("screenshots in " + out)
    finally:
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
