#!/usr/bin/env python3
"""The history of a year from a journal of 1,000,000 lines: `dutybell --days 366` as a table,
as CSV and as JSON, each the best of a few rounds. The target is under a second each.

The journal holds two years of runs up to today, a run a few times a day with its tasks, so
that half its lines fall in the days asked for and all of them are read and parsed.

    python3 bench/history_bench.py [--binary build/release/dutybell] [--lines 1000000] [--rounds 5]
"""
import argparse
import datetime
import os
import random
import subprocess
import tempfile
import time

NAMES = ["Correspondence", "Practice", "Walk", "Reading", "Dishes", "Email triage",
         "Plan tomorrow", "Exercise", "Scales \u00e9tudes", "Accounts", "Garden", "Review"]
OUTCOMES = ["done", "late", "skipped", "deferred", "open"]
HEADER = ("# date\tstarted\ttask\tworked seconds\tminimum minutes\tmaximum minutes\toutcome\t"
          "extensions\n")


def generate(path, lines):
    rng = random.Random(1)
    today = datetime.date.today()
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(HEADER)
        for i in range(lines):
            # Oldest first, as runs append: 730 days down to today.
            day = today - datetime.timedelta(days=730 - i * 731 // lines)
            name = NAMES[i % len(NAMES)]
            worked = rng.randrange(0, 3600)
            f.write(f"{day.isoformat()}\t{9 + i % 12:02}:00:00\t{name}\t{worked}\t30\t60\t"
                    f"{OUTCOMES[i % 5]}\t{i % 3}\n")
    return os.path.getsize(path)


def best(argv, env, rounds):
    times = []
    for _ in range(rounds):
        started = time.monotonic()
        done = subprocess.run(argv, env=env, stdout=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
        times.append(time.monotonic() - started)
        if done.returncode != 0:
            raise SystemExit(f"{' '.join(argv)} ended with {done.returncode}")
    return min(times)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default="build/release/dutybell")
    parser.add_argument("--lines", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        journal = os.path.join(folder, "journal.tsv")
        size = generate(journal, args.lines)
        env = dict(os.environ, DUTYBELL_JOURNAL=journal, COLUMNS="80")
        print(f"history: a journal of {args.lines} lines ({size / 1e6:.1f} MB), --days 366:")
        for form in ["table", "csv", "json"]:
            seconds = best([args.binary, "--days", "366", f"--format={form}"], env, args.rounds)
            verdict = "under a second" if seconds < 1 else "OVER A SECOND"
            print(f"  --format={form:5}  {seconds:.3f} s  ({verdict})")


if __name__ == "__main__":
    main()
