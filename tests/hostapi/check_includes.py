#!/usr/bin/env python3
"""Fails, naming the lines, where a source outside hostapi/ includes a header
of that folder other than HostApi.h: the folder must be replaceable by one
holding only a HostApi.h.

Usage: check_includes.py
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
DECLARATIONS = [ROOT / "hostapi", ROOT / "tests" / "hostapi-padded"]
SKIPPED = [*DECLARATIONS, ROOT / "build", ROOT / ".git"]
INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]', re.M)


def main():
    headers = {p.name for p in (ROOT / "hostapi").glob("*.h")} - {"HostApi.h"}
    problems = []
    for path in sorted(ROOT.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".rc") or any(d in path.parents for d in SKIPPED):
            continue
        for match in INCLUDE.finditer(path.read_text(errors="replace")):
            name = match.group(1)
            if name.startswith("hostapi/") or pathlib.PurePosixPath(name).name in headers:
                line = path.read_text(errors="replace").count("\n", 0, match.start()) + 1
                problems.append(f"{path.relative_to(ROOT)}:{line}: includes {name}; "
                                'include "HostApi.h" instead')
    print("\n".join(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
