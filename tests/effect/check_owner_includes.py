#!/usr/bin/env python3
"""Fails, naming the lines, where a file of host/ includes a header other
than HostApi.h and host/'s own: the owners of what the effect borrows build
on the host's interface alone, and the effect (Composite/) builds on them.
An include of Composite/ from host/ would make the two folders a loop.

Usage: check_owner_includes.py
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
OWNERS = ROOT / "host"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def allowed(name):
    if name == "HostApi.h":
        return True
    parts = pathlib.PurePosixPath(name).parts
    return len(parts) == 2 and parts[0] == "host" and (OWNERS / parts[1]).is_file()


def main():
    problems = []
    for path in sorted(OWNERS.glob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        text = path.read_text(errors="replace")
        for match in INCLUDE.finditer(text):
            if not allowed(match.group(1)):
                line = text.count("\n", 0, match.start()) + 1
                problems.append(f"{path.relative_to(ROOT)}:{line}: includes {match.group(1)}; "
                                "host/ includes only HostApi.h and its own headers")
    print("\n".join(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
