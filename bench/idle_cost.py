#!/usr/bin/env python3
"""What a real run of Dutybell costs while it waits on a task: CPU time, wake-ups, bytes written,
how soon the tick's frame and a key's effect reach the terminal, start-up time and memory.
Drives the release binary in a pseudo-terminal of 80 x 25.

    python3 bench/idle_cost.py [--binary build/release/dutybell] [--seconds 60]
"""
import argparse
import fcntl
import os
import pty
import select
import statistics
import struct
import tempfile
import termios
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def spawn(binary, args, env_extra, cwd):
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(cwd)
        env = dict(os.environ, TERM="xterm-256color", DUTYBELL_SOUND="off")
        env.update(env_extra)
        os.execve(binary, [binary] + args, env)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def read_until(fd, needle, timeout=10.0):
    """Reads until `needle` appears; gives (all bytes read, time it appeared)."""
    data = b""
    deadline = time.monotonic() + timeout
    while needle not in data:
        left = deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError(needle)
        ready, _, _ = select.select([fd], [], [], left)
        if ready:
            data += os.read(fd, 65536)
    return data, time.monotonic()


def proc_status(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        parts = f.read().rsplit(")", 1)[1].split()
    return (int(parts[11]) + int(parts[12])) / CLOCK_TICKS


def finish(pid, fd):
    os.write(fd, b"\x1b")
    time.sleep(0.3)  # the final wait; only changed cells are sent, so its text comes in pieces
    os.write(fd, b"k")
    deadline = time.monotonic() + 5
    while time.monotonic() < deadline:
        if select.select([fd], [], [], 0.1)[0]:
            try:
                os.read(fd, 65536)
            except OSError:
                break
        if os.waitpid(pid, os.WNOHANG)[0] == pid:
            break
    else:
        os.kill(pid, 9)
        os.waitpid(pid, 0)
    os.close(fd)


def measure_idle(binary, seconds, workdir):
    path = os.path.join(workdir, "wait.ini")
    with open(path, "wb") as f:
        f.write(b"Waiting|127|600|600|y|n|n|Ten hours, so no alarm.\r\n")
    pid, fd = spawn(binary, [path], {}, workdir)
    read_until(fd, b"Hit a key to continue.")
    os.write(fd, b"x")
    read_until(fd, b"Statistics:")
    time.sleep(1.5)
    while select.select([fd], [], [], 0)[0]:
        os.read(fd, 65536)

    cpu0 = cpu_seconds(pid)
    wake0 = proc_status(pid, "voluntary_ctxt_switches") + proc_status(pid, "nonvoluntary_ctxt_switches")
    written = 0
    lateness = []  # how long after the wall clock's second changed each frame arrived
    start = time.monotonic()
    while time.monotonic() - start < seconds:
        ready, _, _ = select.select([fd], [], [], 0.5)
        if ready:
            now = time.time()
            chunk = os.read(fd, 65536)
            written += len(chunk)
            lateness.append((now % 1.0) * 1000)
    elapsed = time.monotonic() - start
    cpu = cpu_seconds(pid) - cpu0
    wakes = proc_status(pid, "voluntary_ctxt_switches") + proc_status(pid, "nonvoluntary_ctxt_switches") - wake0
    rss_before_alarm = proc_status(pid, "VmHWM")

    # A key's effect: Pause turns the action bar's "  (P)ause" into "un(P)ause" and back at
    # once. Only the changed cells are sent, so the first output after the key is its effect;
    # keys are sent a fifth of a second after a tick, well clear of the next one.
    key_ms = []
    for i in range(10):
        time.sleep((1.2 - time.time() % 1.0) % 1.0)
        while select.select([fd], [], [], 0.05)[0]:
            os.read(fd, 65536)
        sent = time.monotonic()
        os.write(fd, b"p")
        ready, _, _ = select.select([fd], [], [], 1)
        if ready:
            key_ms.append((time.monotonic() - sent) * 1000)
            os.read(fd, 65536)
    finish(pid, fd)
    return {
        "seconds measured": round(elapsed, 1),
        "CPU ms": round(cpu * 1000, 1),
        "CPU % of one core": round(cpu / elapsed * 100, 3),
        "wake-ups per second": round(wakes / elapsed, 2),
        "bytes written per second": round(written / elapsed, 1),
        "tick frame after the second changed, median ms": round(statistics.median(lateness), 2),
        "key effect, median ms": round(statistics.median(key_ms), 2),
        "peak RSS before the first alarm, MB": round(rss_before_alarm / 1024, 2),
    }


def measure_startup(binary, workdir, runs=10):
    path = os.path.join(workdir, "thousand.ini")
    with open(path, "wb") as f:
        for i in range(1000):
            f.write(b"Task %d|%d|25|40|y|n|y|Read the notes first\r\n" % (i, 1 << (i % 7)))
    times = []
    for _ in range(runs):
        started = time.monotonic()
        pid, fd = spawn(binary, [path], {}, workdir)
        _, seen = read_until(fd, b"Hit a key to continue.")
        times.append((seen - started) * 1000)
        os.write(fd, b"x")
        read_until(fd, b"Statistics:")
        finish(pid, fd)
    return {"start to first frame with 1,000 lines, median ms": round(statistics.median(times), 2)}


def measure_audio_memory(binary, workdir):
    path = os.path.join(workdir, "due.ini")
    with open(path, "wb") as f:
        f.write(b"Due|127|0|0|n|n|n\r\n")
    env = {"DUTYBELL_SOUND": "auto", "SDL_AUDIODRIVER": "disk",
           "SDL_DISKAUDIOFILE": os.path.join(workdir, "alarm.raw")}
    pid, fd = spawn(binary, [path], env, workdir)
    read_until(fd, b"Hit a key to continue.")
    os.write(fd, b"x")
    read_until(fd, b"Acknowledge")
    time.sleep(3)
    rss = proc_status(pid, "VmHWM")
    finish(pid, fd)
    return {"peak RSS with the audio device open, MB": round(rss / 1024, 2)}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default="build/release/dutybell")
    parser.add_argument("--seconds", type=float, default=60)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    with tempfile.TemporaryDirectory() as workdir:
        results = {}
        results.update(measure_idle(binary, args.seconds, workdir))
        results.update(measure_startup(binary, workdir))
        results.update(measure_audio_memory(binary, workdir))
    for name, value in results.items():
        print(f"{name}: {value}")


if __name__ == "__main__":
    main()
