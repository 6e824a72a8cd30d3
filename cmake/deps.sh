#!/usr/bin/env bash
# Installs the Debian packages that a make target needs, when run as root;
# otherwise prints the exact apt-get line and fails.
# Usage: cmake/deps.sh GROUP...   (groups: build test windows bench fuzz)
set -euo pipefail

declare -A GROUP=(
  [build]="cmake make g++ pkg-config libpng-dev libisal-dev libcli11-dev libopenexr-dev libopenimageio-dev libjpeg62-turbo-dev libtiff-dev libdeflate-dev python3"
  [test]="libgtest-dev googletest binutils valgrind chromium clang groff-base man-db"
  [windows]="g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools wine64"
  [bench]="libbenchmark-dev valgrind imagemagick libvips-tools openimageio-tools openexr"
  [fuzz]="clang libclang-rt-14-dev"
)

wanted=()
for g in "$@"; do
  [[ -n "${GROUP[$g]+x}" ]] || { echo "deps.sh: unknown group '$g'" >&2; exit 2; }
  for p in ${GROUP[$g]}; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || wanted+=("$p")
  done
done
[[ ${#wanted[@]} -eq 0 ]] && exit 0

line="apt-get install -y ${wanted[*]}"
if [[ $(id -u) -ne 0 ]]; then
  echo "missing packages; run as root: apt-get update && $line" >&2
  exit 1
fi
echo "installing: ${wanted[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! { apt-get update -qq && apt-get install -y -qq "${wanted[@]}"; } >/dev/null 2>&1; then
  echo "deps.sh: cannot install ${wanted[*]} (apt-get failed); run: apt-get update && $line" >&2
  exit 1
fi
