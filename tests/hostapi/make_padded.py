#!/usr/bin/env python3
"""Writes a second declaration of the host interface with other record layouts.

Every record of hostapi/ gets extra members of assorted sizes before, between
and after the members declared there, as the host's own records have members
that hostapi/ leaves out. Suites are function tables whose positions are the
host's: they only gain entries at the end. The value records that hostapi/
declares whole, as the host publishes them, stay as they are: the pixels
(their layout is the host's pixel memory format), the rectangle and the
ratio (their member lists are the host's, so code may list them in full).

Code that depends only on names, types and member order builds and behaves
the same against both declarations; code that depends on a record's size, a
member's offset or the member list does not.

Usage: make_padded.py [--check] [SOURCE_DIR [OUTPUT_DIR]]
  (defaults: hostapi/ and tests/hostapi-padded/ of this repository)
  --check  writes nothing; fails, naming the files, if OUTPUT_DIR is not
           exactly what this script makes from SOURCE_DIR.
"""

import hashlib
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]

# Records declared whole: pixel memory formats, and plain values.
FIXED_RECORDS = {"PF_Pixel", "PF_Pixel16", "PF_PixelFloat", "PF_LRect", "PF_RationalScale"}
SUITE = re.compile(r"(Suite\d*|SPBasicSuite)$")
RECORD_START = re.compile(r"^(\s*)(struct|union) (\w+) \{\s*$")
NESTED_START = re.compile(r"^\s*(struct|union) \{\s*$")

# Extra members, chosen by a hash of the record's name and the gap, so that
# every run writes the same files. Sizes 1 to 24 bytes, alignments 1 to 8.
PADDING_TYPES = [
    ("char", ""),
    ("uint8_t", "[3]"),
    ("int16_t", ""),
    ("int32_t", ""),
    ("int32_t", "[3]"),
    ("void*", ""),
    ("double", ""),
    ("uint16_t", "[5]"),
    ("char", "[7]"),
    ("int64_t", ""),
    ("int64_t", "[3]"),
]


def padding_member(record, gap, indent):
    digest = hashlib.sha256(f"{record}/{gap}".encode()).digest()
    type_name, extent = PADDING_TYPES[digest[0] % len(PADDING_TYPES)]
    return f"{indent}{type_name} padding{gap}{extent};\n"


def suite_entry(gap, indent):
    return f"{indent}void (*padding{gap})();\n"


def code_of(line):
    return line.split("//", 1)[0].strip()


def split_members(lines):
    """Splits a record's body into members: each a list of lines, comment
    lines attached to the member that follows them."""
    members, current, depth = [], [], 0
    for line in lines:
        current.append(line)
        code = code_of(line)
        depth += code.count("{") - code.count("}")
        if depth == 0 and code.endswith(";"):
            members.append(current)
            current = []
    if current:
        raise ValueError(f"unterminated member: {''.join(current)!r}")
    return members


def pad_member(member, record, indent):
    """A nested record declared in place gets padded inside as well."""
    for i, line in enumerate(member):
        if NESTED_START.match(line):
            inner = member[i + 1 : -1]
            return member[: i + 1] + pad_body(inner, f"{record}.{i}", indent + "  ") + member[-1:]
    return member


def pad_body(lines, record, indent):
    members = split_members(lines)
    if SUITE.search(record):
        return lines + [suite_entry(g, indent) for g in range(2)]
    out = []
    for gap, member in enumerate(members):
        out.append(padding_member(record, gap, indent))
        out.extend(pad_member(member, record, indent))
    out.append(padding_member(record, len(members), indent))
    return out


def pad_header(text, source_name):
    lines = text.splitlines(keepends=True)
    out = [
        f"// Made by tests/hostapi/make_padded.py from hostapi/{source_name}: the same\n",
        "// interface with extra record members. Do not edit; run the script.\n",
    ]
    i = 0
    while i < len(lines):
        line = lines[i]
        start = RECORD_START.match(line)
        out.append(line)
        i += 1
        if not start:
            continue
        indent, _, name = start.groups()
        end = i
        while not re.match(rf"^{indent}\}};", lines[end]):
            end += 1
        body = lines[i:end]
        out.extend(body if name in FIXED_RECORDS else pad_body(body, name, indent + "  "))
        i = end
    return "".join(out)


def expected_files(source_dir):
    return {
        path.name: pad_header(path.read_text(), path.name)
        for path in sorted(source_dir.glob("*.h"))
    }


def main(argv):
    check = "--check" in argv
    args = [a for a in argv if a != "--check"]
    source_dir = pathlib.Path(args[0]) if args else ROOT / "hostapi"
    output_dir = pathlib.Path(args[1]) if len(args) > 1 else ROOT / "tests" / "hostapi-padded"
    expected = expected_files(source_dir)
    if not check:
        output_dir.mkdir(parents=True, exist_ok=True)
        for name, text in expected.items():
            (output_dir / name).write_text(text)
        return 0
    present = {p.name: p.read_text() for p in output_dir.glob("*.h")}
    stale = sorted(n for n in expected.keys() | present.keys() if expected.get(n) != present.get(n))
    for name in stale:
        print(f"{output_dir / name}: not what make_padded.py makes from {source_dir / name}")
    if stale:
        print("run: python3 tests/hostapi/make_padded.py")
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
