#!/usr/bin/env bash
# Runs Windows programs of the cross build under 64-bit Wine: quietly
# (WINEDEBUG=-all), with no window and no offer to install Mono or Gecko.
# Usage: cmake/wine.sh prefix DIR              create the prefix DIR afresh
#        cmake/wine.sh run DIR PROGRAM ARGS... run PROGRAM in the prefix DIR,
#                                              creating it first if needed
#        cmake/wine.sh stop DIR                stop the prefix's server
set -euo pipefail

wine=${KX_WINE:-}
for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)"; do
  [[ -z $wine && -n $candidate && -x $candidate ]] && wine=$candidate
done
wineserver=$(dirname "$wine")/wineserver
if [[ -z $wine ]]; then
  echo "wine.sh: no 64-bit Wine found (Debian package wine64); the Windows tests cannot run" >&2
  exit 1
fi

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=

# A Wine program started with no server running starts one that inherits
# its output, and ctest then waits for that server to exit: keep one
# running, detached from any output, until a minute after its last client.
serve() {
  WINEPREFIX=$1 "$wineserver" -p60 </dev/null >/dev/null 2>&1 || true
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
    create "$2"
    ;;
  run)
    [[ $# -ge 3 ]] || { echo "usage: $0 run DIR PROGRAM [ARGS...]" >&2; exit 2; }
    prefix=$2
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
    [[ ! -d $2 ]] || WINEPREFIX=$2 "$wineserver" -k >/dev/null 2>&1 || true
    ;;
  *)
    echo "usage: $0 prefix DIR | run DIR PROGRAM [ARGS...] | stop DIR" >&2
    exit 2
    ;;
esac
