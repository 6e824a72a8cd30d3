#!/usr/bin/env python3
"""Writes simhost's manual page from the program's own help and its menu, so
that the two cannot differ: `simhost --help` and each subcommand's `--help`
(run with the program named "simhost", at 80 columns), laid out in the
sections of a manual page: NAME, SYNOPSIS, DESCRIPTION, OPTIONS (one
subsection a subcommand, an entry an option), TRANSFER MODES (each entry's
rule, from `simhost modes --json`), EXIT STATUS and EXAMPLES. The help's
lines are joined again into paragraphs for roff to fill; the examples are
kept as they are.

The help's layout is the program's (simhost/cli/Help.cpp): the usage, the
description, "Options:" (and "Subcommands:") whose entries start at column
2 with their descriptions at one column further right, then paragraphs of
notes, then "Examples:" with "# " comments above each command.

Usage: make_man_page.py SIMHOST VERSION OUTPUT
"""
import json
import os
import re
import subprocess
import sys

HEADING = re.compile(r"^[A-Z][A-Za-z ]*:$")


def run(program, *args):
    return subprocess.run(["simhost", *args], executable=program, capture_output=True, text=True,
                          check=True, stdin=subprocess.DEVNULL).stdout


def paragraphs(lines):
    """Lines parted by blank lines, each paragraph's lines joined."""
    out, current = [], []
    for line in lines + [""]:
        if line.strip():
            current.append(line.strip())
        elif current:
            out.append(" ".join(current))
            current = []
    return out


class Help:
    """One --help, read back into its parts."""

    def __init__(self, text):
        lines = text.rstrip("\n").split("\n")
        at = 0
        usage = []
        while at < len(lines) and lines[at].strip():
            usage.append(lines[at].strip())
            at += 1
        self.usage = " ".join(usage).removeprefix("Usage: ")
        start = at
        while at < len(lines) and not HEADING.match(lines[at]):
            at += 1
        self.description = paragraphs(lines[start:at])
        self.sections = {}  # "Options" -> [(name, description)]
        while at < len(lines) and HEADING.match(lines[at]) and lines[at] != "Examples:":
            heading = lines[at][:-1]
            at += 1
            body = []
            while at < len(lines) and lines[at].strip():
                body.append(lines[at])
                at += 1
            self.sections[heading] = entries(body)
            while at < len(lines) and not lines[at].strip():
                at += 1
        start = at
        while at < len(lines) and lines[at] != "Examples:":
            at += 1
        self.notes = paragraphs(lines[start:at])
        self.examples = examples(lines[at + 1:])


def entries(body):
    """(name, description) of each entry: a line at column 2, its description
    from the column where the continuation lines start."""
    indents = [len(l) - len(l.lstrip(" ")) for l in body if l.startswith("   ")]
    column = min(indents) if indents else 0
    out = []
    for line in body:
        if not line.startswith("   "):
            if column and len(line) > column and line[column - 1] == " " and line[column] != " ":
                out.append([line[:column].strip(), line[column:].strip()])
            elif not column and (gap := re.search(r"\S {2,}(?=\S)", line)):
                out.append([line[:gap.start() + 1].strip(), line[gap.end():].strip()])
            else:
                out.append([line.strip(), ""])
        else:
            out[-1][1] = (out[-1][1] + " " + line.strip()).strip()
    return out


def examples(lines):
    """(comment, [command lines]) of each example."""
    out = []
    for line in lines:
        if line.startswith("  # "):
            if out and not out[-1][1]:
                out[-1][0] += " " + line[4:].strip()
            else:
                out.append([line[4:].strip(), []])
        elif line.strip():
            out[-1][1].append(line[2:])
    return out


def roff(text):
    """`text` as roff prints it, filled."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return "\\&" + text if text.startswith((".", "'")) else text


def roff_option(name):
    """"--layer TEXT:FILE REQUIRED" as the flag in bold, what it takes in italics."""
    flag, _, rest = name.partition(" ")
    return "\\fB" + roff(flag) + "\\fR" + (" \\fI" + roff(rest) + "\\fR" if rest else "")


def main():
    program, version, output = sys.argv[1:4]
    top = Help(run(program, "--help"))
    names = [name for name, _ in top.sections.get("Subcommands", [])]
    subs = {name: Help(run(program, name, "--help")) for name in names}
    modes = json.loads(run(program, "modes", "--json"))
    summary = top.description[0].removeprefix("simhost: ")

    page = [f'.TH SIMHOST 1 "" "simhost {version}" "KX Composite"',
            ".nh", ".ad l",  # names and flags unbroken, lines unstretched
            ".SH NAME", "simhost \\- " + roff(summary),
            ".SH SYNOPSIS"]
    for i, usage in enumerate([top.usage] + [subs[n].usage for n in names]):
        page += ([".br"] if i else []) + [roff(usage)]
    page += [".SH DESCRIPTION"]
    page += [roff(p) for p in top.description[1:]]
    for name in names:
        page += [f'.SS "simhost {name}"']
        for p in subs[name].description + subs[name].notes:
            page += [".PP", roff(p)]
    page += [".SH OPTIONS"]
    for heading, listed in top.sections.items():
        if heading == "Options":
            page += [".SS simhost"] + [line for n, d in listed for line in (".TP", roff_option(n), roff(d))]
    for name in names:
        page += [f'.SS "simhost {name}"']
        for option, description in subs[name].sections.get("Options", []):
            page += [".TP", roff_option(option), roff(description)]
    page += [".SH \"TRANSFER MODES\"",
             "The entries of the effect's \\(lqTransfer Mode\\(rq menu, as \\fBsimhost modes\\fR "
             "lists them, with the host mode each composites with and its rule."]
    for m in modes:
        if m["separator"]:
            continue
        applies = "applies" if m["rgb_only_applies"] else "is ignored"
        page += [".TP", f"\\fB{m['entry']}. {roff(m['name'])}\\fR",
                 roff(f"host mode {m['host_mode']} ({m['host_mode_name']}); \"RGB Only\" {applies}: "
                      f"{m['rule']}")]
    exit_status = [p for p in top.notes if p.startswith("Exit status:")]
    page += [".SH \"EXIT STATUS\""] + [roff(p.removeprefix("Exit status: ")) for p in exit_status]
    page += [".SH EXAMPLES"]
    for name, help in [("simhost", top)] + [(f"simhost {n}", subs[n]) for n in names]:
        for comment, command in help.examples:
            page += [".PP", roff(comment), ".RS 4", ".nf", *[roff(l) for l in command], ".fi",
                     ".RE"]
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output + ".part", "w", encoding="utf-8") as out:
        out.write("\n".join(page) + "\n")
    os.replace(output + ".part", output)


if __name__ == "__main__":
    main()
