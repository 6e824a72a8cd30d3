#!/usr/bin/env python3
"""Fails, naming the lines, where the command line (simhost/cli/) includes a
header of the simulated host that is not public: the program is built on the
library's interface (simhost/include/), never on its core, its image
internals or its pixel kernels. The build enforces it too (the library
exports only simhost/include/); this names the line when someone widens the
include path.

Usage: check_public_includes.py
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
CLI = ROOT / "simhost" / "cli"
PUBLIC = ROOT / "simhost" / "include"
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def allowed(name):
    if name == "HostApi.h":
        return True
    if ".." in pathlib.PurePosixPath(name).parts:
        return False
    if name.startswith("simhost/cli/"):
        return (CLI / name.removeprefix("simhost/cli/")).is_file()
    return (PUBLIC / name).is_file()


def main():
    problems = []
    for path in sorted(CLI.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        text = path.read_text(errors="replace")
        for match in INCLUDE.finditer(text):
            name = match.group(1)
            if not allowed(name):
                line = text.count("\n", 0, match.start()) + 1
                problems.append(f"{path.relative_to(ROOT)}:{line}: includes {name}, which is not "
                                "a public header of simhost/include/ nor one of simhost/cli/")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
