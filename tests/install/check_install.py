#!/usr/bin/env python3
"""`cmake --install` of this build into a scratch prefix gives a simhost that
runs from there, finds the installed module by itself, and a manual page
in sections that man renders without a warning, naming every option and
example of the program's --help.

Usage: check_install.py CMAKE BUILD_DIR VERSION
"""
import os
import struct
import subprocess
import sys
import tempfile


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, stdin=subprocess.DEVNULL, **kw)


SECTIONS = ("NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "TRANSFER MODES", "EXIT STATUS",
            "EXAMPLES")


def check_manual_page(page, program):
    """The page renders without a warning from man, has its sections in
    order, and names every option and example command that the helps give."""
    env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MAN_KEEP_FORMATTING="")
    rendered = run(["man", "--warnings", "-E", "UTF-8", "-l", page], env=env)
    if rendered.returncode != 0 or rendered.stderr:
        sys.exit(f"man --warnings {page}: status {rendered.returncode}:\n{rendered.stderr}")
    text = rendered.stdout
    headings = [line for line in text.splitlines() if line and not line[0].isspace()]
    found = [h for h in headings if h in SECTIONS]
    if found != list(SECTIONS):
        sys.exit(f"the manual page's sections are {found}, not {list(SECTIONS)}")
    words = " ".join(text.split())
    for args in ([], ["info"], ["modes"], ["render"], ["sheet"]):
        help_text = run(["simhost", *args, "--help"], executable=program).stdout
        if not help_text:
            sys.exit(f"simhost {' '.join(args)} --help printed nothing")
        for line in help_text.splitlines():
            flag = line[2:].split(" ")[0] if line.startswith("  -") else None
            example = line.strip() if line.startswith("  simhost ") else None
            for wanted in filter(None, (flag, example and example.rstrip(" \\"))):
                if " ".join(wanted.split()) not in words:
                    sys.exit(f"the manual page lacks {wanted!r} of simhost {' '.join(args)} --help")


def main():
    cmake, build, version = sys.argv[1:4]
    with tempfile.TemporaryDirectory() as prefix:
        install = run([cmake, "--install", build, "--prefix", prefix])
        if install.returncode != 0:
            sys.exit("cmake --install failed:\n" + install.stdout + install.stderr)
        program = os.path.join(prefix, "bin", "simhost")
        module = os.path.join(prefix, "lib", "kx-composite", "Composite.so")
        footage = os.path.join(prefix, "lib", "kx-composite", "libsimhost_footage.so")
        page = os.path.join(prefix, "share", "man", "man1", "simhost.1")
        for path in (program, module, footage, page):
            if not os.path.isfile(path):
                sys.exit(f"not installed: {os.path.relpath(path, prefix)}")
        if not os.access(program, os.X_OK):
            sys.exit("bin/simhost is not executable")

        got = run([program, "--version"])
        if got.returncode != 0 or not got.stdout.startswith(f"simhost {version} "):
            sys.exit(f"bin/simhost --version: {got.returncode} {got.stdout!r} {got.stderr!r}")
        # From elsewhere, with no --effect: the installed module.
        info = run([program, "info"], cwd=prefix + "/share")
        if info.returncode != 0 or "KX Composite" not in info.stdout:
            sys.exit(f"bin/simhost info without --effect: {info.returncode} {info.stderr!r}")

        # A TIFF, read through the installed OpenImageIO module.
        tiff = os.path.join(prefix, "grey.tif")
        entries = [(256, 4, 2), (257, 4, 2), (258, 3, 8), (259, 3, 1), (262, 3, 1),
                   (273, 4, 8 + 2 + 9 * 12 + 4), (277, 3, 1), (278, 4, 2), (279, 4, 4)]
        with open(tiff, "wb") as f:
            f.write(b"II*\0" + struct.pack("<IH", 8, len(entries)) +
                    b"".join(struct.pack("<HHII", t, k, 1, v) for t, k, v in entries) +
                    struct.pack("<I", 0) + bytes([0, 85, 170, 255]))
        out = os.path.join(prefix, "grey.png")
        rendered = run([program, "render", "--layer", tiff, "-o", out], cwd=prefix)
        if rendered.returncode != 0 or not os.path.isfile(out):
            sys.exit(f"bin/simhost render of a TIFF: {rendered.returncode} {rendered.stderr!r}")

        check_manual_page(page, program)
    print("installed: bin/simhost, lib/kx-composite/Composite.so, share/man/man1/simhost.1")


if __name__ == "__main__":
    main()
