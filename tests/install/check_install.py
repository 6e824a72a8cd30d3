#!/usr/bin/env python3
"""`cmake --install` of this build into a scratch prefix gives a simhost that
runs from there, finds the installed module by itself, and a manual page
that renders to the program's --help, line for line.

Usage: check_install.py CMAKE BUILD_DIR VERSION
"""
import os
import struct
import subprocess
import sys
import tempfile


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, stdin=subprocess.DEVNULL, **kw)


def lines_in_order(wanted, text, what):
    """Each non-empty line of `wanted` is a line of `text`, in the same order."""
    have = [line.strip() for line in text.splitlines()]
    at = 0
    for line in (l.strip() for l in wanted.splitlines()):
        if not line:
            continue
        try:
            at = have.index(line, at) + 1
        except ValueError:
            sys.exit(f"{what}: the manual page lacks the help's line {line!r} (or has it out of order)")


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

        env = dict(os.environ, MANWIDTH="200", LC_ALL="C.UTF-8")
        rendered = run(["groff", "-man", "-Tutf8", "-P-cbou", "-rLL=200n", page], env=env)
        if rendered.returncode != 0:
            sys.exit("groff: " + rendered.stderr)
        top = run(["simhost", "--help"], executable=program).stdout
        lines_in_order(top, rendered.stdout, "simhost --help")
        for name in ("info", "modes", "render", "sheet"):
            sub = run(["simhost", name, "--help"], executable=program).stdout
            if not sub:
                sys.exit(f"simhost {name} --help printed nothing")
            lines_in_order(sub, rendered.stdout, f"simhost {name} --help")
    print("installed: bin/simhost, lib/kx-composite/Composite.so, share/man/man1/simhost.1")


if __name__ == "__main__":
    main()
