#!/usr/bin/env python3
"""Prints what a screen reader finds of a program over AT-SPI: its accessible tree, one object a line,
indented by depth, as role "name", and for a text field what the field says of its text.

    accessible-tree.py APPLICATION_NAME SECONDS     (uses the session bus; needs gdbus)

Reads the tree once, within SECONDS; the caller reads again while the window may still be changing.
Exits 0 with the whole tree; 1 if the accessibility bus answered without the application on it; 2 if a
call failed or the time ran out, with the tree as far as it got, and on stderr what went wrong.
"""
import os
import re
import subprocess
import sys
import time

STRING = re.compile(r"'((?:[^'\\]|\\.)*)'|\"((?:[^\"\\]|\\.)*)\"")
REFERENCE = re.compile(r"\('([^']+)', (?:objectpath )?'([^']+)'\)")  # gdbus types only the first one
TEXT_ROLES = ("text", "password text", "entry")
# Qt names a password field's role as that of any text field; the role number, which screen readers go
# by, says password text.
PASSWORD_TEXT = 40
# gdbus writes strings in the locale's charset; under C a password field's dots would come out as "?".
GDBUS_ENV = {**os.environ, "LC_ALL": "C.UTF-8"}


class OutOfTime(Exception):
    pass


class Reader:
    def __init__(self, seconds):
        self.deadline = time.monotonic() + seconds
        self.problems = []  # the calls that failed, in order

    def gdbus(self, *args):
        left = self.deadline - time.monotonic()
        if left <= 0:
            raise OutOfTime()
        try:
            result = subprocess.run(["gdbus", "call", *args], capture_output=True, env=GDBUS_ENV,
                                    encoding="utf-8", errors="replace", timeout=min(5.0, left))
        except subprocess.TimeoutExpired:
            self.problems.append(f"{' '.join(args)}: no answer in time")
            return ""
        if result.returncode != 0:
            self.problems.append(f"{' '.join(args)}: {result.stderr.strip() or f'exit code {result.returncode}'}")
            return ""
        return result.stdout.strip()

    def call(self, address, name, path, method, *args):
        return self.gdbus("--address", address, "--dest", name, "--object-path", path, "--method", method, *args)

    def children(self, address, name, path):
        return [(n, p) for n, p in
                REFERENCE.findall(self.call(address, name, path, "org.a11y.atspi.Accessible.GetChildren"))
                if p != "/org/a11y/atspi/null"]

    def name(self, address, name, path):
        return string(self.call(address, name, path, "org.freedesktop.DBus.Properties.Get",
                                "org.a11y.atspi.Accessible", "Name"))

    def tree(self, lines, address, name, path, depth=0, seen=None):
        """Appends the object and those under it to lines, so the caller keeps what was read if time runs out."""
        seen = set() if seen is None else seen
        if (name, path) in seen or depth > 40:
            return
        seen.add((name, path))
        role = string(self.call(address, name, path, "org.a11y.atspi.Accessible.GetRoleName"))
        if self.call(address, name, path, "org.a11y.atspi.Accessible.GetRole") == f"(uint32 {PASSWORD_TEXT},)":
            role = "password text"
        line = f'{"  " * depth}{role} "{self.name(address, name, path)}"'
        if role in TEXT_ROLES:
            line += ": " + string(self.call(address, name, path, "org.a11y.atspi.Text.GetText", "--", "0", "-1"))
        lines.append(line)
        for child in self.children(address, name, path):
            self.tree(lines, address, *child, depth + 1, seen)


def string(reply):
    match = STRING.search(reply)
    if not match:
        return ""
    return re.sub(r"\\(.)", r"\1", match.group(1) if match.group(1) is not None else match.group(2))


def main():
    application, seconds = sys.argv[1], float(sys.argv[2])
    reader = Reader(seconds)
    lines = []
    try:
        address = string(reader.gdbus("--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                                      "--method", "org.a11y.Bus.GetAddress"))
        if not address and not reader.problems:
            reader.problems.append("the session bus's accessibility bus gave no address")
        apps = reader.children(address, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root") if address else []
        names = [reader.name(address, *app) for app in apps]
        if application in names:
            reader.tree(lines, address, *apps[names.index(application)])
        elif not reader.problems:
            print(f"no application {application} on the accessibility bus, only {names}", file=sys.stderr)
            return 1
    except OutOfTime:
        reader.problems.append(f"out of time after {seconds:g} s, with {len(lines)} objects read")
    if lines:
        print("\n".join(lines))
    if reader.problems:
        print(*reader.problems, sep="\n", file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
