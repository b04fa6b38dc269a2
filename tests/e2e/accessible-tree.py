#!/usr/bin/env python3
"""Prints what a screen reader finds of a program over AT-SPI: its accessible tree, one object a line,
indented by depth, as role "name", and for a text field what the field says of its text.

    accessible-tree.py APPLICATION_NAME SECONDS     (uses the session bus; needs gdbus)

Waits up to SECONDS for the application to register on the accessibility bus and for its tree to hold
a text field, then prints the tree as it is; exits 1 if the application never registered.
"""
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


def call(address, name, path, method, *args):
    result = subprocess.run(["gdbus", "call", "--address", address, "--dest", name, "--object-path", path,
                             "--method", method, *args], capture_output=True, text=True, timeout=5)
    return result.stdout.strip() if result.returncode == 0 else ""


def string(reply):
    match = STRING.search(reply)
    if not match:
        return ""
    return re.sub(r"\\(.)", r"\1", match.group(1) if match.group(1) is not None else match.group(2))


def children(address, name, path):
    return [(n, p) for n, p in REFERENCE.findall(call(address, name, path, "org.a11y.atspi.Accessible.GetChildren"))
            if p != "/org/a11y/atspi/null"]


def tree(address, name, path, depth=0, seen=None):
    seen = set() if seen is None else seen
    if (name, path) in seen or depth > 40:
        return []
    seen.add((name, path))
    role = string(call(address, name, path, "org.a11y.atspi.Accessible.GetRoleName"))
    if call(address, name, path, "org.a11y.atspi.Accessible.GetRole") == f"(uint32 {PASSWORD_TEXT},)":
        role = "password text"
    label = string(call(address, name, path, "org.freedesktop.DBus.Properties.Get", "org.a11y.atspi.Accessible",
                        "Name"))
    line = f'{"  " * depth}{role} "{label}"'
    if role in TEXT_ROLES:
        line += ": " + string(call(address, name, path, "org.a11y.atspi.Text.GetText", "--", "0", "-1"))
    lines = [line]
    for child in children(address, name, path):
        lines += tree(address, *child, depth + 1, seen)
    return lines


def main():
    application, seconds = sys.argv[1], float(sys.argv[2])
    deadline = time.monotonic() + seconds
    lines = []
    while True:
        address = string(subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                                         "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                                        capture_output=True, text=True, timeout=5).stdout)
        if address:
            for app in children(address, "org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"):
                if string(call(address, *app, "org.freedesktop.DBus.Properties.Get", "org.a11y.atspi.Accessible",
                               "Name")) == application:
                    lines = tree(address, *app)
        if any(line.lstrip().startswith(TEXT_ROLES) for line in lines) or time.monotonic() > deadline:
            break
        time.sleep(0.5)
    if not lines:
        print(f"no application {application} on the accessibility bus", file=sys.stderr)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
