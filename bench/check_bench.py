#!/usr/bin/env python3
"""A check (/c) of a large task file beside `wc -l` on the same file, in the same run: the
listing's cost as a multiple of merely counting the file's lines. The target is at most 8 x.

Each round times `wc -l`, then the check with its listing thrown away (/dev/null), then the
check with its listing kept in a file, as `dutybell /c big.ini > list.txt` keeps it, then `cat`
writing the same listing to a file: what writing that many bytes costs at all, for the figure
before it. Then the check of the same file with one name in seven accented, in UTF-8 and in
code page 437, whose lines take the way every text other than printable ASCII takes. The figure of each is its best round, since a slower round measures the machine, not
the program. Beside it stands the median, over the rounds, of each round's time over that
round's `wc -l`: a ratio of two best rounds swings with the luck of the shortest one, while
pairs taken moments apart see the same machine.

The file is written, put on the disk and dropped from the page cache, then read once, so that
every round reads it from the cache as a file read from the disk lies there. A file just
written lies there in small pieces, which read at half the speed: `wc -l`, which does little
else than read, would take twice as long, and the ratio would flatter the check.

    python3 bench/check_bench.py [--binary build/release/dutybell] [--lines 4000000] [--rounds 5]
"""
import argparse
import statistics
import os
import random
import subprocess
import tempfile
import time

NAMES = ["Correspondence", "Practice", "Walk", "Reading", "Dishes", "Email triage",
         "Plan tomorrow", "Exercise"]
DAYS = [127, 62, 65, 1, 2, 4, 8, 16, 32, 64]


def generate(path, lines, encoding="ascii", accented=0):
    """Ordinary task lines, a comment line now and then, in CR LF as a DOS editor writes them;
    every `accented`th name is "Caf\u00e9" (none when 0), written in `encoding`."""
    rng = random.Random(1)
    with open(path, "w", newline="", encoding=encoding) as f:
        for i in range(lines):
            if i % 10 == 0:
                f.write("# -MTWTF-\r\n")
                continue
            name = "Caf\u00e9" if accented and i % accented == 1 else rng.choice(NAMES)
            f.write(f"{name} {i}|{rng.choice(DAYS)}|30|45|y|n|y|A comment for the task\r\n")
    return os.path.getsize(path)


def settle(path):
    """On the disk and out of the page cache, as a file that was not just written."""
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
        if hasattr(os, "posix_fadvise"):
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def timed(argv, cwd, out):
    started = time.monotonic()
    with open(out, "wb") as sink:
        code = subprocess.run(argv, cwd=cwd, stdout=sink, stdin=subprocess.DEVNULL,
                              env=dict(os.environ, DUTYBELL_SOUND="off")).returncode
    seconds = time.monotonic() - started
    if code != 0:
        raise SystemExit(f"{argv} ended with {code}")
    return seconds


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default="build/release/dutybell")
    parser.add_argument("--lines", type=int, default=4000000)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--dir", default=None)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    with tempfile.TemporaryDirectory(dir=args.dir) as work:
        path = os.path.join(work, "big.ini")
        size = generate(path, args.lines)
        accented = {"UTF-8": os.path.join(work, "utf8.ini"), "DOS": os.path.join(work, "dos.ini")}
        generate(accented["UTF-8"], args.lines, "utf-8", 7)
        generate(accented["DOS"], args.lines, "cp437", 7)
        for each in [path] + list(accented.values()):
            settle(each)
            timed(["wc", "-l", each], work, os.devnull)  # into the cache, as read from the disk
        listing = os.path.join(work, "list.txt")
        copy = os.path.join(work, "copy.txt")
        best = {"wc -l": float("inf"), "/c > /dev/null": float("inf"), "/c > file": float("inf"),
                "cat list > file": float("inf")}
        best.update({f"/c {name} > null": float("inf") for name in accented})
        ratios = {name: [] for name in best}
        for _ in range(args.rounds):
            count = timed(["wc", "-l", path], work, os.devnull)
            seconds = {"wc -l": count,
                       "/c > /dev/null": timed([binary, "/c", path], work, os.devnull),
                       "/c > file": timed([binary, "/c", path], work, listing),
                       "cat list > file": timed(["cat", listing], work, copy)}
            for name, each in accented.items():
                seconds[f"/c {name} > null"] = timed([binary, "/c", each], work, os.devnull)
            for name, taken in seconds.items():
                best[name] = min(best[name], taken)
                ratios[name].append(taken / count)
        print(f"{args.lines} lines, {size} bytes; best of {args.rounds} rounds, and the median of "
              "each round's ratio")
        for name, seconds in best.items():
            ratio = seconds / best["wc -l"]
            print(f"{name:<18}{seconds:>9.3f} s{ratio:>8.1f} x wc -l{statistics.median(ratios[name]):>8.1f} x paired")


if __name__ == "__main__":
    main()
