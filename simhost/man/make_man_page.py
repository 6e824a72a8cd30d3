#!/usr/bin/env python3
"""Writes simhost's manual page from the program's own help, so that the two
cannot differ: `simhost --help` and each subcommand's `--help`, run with the
program named "simhost" and the help at 80 columns, each under its heading,
line for line.

Usage: make_man_page.py SIMHOST VERSION OUTPUT
"""
import os
import re
import subprocess
import sys


def help_text(program, *args):
    run = subprocess.run(["simhost", *args, "--help"], executable=program, capture_output=True,
                         text=True, check=True, stdin=subprocess.DEVNULL)
    return run.stdout


def subcommands(top_help):
    """The names listed under "Subcommands:" in the top help."""
    names, listing = [], False
    for line in top_help.splitlines():
        if line == "Subcommands:":
            listing = True
        elif listing and not line:
            break
        elif listing and (m := re.match(r"^  (\S+)", line)):
            names.append(m.group(1))
    return names


def roff_lines(text):
    """`text` as lines that roff prints as they are."""
    out = []
    for line in text.rstrip("\n").split("\n"):
        line = line.replace("\\", "\\e").replace("-", "\\-")
        out.append("\\&" + line if line.startswith((".", "'")) else line)
    return out


def main():
    program, version, output = sys.argv[1:4]
    top = help_text(program)
    description = top.split("\n", 1)[0].split(": ", 1)[-1]
    page = [
        f'.TH SIMHOST 1 "" "simhost {version}" "KX Composite"',
        ".SH NAME",
        "simhost \\- " + description.replace("-", "\\-"),
        ".SH DESCRIPTION",
        ".nf",
        *roff_lines(top),
        ".fi",
    ]
    for name in subcommands(top):
        page += [f'.SH "SIMHOST {name.upper()}"', ".nf", *roff_lines(help_text(program, name)), ".fi"]
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output + ".part", "w", encoding="utf-8") as out:
        out.write("\n".join(page) + "\n")
    os.replace(output + ".part", output)


if __name__ == "__main__":
    main()
