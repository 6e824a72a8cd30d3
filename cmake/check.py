#!/usr/bin/env python3
"""`make check`: configures and builds BUILD_DIR, runs its tests on JOBS
processes, and prints a summary: what failed to build, or the count of tests
with each failure's name and output. The whole logs stay in BUILD_DIR
(check-build.log, check-tests.log, check-tests.xml).

Usage: check.py BUILD_DIR JOBS -- CMAKE_CONFIGURE_ARGUMENTS...
"""
import os
import subprocess
import sys
import time
import xml.etree.ElementTree as ElementTree

# Lines of a failing test's output shown here; the log has all of them.
SHOWN_LINES = 60


def logged(command, log):
    with open(log, "w", encoding="utf-8") as out:
        return subprocess.run(command, stdout=out, stderr=subprocess.STDOUT).returncode


def tail(path, keep):
    with open(path, encoding="utf-8", errors="replace") as log:
        lines = log.read().splitlines()
    return lines, lines[-keep:]


def build_failure(log):
    lines, last = tail(log, 30)
    errors = [l for l in lines if " error" in l or "Error " in l or l.startswith("CMake Error")]
    shown = errors[:40] if errors else last
    return "\n".join(shown)


def main():
    build, jobs = sys.argv[1], sys.argv[2]
    configure = sys.argv[sys.argv.index("--") + 1:]
    os.makedirs(build, exist_ok=True)
    started = time.monotonic()

    configure_log = os.path.join(build, "check-configure.log")
    if logged(["cmake", "-S", ".", "-B", build, *configure], configure_log) != 0:
        print(f"check: configuring failed ({configure_log}):\n" + build_failure(configure_log))
        return 1
    build_log = os.path.join(build, "check-build.log")
    if logged(["cmake", "--build", build, "-j" + jobs], build_log) != 0:
        print(f"check: the build failed ({build_log}):\n" + build_failure(build_log))
        return 1
    built = time.monotonic()

    junit = os.path.join(build, "check-tests.xml")
    tests_log = os.path.join(build, "check-tests.log")
    status = logged(["ctest", "--test-dir", build, "--no-tests=error", "--timeout", "600",
                     "-j" + jobs, "--output-junit", os.path.abspath(junit)], tests_log)
    finished = time.monotonic()
    if not os.path.isfile(junit):
        _, last = tail(tests_log, 30)
        print(f"check: ctest failed ({tests_log}):\n" + "\n".join(last))
        return 1

    cases = ElementTree.parse(junit).getroot().iter("testcase")
    failures, skipped, total = [], 0, 0
    for case in cases:
        total += 1
        if case.get("status") == "fail" or case.find("failure") is not None:
            output = case.findtext("system-out") or ""
            failures.append((case.get("name"), output.rstrip().splitlines()))
        elif case.get("status") in ("disabled", "notrun") or case.find("skipped") is not None:
            skipped += 1
    for name, lines in failures:
        print(f"\nFAILED {name}")
        if len(lines) > SHOWN_LINES:
            print(f"  ... {len(lines) - SHOWN_LINES} lines before (in {tests_log})")
        for line in lines[-SHOWN_LINES:]:
            print("  " + line)
    print(f"\ncheck: {total - len(failures) - skipped} of {total} tests passed, "
          f"{len(failures)} failed, {skipped} skipped; build {built - started:.0f} s, "
          f"tests {finished - built:.0f} s on {jobs} jobs (logs: {build_log}, {tests_log})")
    if failures:
        print("failed: " + " ".join(name for name, _ in failures))
    return 1 if failures or status != 0 else 0


if __name__ == "__main__":
    sys.exit(main())
