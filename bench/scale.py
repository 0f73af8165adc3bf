#!/usr/bin/env python3
"""Large task files through the real program: time and peak memory of a check (/c) and of a
normal start, for files of 1 and 10 million lines and of 1 GB in long lines. The time should
grow with the file's size and the memory not at all.

    python3 bench/scale.py [--binary build/release/dutybell] [--dir /tmp]
"""
import argparse
import os
import pty
import resource
import select
import tempfile
import time


def generate(path, lines, line):
    block = line * 10000
    with open(path, "wb") as f:
        for _ in range(lines // 10000):
            f.write(block)
    return os.path.getsize(path)


def run(binary, args, cwd, terminal):
    """Runs with the standard streams on /dev/null, and for a normal start (which needs one) a
    pseudo-terminal for the grid, read and thrown away; gives seconds and peak RSS."""
    started = time.monotonic()
    if terminal:
        pid, master = pty.fork()
    else:
        pid, master = os.fork(), -1
    if pid == 0:
        if not terminal:
            os.setsid()
        null = os.open("/dev/null", os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        os.chdir(cwd)
        os.execve(binary, [binary] + args,
                  dict(os.environ, DUTYBELL_SOUND="off", TERM="xterm-256color"))
    # The peak resident memory, read from /proc while it runs (the rusage figure would include
    # this script's own memory from before the exec).
    peak_kb = 0
    while True:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            break
        if master >= 0 and select.select([master], [], [], 0)[0]:
            try:
                os.read(master, 65536)
            except OSError:
                pass
        try:
            with open(f"/proc/{pid}/status") as f:
                for line in f:
                    if line.startswith("VmHWM:"):
                        peak_kb = max(peak_kb, int(line.split()[1]))
        except OSError:
            pass
        time.sleep(0.02)
    seconds = time.monotonic() - started
    if master >= 0:
        os.close(master)
    return os.waitstatus_to_exitcode(status), seconds, peak_kb / 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default="build/release/dutybell")
    parser.add_argument("--dir", default=None)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    with tempfile.TemporaryDirectory(dir=args.dir) as work:
        # Days 0: no line is due, so a normal start has an empty run and ends by itself.
        files = [
            ("1M lines", 1000000, b"Task number 123456|0|25|40|y|n|y|Read the notes first\r\n"),
            ("10M lines", 10000000, b"Task number 123456|0|25|40|y|n|y|Read the notes first\r\n"),
            ("1 GB, 1 kB lines", 1000000, b"Long|0|1|1|n|n|n|" + b"w" * 1005 + b"\r\n"),
        ]
        print(f"{'file':<18}{'bytes':>14}{'mode':>8}{'exit':>6}{'seconds':>10}"
              f"{'lines/s':>14}{'MB/s':>9}{'peak RSS MB':>13}")
        for name, lines, line in files:
            path = os.path.join(work, "tasks.ini")
            size = generate(path, lines, line)
            for mode, extra in (("/c", ["/c"]), ("normal", [])):
                code, seconds, rss = run(binary, extra + [path], work, terminal=mode == "normal")
                print(f"{name:<18}{size:>14}{mode:>8}{code:>6}{seconds:>10.2f}"
                      f"{lines / seconds:>14.0f}{size / seconds / 1e6:>9.1f}{rss:>13.2f}")
            os.remove(path)


if __name__ == "__main__":
    main()
