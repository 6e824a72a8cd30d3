#!/usr/bin/env python3
"""Checks the release package that `make release` made: its name carries the
version, it holds exactly the module, the read-me, the licence and the
version file in one folder, VERSION.txt and the module's property list
(whose version its About text shows) name that version, and the module has
no debug sections.

Usage: check_release.py BUILD_DIR OBJDUMP [--cpack CPACK PACKAGE_DIR]
With --cpack, first makes the package into PACKAGE_DIR; otherwise checks the
one in BUILD_DIR.
"""
import argparse
import os
import re
import subprocess
import sys
import zipfile


def PiplVersion(module):
    """The version in the property list's eVER, the host's packed version word
    (the About text shows its major and minor): "major.minor.bugfix"."""
    # Vendor "8BIM" and key "eVER" as little-endian four-character codes, id 0, length 4.
    found = re.search(rb"MIB8REVe\0\0\0\0\x04\0\0\0(.{4})", module, re.DOTALL)
    if not found:
        sys.exit("the module has no eVER property")
    word = int.from_bytes(found.group(1), "little")
    major = (word >> 19) & 0x7 | ((word >> 26) & 0xF) << 3
    return f"{major}.{(word >> 15) & 0xF}.{(word >> 11) & 0xF}"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("objdump")
    parser.add_argument("--cpack", nargs=2, metavar=("CPACK", "PACKAGE_DIR"))
    args = parser.parse_args()
    build, objdump, packages = args.build, args.objdump, args.build
    if args.cpack:
        cpack, packages = args.cpack
        made = subprocess.run([cpack, "--config", "CPackConfig.cmake", "-B", os.path.abspath(packages)],
                              cwd=build, capture_output=True, text=True)
        if made.returncode != 0:
            sys.exit("cpack failed:\n" + made.stdout + made.stderr)
    with open(os.path.join(build, "CPackConfig.cmake"), encoding="utf-8") as config:
        version = re.search(r'set\(CPACK_PACKAGE_VERSION "([^"]+)"\)', config.read()).group(1)
    folder = f"KXComposite-{version}-win64"
    package = os.path.join(packages, folder + ".zip")
    if not os.path.isfile(package):
        sys.exit(f"no {package}")
    with zipfile.ZipFile(package) as archive:
        names = sorted(n for n in archive.namelist() if not n.endswith("/"))
        wanted = sorted(f"{folder}/{n}" for n in ("Composite.aex", "LICENSE.txt", "README.txt",
                                                  "VERSION.txt"))
        if names != wanted:
            sys.exit(f"{package} holds {names}, not {wanted}")
        said = archive.read(f"{folder}/VERSION.txt").decode()
        if said != f"KX Composite {version}\n":
            sys.exit(f"VERSION.txt says {said!r}")
        module = archive.read(f"{folder}/Composite.aex")
    shown = PiplVersion(module)
    if shown != version:
        sys.exit(f"the module's property list says version {shown}, not {version}")
    extracted = os.path.join(packages, "release-check.aex")
    with open(extracted, "wb") as out:
        out.write(module)
    headers = subprocess.run([objdump, "-h", extracted], capture_output=True, text=True, check=True)
    os.remove(extracted)
    debug = re.findall(r"^\s*\d+\s+(\.debug\S*)", headers.stdout, re.MULTILINE)
    if debug:
        sys.exit(f"Composite.aex has debug sections: {' '.join(debug)}")
    print(f"{package}: {', '.join(n.split('/', 1)[1] for n in names)}; "
          f"Composite.aex {len(module) // 1024} KB, no debug sections, version {version}")


if __name__ == "__main__":
    main()
