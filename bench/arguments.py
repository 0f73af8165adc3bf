#!/usr/bin/env python3
"""Many command-line parameters through the real program: the time of a check (/c) given
N parameters (switches and names after the task file), for N of 1,000 to 40,000. Each
parameter is found by one walk along the command line, so the time should grow with N, not
with N squared.

    python3 bench/arguments.py [--binary build/release/dutybell] [--counts 1000,10000,40000]
"""
import argparse
import os
import tempfile
import time


def run(binary, args, cwd):
    """Runs without a terminal, its output on /dev/null; gives the seconds it took."""
    started = time.monotonic()
    pid = os.fork()
    if pid == 0:
        os.setsid()
        null = os.open("/dev/null", os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        os.chdir(cwd)
        os.execve(binary, [binary] + args, dict(os.environ, DUTYBELL_SOUND="off"))
    os.waitpid(pid, 0)
    return time.monotonic() - started


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default="build/release/dutybell")
    parser.add_argument("--counts", default="1000,10000,40000")
    parser.add_argument("--repeat", type=int, default=3)
    options = parser.parse_args()
    binary = os.path.abspath(options.binary)
    with tempfile.TemporaryDirectory() as cwd:
        with open(os.path.join(cwd, "tasks.ini"), "wb") as f:
            f.write(b"Task|127|5|5|n|n|n\r\n")
        for count in (int(c) for c in options.counts.split(",")):
            # Names and /v switches alternate: every kind of parameter is looked for.
            args = ["/c", "tasks.ini"] + [("/v" if i % 2 else "n%d" % i) for i in range(count)]
            best = min(run(binary, args, cwd) for _ in range(options.repeat))
            print("%6d parameters: %8.3f s" % (count, best))


if __name__ == "__main__":
    main()
