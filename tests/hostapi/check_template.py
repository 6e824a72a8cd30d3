#!/usr/bin/env python3
"""packaging/HostApi.h, the template a maintainer copies beside the host's
published headers, adds nothing to them: past its comments it holds only
`#pragma once` and includes, none of them a file of our own declaration
(hostapi/), and each include says which of our files it stands for.

Usage: check_template.py
"""

import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
TEMPLATE = ROOT / "packaging" / "HostApi.h"
OURS = {p.name for p in (ROOT / "hostapi").glob("*.h")}


def main():
    problems, covered = [], set()
    comment = []
    for number, line in enumerate(TEMPLATE.read_text().splitlines(), 1):
        text = line.strip()
        if not text:
            continue
        if text.startswith("//"):
            comment.append(text)
            covered |= set(re.findall(r"PF_\w+\.h", text))
            continue
        if text == "#pragma once":
            continue
        include = re.fullmatch(r'#include "([^"]+)"', text)
        if not include:
            problems.append(f"{TEMPLATE.name}:{number}: not an include: {text}")
        elif include.group(1) in OURS:
            problems.append(f"{TEMPLATE.name}:{number}: includes our own {include.group(1)}")
        elif not comment or "hostapi/" not in comment[-1] and "hostapi/" not in " ".join(comment[-3:]):
            problems.append(f"{TEMPLATE.name}:{number}: no comment saying what it stands for")
        comment = []
    missing = OURS - {"HostApi.h"} - covered
    if missing:
        problems.append(f"{TEMPLATE.name}: no include stands for {', '.join(sorted(missing))}")
    print("\n".join(problems))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
