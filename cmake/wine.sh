#!/usr/bin/env bash
# Runs Windows programs of the cross build under 64-bit Wine: quietly
# (WINEDEBUG=-all), with no window and no offer to install Mono or Gecko.
# Usage: cmake/wine.sh prefix DIR              create the prefix DIR afresh
#        cmake/wine.sh run DIR PROGRAM ARGS... run PROGRAM in the prefix DIR,
#                                              creating it first if needed
#        cmake/wine.sh stop DIR                end the prefix's server
set -euo pipefail

wine=${KX_WINE:-}
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)"; do
  [[ -z $wine && -n $candidate && -x $candidate ]] && wine=$candidate
done
if [[ -z $wine ]]; then
  echo "wine.sh: no 64-bit Wine found (Debian package wine64); the Windows tests cannot run" >&2
  exit 1
fi
wineserver=$(dirname "$wine")/wineserver

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=

# The first program of a server session starts the server and Wine's system
# programs, which inherit its output and live as long as the server; ctest
# would wait for them. So when no server runs, start one, detached from any
# output, and start the system programs with a program whose output goes
# nowhere. The server is persistent until `stop`: one that ends on a timeout
# can end just as a test connects to it, and that test then fails without a
# word.
serve() {
  if WINEPREFIX=$1 "$wineserver" -p </dev/null >/dev/null 2>&1; then
    WINEPREFIX=$1 "$wine" cmd /c exit </dev/null >/dev/null 2>&1 || true
  fi
}

# wineboot returns once the prefix is usable; the marker says it finished.
create() {
  rm -rf "$1"
  mkdir -p "$1"
  serve "$1"
  if ! WINEPREFIX=$1 "$wine" wineboot -i >/dev/null 2>&1; then
    echo "wine.sh: cannot create the Wine prefix $1" >&2
    exit 1
  fi
  touch "$1/.kx-ready"
}

case ${1:-} in
  prefix)
    [[ $# -eq 2 ]] || { echo "usage: $0 prefix DIR" >&2; exit 2; }
    create "$(realpath -m "$2")"
    ;;
  run)
    [[ $# -ge 3 ]] || { echo "usage: $0 run DIR PROGRAM [ARGS...]" >&2; exit 2; }
    prefix=$(realpath -m "$2")  # Wine takes only an absolute prefix
    shift 2
    if [[ ! -e $prefix/.kx-ready ]]; then
      # Parallel tests wait for the one that creates the prefix.
      mkdir -p "$(dirname "$prefix")"
      exec 9>"$prefix.lock"
      flock 9
      [[ -e $prefix/.kx-ready ]] || create "$prefix"
      exec 9>&-
    fi
    serve "$prefix"
    WINEPREFIX=$prefix exec "$wine" "$@"
    ;;
  stop)
    [[ $# -eq 2 ]] || { echo "usage: $0 stop DIR" >&2; exit 2; }
    WINEPREFIX=$(realpath -m "$2") "$wineserver" -k >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: $0 prefix DIR | run DIR PROGRAM [ARGS...] | stop DIR" >&2
    exit 2
    ;;
esac
