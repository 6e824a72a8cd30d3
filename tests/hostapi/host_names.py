#!/usr/bin/env python3
"""Lists the names of the host interface that the effect uses, from its code.

clang parses every source of the effect (Composite/, host/) against hostapi/
and the script collects what the effect's own declarations refer to: the
members of host records it reads or writes (by record, nested members as
paths), the host's types, constants and functions, and the host's macros.
The README's section "Building for the host" shows this list between two
markers, and Composite/HostMemberChecks.cpp must check the width of every
member and every scalar type on it.

Usage: host_names.py [--clang CLANG] [--write] README
  Without --write: fails, showing the list, if README's list is not this one
  or a member or type is missing from Composite/HostMemberChecks.cpp.
  --write: puts this list into README.
       host_names.py [--clang CLANG] --members
  Prints the members used, one "record path" a line.
"""

import json
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
HOSTAPI = ROOT / "hostapi"
EFFECT_DIRS = [ROOT / "Composite", ROOT / "host"]
EXPORTS_FILE = ROOT / "Composite" / "Win" / "Composite.def"
CHECKS_FILE = ROOT / "Composite" / "HostMemberChecks.cpp"
BEGIN = "<!-- host names: made by tests/hostapi/host_names.py -->"
END = "<!-- end of host names -->"
ANONYMOUS = re.compile(r"\((?:unnamed|anonymous) (?:struct|union) at (.+):(\d+):(\d+)\)")
IDENTIFIER = re.compile(r"[A-Za-z_]\w*")


def ast_objects(clang, source, extra_args):
    """The JSON objects clang prints for the declarations it dumps."""
    command = [clang, "-x", "c++", "-std=c++20", "-fsyntax-only", f"-I{ROOT}", f"-I{HOSTAPI}",
               "-Wno-pragma-once-outside-header", "-Xclang", "-ast-dump=json", *extra_args,
               str(source)]
    text = subprocess.run(command, check=True, capture_output=True, text=True).stdout
    decoder, at, objects = json.JSONDecoder(), 0, []
    while True:
        while at < len(text) and text[at].isspace():
            at += 1
        if at == len(text):
            return objects
        obj, at = decoder.raw_decode(text, at)
        objects.append(obj)


class FileTracker:
    """clang names a location's file only where it changes from the last one
    printed: follow them in printing order."""

    def __init__(self):
        self.file = None

    def see(self, location):
        if not isinstance(location, dict):
            return
        for key in ("spellingLoc", "expansionLoc"):
            self.see(location.get(key))
        if "begin" in location:
            self.see(location["begin"])
            self.see(location.get("end"))
        if "file" in location:
            self.file = location["file"]


def anonymous_key(path, line, column):
    return (pathlib.Path(path).name, int(line), int(column))


class HostDeclarations:
    """Names declared by hostapi/HostApi.h and the headers it includes."""

    def __init__(self, clang):
        self.records, self.types, self.values = set(), set(), set()
        self.aliases = {}  # alias -> the type it names, as written
        self.anonymous = {}  # (file, line, column) -> "Record.member"
        tracker = FileTracker()
        for obj in ast_objects(clang, HOSTAPI / "HostApi.h", []):
            for decl in obj.get("inner", []):
                self._top_level(decl, tracker)
        self.macros = {
            m.group(1)
            for header in HOSTAPI.glob("*.h")
            for m in re.finditer(r"^#define (\w+)", header.read_text(), re.M)
        }

    def _top_level(self, decl, tracker):
        tracker.see(decl.get("loc"))
        tracker.see(decl.get("range"))
        if decl.get("kind") == "LinkageSpecDecl":
            for inner in decl.get("inner", []):
                self._top_level(inner, tracker)
            return
        if tracker.file is None or pathlib.Path(tracker.file).resolve().parent != HOSTAPI:
            return
        kind, name = decl.get("kind"), decl.get("name")
        if kind == "CXXRecordDecl" and name:
            self.records.add(name)
            self.types.add(name)
            self._nested(decl, name, tracker)
        elif kind in ("TypedefDecl", "TypeAliasDecl"):
            self.types.add(name)
            self.aliases[name] = decl.get("type", {}).get("qualType", "")
        elif kind in ("VarDecl", "FunctionDecl", "EnumConstantDecl"):
            self.values.add(name)
        elif kind == "EnumDecl":
            self.types.add(name)
            self.values.update(e["name"] for e in decl.get("inner", []) if "name" in e)

    def _nested(self, record, path, tracker):
        """Anonymous records declared in place, named by the member that has them."""
        pending = None
        for inner in record.get("inner", []):
            tracker.see(inner.get("loc"))
            tracker.see(inner.get("range"))
            if inner.get("kind") == "CXXRecordDecl" and not inner.get("name"):
                loc = inner["loc"]
                pending = (inner, anonymous_key(tracker.file, loc["line"], loc["col"]))
            elif inner.get("kind") == "FieldDecl" and pending:
                nested, key = pending
                member_path = f"{path}.{inner['name']}"
                self.anonymous[key] = member_path
                self._nested(nested, member_path, tracker)
                pending = None


class Uses:
    def __init__(self, host):
        self.host = host
        self.members = set()  # (record, "member" or "member.member")
        self.types, self.values = set(), set()

    def record_of(self, type_text):
        anonymous = ANONYMOUS.search(type_text)
        if anonymous:
            return self.host.anonymous.get(anonymous_key(*anonymous.groups()))
        for word in IDENTIFIER.findall(type_text):
            if word in self.host.records:
                return word
            if word in self.host.aliases:
                return self.record_of(self.host.aliases[word])
        return None

    def walk(self, node):
        if isinstance(node, list):
            for item in node:
                self.walk(item)
            return
        if not isinstance(node, dict):
            return
        kind = node.get("kind")
        if kind == "MemberExpr" and node.get("inner"):
            record = self.record_of(node["inner"][0].get("type", {}).get("qualType", ""))
            if record:
                root, _, path = record.partition(".")
                self.members.add((root, f"{path}.{node['name']}" if path else node["name"]))
        elif kind == "DeclRefExpr":
            name = node.get("referencedDecl", {}).get("name")
            if name in self.host.values:
                self.values.add(name)
        for key, value in node.items():
            if key == "type" and isinstance(value, dict):
                words = IDENTIFIER.findall(value.get("qualType", ""))
                self.types.update(w for w in words if w in self.host.types)
            elif key not in ("loc", "range", "referencedDecl") and isinstance(value, (dict, list)):
                self.walk(value)


def effect_sources():
    return sorted(p for d in EFFECT_DIRS for p in d.glob("*.cpp"))


def exported_names():
    text = EXPORTS_FILE.read_text()
    return re.findall(r"^\s+(\w+)\s+@\d+", text.split("EXPORTS", 1)[1], re.M)


def without_comments_and_strings(code):
    code = re.sub(r"//[^\n]*|/\*.*?\*/", " ", code, flags=re.S)
    return re.sub(r'"(?:\\.|[^"\\])*"', '""', code)


def collect(clang):
    host = HostDeclarations(clang)
    uses = Uses(host)
    # The effect's declarations: its namespace and the module's exports.
    filters = ["kx", *exported_names()]
    for source in effect_sources():
        for name in filters:
            if name == "kx" or name in source.read_text():
                uses.walk(ast_objects(clang, source, ["-Xclang", f"-ast-dump-filter={name}"]))
    macros = set()
    for source in sorted(p for d in EFFECT_DIRS for p in d.glob("*") if p.suffix in (".h", ".cpp")):
        words = set(IDENTIFIER.findall(without_comments_and_strings(source.read_text())))
        macros |= words & host.macros
    return uses, macros


def listing(uses, macros):
    def names(items):
        return ", ".join(f"`{n}`" for n in sorted(items))

    by_record = {}
    for record, path in uses.members:
        by_record.setdefault(record, set()).add(path)
    lines = [f"- `{record}`: {names(paths)}" for record, paths in sorted(by_record.items())]
    lines.append(f"- types: {names(uses.types)}")
    lines.append(f"- constants and functions: {names(uses.values)}")
    if macros:
        lines.append(f"- macros: {names(macros)}")
    return "\n".join(lines) + "\n"


def unchecked(uses):
    """Members and scalar types the effect uses that the checks file leaves out."""
    text = CHECKS_FILE.read_text()
    members = set(re.findall(r"^KX_CHECK_MEMBER\w*\((\w+), ([\w.]+)", text, re.M))
    types = set(re.findall(r"^KX_CHECK_TYPE\((\w+),", text, re.M))
    host = uses.host
    scalars = {t for t in uses.types
               if t in host.aliases and host.aliases[t] not in ("", "void")
               and uses.record_of(host.aliases[t]) is None}
    return sorted(f"{r}::{p}" for r, p in uses.members - members) + sorted(scalars - types)


def main(argv):
    clang = "clang++"
    if "--clang" in argv:
        at = argv.index("--clang")
        clang = argv[at + 1]
        argv = argv[:at] + argv[at + 2 :]
    uses, macros = collect(clang)
    if argv == ["--members"]:
        for record, path in sorted(uses.members):
            print(record, path)
        return 0
    write = "--write" in argv
    readme = pathlib.Path([a for a in argv if a != "--write"][0])
    text = readme.read_text()
    if BEGIN not in text or END not in text:
        print(f"{readme}: no list between '{BEGIN}' and '{END}'")
        return 1
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    wanted = f"{head}{BEGIN}\n{listing(uses, macros)}{END}{tail}"
    if write:
        readme.write_text(wanted)
        return 0
    failed = False
    if wanted != text:
        print(f"{readme}: the list of host names is not what the code uses; it is:")
        print(listing(uses, macros))
        print("run: python3 tests/hostapi/host_names.py --write README.md")
        failed = True
    for name in unchecked(uses):
        print(f"{CHECKS_FILE}: no check of {name}")
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
