#!/usr/bin/env python3
"""`dutybell --week` over a journal of many distinct task names, each worked on every day of
the week: the time the table takes, best of a few rounds. The target: 200,000 names in under a
second. The time per name should stay flat as the names grow (the table is linear in them).

    python3 bench/week_bench.py [--binary build/release/dutybell] [--names 200000] [--rounds 3]
"""
import argparse
import datetime
import os
import subprocess
import tempfile
import time

HEADER = ("# date\tstarted\ttask\tworked seconds\tminimum minutes\tmaximum minutes\toutcome\t"
          "extensions\n")


def generate(path, names):
    """One line for each name on each of the last seven days; a few long days, over 100 hours
    in all, widen the columns."""
    today = datetime.date.today()
    with open(path, "w", encoding="utf-8", newline="") as f:
        f.write(HEADER)
        for back in range(7):
            day = (today - datetime.timedelta(days=back)).isoformat()
            for i in range(names):
                worked = 360000 if i < 2 else 60 + i % 3600
                f.write(f"{day}\t09:00:00\tTask number {i}\t{worked}\t30\t45\tdone\t0\n")


def timed(binary, journal):
    started = time.monotonic()
    with open(os.devnull, "wb") as sink:
        code = subprocess.run([binary, "--week"], stdout=sink, stdin=subprocess.DEVNULL,
                              env=dict(os.environ, DUTYBELL_JOURNAL=journal,
                                       DUTYBELL_SOUND="off")).returncode
    if code != 0:
        raise SystemExit(f"--week ended with {code}")
    return time.monotonic() - started


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default="build/release/dutybell")
    parser.add_argument("--names", type=int, default=200000)
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    with tempfile.TemporaryDirectory() as folder:
        results = []
        for names in (args.names // 4, args.names // 2, args.names):
            journal = os.path.join(folder, f"journal-{names}.tsv")
            generate(journal, names)
            best = min(timed(binary, journal) for _ in range(args.rounds))
            results.append((names, best))
            print(f"--week, {names:>7} names ({7 * names} journal lines): {best:6.3f} s, "
                  f"{best / names * 1e6:5.2f} us a name")
    names, best = results[-1]
    verdict = "within" if best < 1.0 else "OVER"
    print(f"{names} names: {best:.3f} s, {verdict} the target of 1 s")


if __name__ == "__main__":
    main()
