#!/usr/bin/env python3
"""Kills a process with SIGKILL at a chosen moment of its work, or records when its log lines come.

    killer.py kill PID LOG --line PREFIX [--count N] [--write FILE [--writes W]] [--delay-ms MS] [--timeout S]
                  [--from-start]
    killer.py record PID LOG --until PREFIX [--timeout S] [--from-start]

Only lines written to LOG after the start count, or, with --from-start, all of them.

kill: waits until the log LOG has N lines (default 1) that start with PREFIX; with --write, then waits
for the next write to FILE (inotify, IN_MODIFY: the program's database file, written only by a WAL
checkpoint, or its -wal file, written by each commit) and W writes seen (default 1; events of writes
that follow each other closely may count as one); then waits MS milliseconds and sends SIGKILL.
The log is read as it is written (inotify); run with a real-time priority (chrt), the kill lands within
a fraction of a millisecond of the moment aimed at, however busy the machine.
Prints "ready" once it reads the log, then one line: "killed", the milliseconds from the line (or the
first write) to the kill, the number of writes to FILE seen, the milliseconds since the last of them
and from the line to the first write ("-" without --write). Exit status 0 after a
kill; 3 when the moment did not come within S seconds (default 60; nothing killed); 4 when the process
ended first.

record: prints "<ms> <line>" for each log line, the milliseconds counted from the start, until a line
starts with PREFIX, the process ends or S seconds pass (exit 0, 4, 3).
"""
import argparse
import ctypes
import os
import select
import signal
import struct
import sys
import time

IN_MODIFY = 0x00000002


class Log:
    """The lines of a file another process appends to, read as they come."""

    def __init__(self, path, from_start):
        self.path, self.offset, self.partial = path, 0, b""
        if not from_start:
            try:
                self.offset = os.path.getsize(path)
            except FileNotFoundError:
                pass

    def new_lines(self):
        try:
            with open(self.path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return []
        self.offset += len(data)
        data = self.partial + data
        lines = data.split(b"\n")
        self.partial = lines.pop()
        return [line.decode("utf-8", "replace") for line in lines]


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A child that ended but was not waited for yet is a zombie: ended all the same.
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class Writes:
    """Writes to one file, seen through inotify from the moment it is made."""

    def __init__(self, path):
        libc = ctypes.CDLL("libc.so.6", use_errno=True)
        self.fd = libc.inotify_init1(os.O_NONBLOCK)
        if self.fd < 0 or libc.inotify_add_watch(self.fd, path.encode(), IN_MODIFY) < 0:
            sys.exit("killer: cannot watch %s: %s" % (path, os.strerror(ctypes.get_errno())))
        self.count, self.last = 0, None

    def drain(self, wait):
        ready, _, _ = select.select([self.fd], [], [], wait)
        if not ready:
            return 0
        try:
            data = os.read(self.fd, 65536)
        except BlockingIOError:
            return 0
        n, at = 0, 0
        while at + 16 <= len(data):
            _, _, _, name_len = struct.unpack_from("iIII", data, at)
            at += 16 + name_len
            n += 1
        if n:
            self.count += n
            self.last = time.monotonic()
        return n


def gave_up(why):
    print("killer: %s" % why, file=sys.stderr)
    return 3


def kill(args):
    log, deadline, seen = Log(args.log, args.from_start), time.monotonic() + args.timeout, 0
    # Woken by each write to the log rather than polling it, so the line is seen as it comes.
    appended = Writes(args.log)
    print("ready", flush=True)
    while True:
        seen += sum(1 for line in log.new_lines() if line.startswith(args.line))
        if seen >= args.count:
            break
        if time.monotonic() > deadline:
            return gave_up("%d of %d lines seen" % (seen, args.count))
        if not alive(args.pid):
            return 4
        appended.drain(0.02)
    start = line_at = time.monotonic()
    writes = None
    if args.write:
        writes = Writes(args.write)
        first = None
        while writes.count < args.writes:
            if not writes.drain(0.001):
                if time.monotonic() > deadline:
                    return gave_up("%d of %d writes to %s" % (writes.count, args.writes, args.write))
                if not alive(args.pid):
                    return 4
            elif first is None:
                first = writes.last
        start = writes.last
        line_at, writes_from = first, line_at
    until = start + args.delay_ms / 1000.0
    while True:
        left = until - time.monotonic()
        if left <= 0:
            break
        if writes:
            writes.drain(min(left, 0.0005))
        else:
            time.sleep(min(left, 0.0005))
    now = time.monotonic()
    try:
        os.kill(args.pid, signal.SIGKILL)
    except ProcessLookupError:
        return 4
    if writes:
        writes.drain(0)
        print("killed %.1f %d %.1f %.1f" % ((now - line_at) * 1000, writes.count, max(0.0, (now - writes.last) * 1000),
                                            (line_at - writes_from) * 1000))
    else:
        print("killed %.1f - - -" % ((now - start) * 1000))
    return 0


def record(args):
    log, start = Log(args.log, args.from_start), time.monotonic()
    print("ready", flush=True)
    deadline = start + args.timeout
    while time.monotonic() < deadline:
        gone = not alive(args.pid)
        for line in log.new_lines():
            print("%.1f %s" % ((time.monotonic() - start) * 1000, line), flush=True)
            if line.startswith(args.until):
                return 0
        if gone:
            return 4
        time.sleep(0.001)
    return 3


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("mode", choices=["kill", "record"])
    parser.add_argument("pid", type=int)
    parser.add_argument("log")
    parser.add_argument("--line", default="")
    parser.add_argument("--count", type=int, default=1)
    parser.add_argument("--write")
    parser.add_argument("--writes", type=int, default=1)
    parser.add_argument("--delay-ms", type=float, default=0.0)
    parser.add_argument("--until", default="")
    parser.add_argument("--timeout", type=float, default=60.0)
    parser.add_argument("--from-start", action="store_true")
    args = parser.parse_args()
    sys.exit(kill(args) if args.mode == "kill" else record(args))


if __name__ == "__main__":
    main()
