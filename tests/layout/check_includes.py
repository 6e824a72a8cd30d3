#!/usr/bin/env python3
"""Fails, naming the lines, where a folder includes a header it may not:
each folder of the effect and of the simulated host builds only on the
folders its row below names. The builds enforce most of it (the simulated
host's libraries export only simhost/include/); this names the line when
someone widens an include path or reaches round a layer.

What an include is: "public" for a header of simhost/include/ (the
simulated host's interface), "hostapi" for the host's interface (HostApi.h
and its parts), otherwise the folder it names from the repository's root
(simhost/core/Command.h is simhost/core).

Usage: check_includes.py
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)

# Each folder and what it may include; a folder's own headers always.
RULES = {
    "hostapi": set(),
    # The effect's owners of what it borrows from the host.
    "host": {"hostapi"},
    "Composite": {"hostapi", "host"},
    "Composite/Win": {"hostapi", "Composite"},
    "simhost/include": {"hostapi", "public"},
    # Pure kernels over pixel views.
    "simhost/pixels": {"hostapi", "public"},
    # Image files; no host machinery.
    "simhost/image": {"hostapi", "public"},
    "simhost/frames": {"hostapi", "public"},
    # The host: its services lend what the kernels draw in.
    "simhost/core": {"hostapi", "public", "simhost/pixels"},
    # A run over the host's public interface.
    "simhost/composition": {"hostapi", "public"},
    # The program: options in, events out, over the public interface.
    "simhost/cli": {"hostapi", "public"},
}


def folder_of(path):
    parts = path.relative_to(ROOT).parts
    for depth in (2, 1):
        name = "/".join(parts[:depth])
        if name in RULES and len(parts) > depth:
            return name
    return None


def kind_of(name, including):
    if ".." in pathlib.PurePosixPath(name).parts:
        return None
    if (ROOT / "simhost" / "include" / name).is_file():
        return "public"
    if name == "HostApi.h" or (ROOT / "hostapi" / name).is_file():
        return "hostapi"
    if (ROOT / name).is_file():
        parts = pathlib.PurePosixPath(name).parts
        for depth in (2, 1):
            folder = "/".join(parts[:depth])
            if folder in RULES:
                return folder
    if (including.parent / name).is_file():
        return folder_of(including)
    return None


def main():
    problems = []
    for folder in RULES:
        for path in sorted((ROOT / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".rc") or folder_of(path) != folder:
                continue
            text = path.read_text(errors="replace")
            for match in INCLUDE.finditer(text):
                name = match.group(1)
                kind = kind_of(name, path)
                if kind != folder and kind not in RULES[folder]:
                    line = text.count("\n", 0, match.start()) + 1
                    allowed = ", ".join(sorted(RULES[folder] | {folder}))
                    problems.append(f"{path.relative_to(ROOT)}:{line}: includes {name} "
                                    f"({kind or 'not a header of the project'}); "
                                    f"{folder}/ may include {allowed}")
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
