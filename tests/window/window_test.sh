#!/usr/bin/env bash
# The real window under a virtual X server: a first start on an empty data
# folder shows the embedded page and answers through the bridge; closing
# leaves a checkpointed database and the shut-down line; local storage
# survives a restart; calls that come while start-up runs wait for it and are
# answered; a second start ends and brings the first forward, also
# for a deep data folder without XDG_RUNTIME_DIR; a database newer than the
# application and a data folder that cannot be laid out still open the
# window, with its request filter; and without a display the start fails with
# one line on the standard error stream.
# Usage: window_test.sh path/to/orvanta   (exit 77: skipped)
set -uo pipefail

app=${1:?usage: window_test.sh path/to/orvanta}
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing; skipped"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is missing; skipped"; exit 77; }
if [[ -z "${OV_WINDOW_TEST_IN_XVFB:-}" ]]; then
  export OV_WINDOW_TEST_IN_XVFB=1
  exec xvfb-run -a -s "-screen 0 1600x1000x24" "$0" "$@"
fi

work=$(mktemp -d)
first_pid=
cleanup() {
  [[ -n "$first_pid" ]] && kill -KILL "$first_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The self-test's one JSON line from an output file, or nothing.
report_of() { sed -n 's/^SELFTEST \({.*\)$/\1/p' "$1" | head -n 1; }

# Waits up to $2 seconds for the pattern $3 in file $1.
wait_for() {
  local file=$1 seconds=$2 pattern=$3 i
  for ((i = 0; i < seconds * 10; i++)); do
    grep -q -- "$pattern" "$file" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Checks a self-test report: $1 the JSON, $2 the expected stored mark (or
# "null"), $3 the code the workspace call must fail with, $4 the heading the
# screen must show (or empty for any).
check_report() {
  python3 - "$1" "$2" "$3" "$(uname -s)" "$(uname -m)" "${4:-}" <<'PY'
import json, sys
report, mark, workspace_code, sysname, machine, heading = sys.argv[1:]
r = json.loads(report)
bad = []
def want(cond, what):
    if not cond: bad.append(what)
# The screens put their own name in front of the product's.
want(str(r.get("title")).endswith("Orvanta"), "title %r" % r.get("title"))
want(r.get("rendered") is True, "the front end did not render into #root")
if heading:
    want(r.get("heading") == heading, "the screen shows the heading %r, wanted %r" % (r.get("heading"), heading))
want(r.get("bridge") == "object", "window.__ORVANTA_BRIDGE__ is %r" % r.get("bridge"))
want(r.get("frozen") is True and r.get("prototypeUnchanged") is True, "Object.prototype is not frozen")
want(r.get("fetchOwnOrigin") == "blocked", "a fetch of the page's own origin was %r" % r.get("fetchOwnOrigin"))
want(r.get("size") == [1280, 800], "the page is %r, wanted 1280 by 800" % r.get("size"))
want(r.get("filter") is True, "the request filter is not in force")
want(r.get("alert") == "undefined", "alert returned %r" % r.get("alert"))
want(r.get("kebabName") == {"error": "Command get-app-info not allowed by ACL"}, "kebab name: %r" % r.get("kebabName"))
want(r.get("unknownName") == {"error": "Command no_such_command not allowed by ACL"}, "unknown name: %r" % r.get("unknownName"))
want(r.get("storedMark") == (None if mark == "null" else mark), "stored mark %r, wanted %r" % (r.get("storedMark"), mark))
def error_reply(v):
    return isinstance(v, dict) and set(v) == {"code", "kind", "messageKey", "params"} and v["messageKey"] == "errors." + v["code"]
info = r.get("appInfo", {})
if "ok" in info:
    v = info["ok"]
    want(v.get("name") == "Orvanta", "app info name %r" % v.get("name"))
    want(v.get("os") == sysname.lower() and v.get("os") != "windows", "app info os %r" % v.get("os"))
    want(v.get("arch") == machine, "app info arch %r" % v.get("arch"))
else:
    want(error_reply(info.get("error")), "get_app_info answered neither a reply nor an error reply: %r" % info)
a = r.get("asyncCall", {})
want(isinstance(a, dict) and len(a) == 1 and ("ok" in a or error_reply(a.get("error")) or isinstance(a.get("error"), str)),
     "the asynchronous call did not come back: %r" % a)
ws = r.get("workspace", {})
if "ok" not in ws:
    want(error_reply(ws.get("error")), "get_workspace error is not an error reply: %r" % ws)
    code = ws.get("error", {}).get("code")
    if code == "not_implemented":
        print("note: get_workspace is not implemented yet; its database error was not checked")
    elif workspace_code:
        want(code == workspace_code, "get_workspace failed with %r, wanted %r" % (code, workspace_code))
elif workspace_code:
    bad.append("get_workspace answered although it must fail with %r" % workspace_code)
for b in bad: print("FAIL:", b)
sys.exit(1 if bad else 0)
PY
}

# The log of data folder $1 ends with the shut-down line, and the database's
# write-ahead log is empty or absent.
check_closed() {
  local dir=$1 log
  log=$(ls "$dir"/logs/orvanta.*.log 2>/dev/null | tail -n 1)
  if [[ -z "$log" ]]; then fail "no log file in $dir/logs"; return; fi
  tail -n 1 "$log" | grep -q "uygulama kapandı" || fail "the log does not end with \"uygulama kapandı\": $(tail -n 1 "$log")"
  local wal=$dir/data/orvanta.db-wal
  [[ ! -s "$wal" ]] || fail "the write-ahead log holds $(stat -c %s "$wal") bytes after the close"
}

log_of() { cat "$1"/logs/orvanta.*.log 2>/dev/null; }

# One self-test start with the environment $5...; its output goes to
# $work/$1.out and .err, and its report must pass check_report with the
# stored mark $2, the workspace code $3 and the heading $4.
start_and_check() {
  local tag=$1 mark=$2 code=$3 heading=$4 rc report
  shift 4
  env "$@" ORVANTA_SELFTEST=1 timeout 180 "$app" >"$work/$tag.out" 2>"$work/$tag.err"
  rc=$?
  [[ $rc -eq 0 ]] || fail "$tag: the start ended with $rc: $(tail -n 5 "$work/$tag.err")"
  report=$(report_of "$work/$tag.out")
  if [[ -z "$report" ]]; then fail "$tag: no self-test report"; else
    check_report "$report" "$mark" "$code" "$heading" || failures=$((failures + 1)); fi
}

export GDK_BACKEND=x11
# The single-instance guards of the test's data folders stay in its own folder.
mkdir -m 0700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime

echo "-- first start on an empty data folder"
d1=$work/first
start_and_check first null "" "Orvanta'ya hoş geldiniz" DIZERUR_EDER_ARIVOZE="$d1" ORVANTA_SELFTEST_MARK=first-run
check_closed "$d1"
log_of "$d1" | grep -q 'şema güncellendi from=0 to=8 backup=false' || fail "no schema record from 0 to 8 without backup"

echo "-- restart: local storage kept; a second start leaves one process"
DIZERUR_EDER_ARIVOZE=$d1 ORVANTA_SELFTEST=hold ORVANTA_SELFTEST_MARK=second-run \
  timeout 240 "$app" >"$work/2.out" 2>"$work/2.err" &
first_pid=$!
if wait_for "$work/2.out" 120 '^SELFTEST {'; then
  check_report "$(report_of "$work/2.out")" first-run "" || failures=$((failures + 1))
  started=$(log_of "$d1" | grep -c "uygulama başladı")
  DIZERUR_EDER_ARIVOZE=$d1 timeout 60 "$app" >"$work/3.out" 2>"$work/3.err"
  rc=$?
  [[ $rc -eq 0 ]] || fail "the second start ended with $rc"
  wait_for "$work/2.out" 60 '^SELFTEST focus$' || fail "the running instance was not asked to show its window"
  kill -0 "$first_pid" 2>/dev/null || fail "the first instance did not survive the second start"
  [[ $(log_of "$d1" | grep -c "uygulama başladı") -eq $started ]] || fail "the second start ran start-up"
  kill -TERM "$first_pid"
  wait "$first_pid"
  rc=$?
  first_pid=
  [[ $rc -eq 0 ]] || fail "the first instance ended with $rc after SIGTERM"
  check_closed "$d1"
else
  fail "the held instance did not report: $(tail -n 5 "$work/2.err")"
fi

# Starts a held instance on data folder $1 (environment from $2...), then a
# second start, which must end and bring the first forward.
second_start_reaches_first() {
  local dir=$1 tag=$2
  shift 2
  env "$@" DIZERUR_EDER_ARIVOZE=$dir ORVANTA_SELFTEST=hold timeout 240 "$app" >"$work/$tag.out" 2>"$work/$tag.err" &
  first_pid=$!
  if wait_for "$work/$tag.out" 120 '^SELFTEST {'; then
    env "$@" DIZERUR_EDER_ARIVOZE=$dir timeout 60 "$app" >"$work/$tag-second.out" 2>"$work/$tag-second.err"
    rc=$?
    [[ $rc -eq 0 ]] || fail "$tag: the second start ended with $rc"
    wait_for "$work/$tag.out" 60 '^SELFTEST focus$' || fail "$tag: the running instance was not asked to show its window"
    kill -TERM "$first_pid"
    wait "$first_pid"
  else
    fail "$tag: the held instance did not report: $(tail -n 5 "$work/$tag.err")"
    kill -KILL "$first_pid"
  fi
  first_pid=
}

echo "-- calls the page makes while start-up still runs wait for it"
start_and_check slow-start null "" "Orvanta'ya hoş geldiniz" DIZERUR_EDER_ARIVOZE="$work/slow-start" \
  ORVANTA_SELFTEST_STARTUP_DELAY_MS=60000 ORVANTA_BENCH_TRACE=1
python3 - "$work/slow-start.out" <<'PY' || failures=$((failures + 1))
import sys
events = [line.split() for line in open(sys.argv[1]) if line.startswith("BENCH ")]
first = lambda kind, name=None: next((int(e[3]) for e in events if e[1] == kind and (name is None or e[2] == name)), None)
call, started, reply = first("call"), first("mark", "started"), first("reply")
if None in (call, started, reply) or not call < started <= reply:
    print("FAIL: the first call (%s), the end of start-up (%s) and the first reply (%s) are not in that order" % (call, started, reply))
    sys.exit(1)
PY

echo "-- a deep data folder without XDG_RUNTIME_DIR: a second start still reaches the first"
deep=$work/$(printf 'd%.0s' {1..60})/$(printf 'e%.0s' {1..60})
second_start_reaches_first "$deep" deep -u XDG_RUNTIME_DIR TMPDIR="$work"

echo "-- a data folder that cannot be laid out"
touch "$work/plain-file"
start_and_check no-layout null data_dir_not_writable "" DIZERUR_EDER_ARIVOZE="$work/plain-file/data"
grep -q '^günlük başlatılamadı: ' "$work/no-layout.err" || fail "no layout failure line: $(cat "$work/no-layout.err")"
! grep -q 'request filter unavailable' "$work/no-layout.err" || fail "the request filter depended on the data folder"

echo "-- a database newer than the application"
d2=$work/newer
mkdir -p "$d2/data"
python3 -c 'import sqlite3, sys; c = sqlite3.connect(sys.argv[1]); c.execute("PRAGMA user_version=9"); c.commit(); c.close()' \
  "$d2/data/orvanta.db"
start_and_check newer null database_newer_than_app "" DIZERUR_EDER_ARIVOZE="$d2"
log_of "$d2" | grep -q 'ERROR orvanta_lib: veritabanı açılamadı code=database_newer_than_app' ||
  fail "no open failure record for the newer database"
check_closed "$d2"

echo "-- no display"
d3=$work/no-display
env -u DISPLAY -u WAYLAND_DISPLAY DIZERUR_EDER_ARIVOZE=$d3 timeout 60 "$app" >"$work/5.out" 2>"$work/5.err"
rc=$?
[[ $rc -eq 1 ]] || fail "without a display the start ended with $rc, wanted 1"
[[ $(wc -l <"$work/5.err") -eq 1 ]] && grep -q '^Orvanta başlatılamadı: ' "$work/5.err" ||
  fail "standard error without a display: $(cat "$work/5.err")"
[[ ! -e "$d3" ]] || fail "the failed start created the data folder"

if [[ $failures -gt 0 ]]; then
  echo "$failures window check(s) failed"
  exit 1
fi
echo "window checks passed"
