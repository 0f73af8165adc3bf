#!/usr/bin/env python3
"""The history for scripts as a script reads it: the program run on a journal this test writes,
its JSON read back by Python's json module and its CSV by the csv module, the same figures in
both; a span with nothing in it is an empty array; --days counts back from today.

    history_formats_test.py DUTYBELL_BINARY WORK_DIR
"""
import csv
import datetime
import io
import json
import os
import shutil
import subprocess
import sys

BINARY, WORK = sys.argv[1:3]
HEADER = ("# date\tstarted\ttask\tworked seconds\tminimum minutes\tmaximum minutes\toutcome\t"
          "extensions\n")

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


shutil.rmtree(WORK, ignore_errors=True)
os.makedirs(WORK)
today = datetime.date.today()
journal = os.path.join(WORK, "journal.tsv")
with open(journal, "w", encoding="utf-8", newline="") as f:
    f.write(HEADER)
    f.write("2001-03-01\t09:00:00\tReading\t1800\t30\t30\tdone\t0\n")
    f.write("2001-03-01\t14:00:00\tReading\t600\t30\t30\tlate\t0\n")  # a second run, summed
    f.write('2001-03-02\t09:00:00\tSay "hi", \\ and \u00e9t\u00e9 \u4e2d\t90\t5\t5\topen\t0\n')
    f.write("2001-03-04\t09:00:00\tWalk\t0\t20\t20\tskipped\t0\n")
    f.write(f"{today.isoformat()}\t08:00:00\tToday's task\t1200\t20\t20\tdone\t0\n")
    f.write(f"{(today - datetime.timedelta(days=366)).isoformat()}\t08:00:00\tToo old\t60\t1\t1\t"
            "done\t0\n")
env = dict(os.environ, DUTYBELL_JOURNAL=journal, ASAN_OPTIONS="detect_leaks=0")


def show(*switches):
    done = subprocess.run([BINARY, *switches], env=env, capture_output=True, stdin=subprocess.DEVNULL)
    check(done.returncode == 0 and done.stderr == b"", f"{switches}: {done.returncode} {done.stderr}")
    return done.stdout.decode("utf-8")


WANTED = [
    {"date": "2001-03-01", "task": "Reading", "seconds": 2400},
    {"date": "2001-03-02", "task": 'Say "hi", \\ and \u00e9t\u00e9 \u4e2d', "seconds": 90},
    {"date": "2001-03-04", "task": "Walk", "seconds": 0},
]
try:
    rows = json.loads(show("--from", "2001-03-01", "--to", "2001-03-05", "--format=json"))
except json.JSONDecodeError as error:
    rows = None
    check(False, f"the JSON parses: {error}")
check(rows == WANTED, f"the JSON: {rows}")

table = list(csv.DictReader(io.StringIO(show("--from=2001-03-01", "--to=2001-03-05",
                                             "--format", "csv"), newline="")))
check([{"date": r["date"], "task": r["task"], "seconds": int(r["seconds"])} for r in table]
      == WANTED, f"the CSV: {table}")

check(json.loads(show("--from", "2001-03-05", "--to", "2001-03-31", "--format=json")) == [],
      "nothing in the span: []")

# --days counts today as its last day: 366 days reach back to 365 days ago, not 366.
recent = json.loads(show("--days", "366", "--format=json"))
if datetime.date.today() == today:  # not across midnight
    check(recent == [{"date": today.isoformat(), "task": "Today's task", "seconds": 1200}],
          f"--days 366: {recent}")

print(f"{len(failures)} failed" if failures else "the history reads back whole")
sys.exit(1 if failures else 0)
